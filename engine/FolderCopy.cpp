// The copy of one day folder: which entries take part, and copying or
// skipping each of them.

#include <optional>
#include <utility>

#include "engine/BackupRun.h"
#include "engine/CopyFolderTimes.h"
#include "engine/FlushBehind.h"
#include "engine/LookAhead.h"
#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace engine {

namespace {

constexpr std::size_t kTimeKeyLength = 6;

// The days and times that narrow the range's first and last day.
struct TDayBounds {
  const std::u16string& StartDateText;
  const std::u16string& StartTimeText;
  const std::u16string& EndDateText;
  const std::u16string& EndTimeText;
};

// "INDEX.XML", "day.xml" and "a.bxml" are XML entries; "XML" and "notes.txt" are not.
bool IsXmlEntry(std::u16string_view name) {
  return name.find(u'.') != std::u16string_view::npos && name.size() >= 3 &&
         platform::SameTextAscii(name.substr(name.size() - 3), u"XML");
}

// Whether an entry of a day folder takes part: files only (a folder there,
// even one named like a recording, is passed over as everything else that
// is no recording is, not counted as a skipped file), no hidden ones; XML
// entries always (the walk then decides whether a copy came before them),
// recordings by the time in their names, on the range's first and last day.
bool TakesPart(const platform::TSearchRec& rec, const std::u16string& dayName, const TDayBounds& bounds,
               bool& isXml) {
  const std::u16string& name = rec.Name;
  if ((rec.Attr & platform::faAnyFile) == 0) return false;
  if ((rec.Attr & platform::faDirectory) != 0) return false;
  if (!name.empty() && name.front() == u'.') return false;
  isXml = IsXmlEntry(name);
  if (isXml) return true;
  if (name.size() < kTimeKeyLength) return false;
  const std::u16string_view timeKey = std::u16string_view(name).substr(0, kTimeKeyLength);
  if (dayName == bounds.StartDateText && timeKey < bounds.StartTimeText) return false;
  if (dayName == bounds.EndDateText && timeKey > bounds.EndTimeText) return false;
  return true;
}

}  // namespace

void TBackupRun::CopyFolder(const std::u16string& folderPath, const std::u16string& dayName) {
  const std::u16string dayFolderPath = platform::IncludeTrailingPathDelimiter(folderPath + dayName);
  // Every entry of a day folder has this one destination folder.
  const std::u16string destinationFolder = destRoot_ + dayFolderPath.substr(sourceRoot_.size());
  const TDayBounds bounds{startDateText_, startTimeText_, endDateText_, endTimeText_};

  platform::TFileSearch search;
  if (!search.FindFirst(dayFolderPath + u"*", platform::faAnyFile)) return;
  bool listed = false;  // the listing has been read to its end

  int copiesMadeHere = 0;
  bool anyTookPart = false;
  const platform::TFolder source(dayFolderPath);
  platform::TFolder destination;  // once made or found
  // The copies of a day folder go to the disk as the walk leaves it, on
  // every way out: after a power loss a copy must not be left empty or short
  // while it carries its source's time, since every later run would skip it.
  // Once per day folder, not per file, which would cost the run most of its
  // speed; behind the walk, which goes on with the next folder meanwhile.
  struct TDurableOnExit {
    const int& Copies;
    platform::TFolder& Folder;
    TFlushBehind& Flusher;
    const bool Preview;
    ~TDurableOnExit() {
      if (Copies > 0 && !Preview) Flusher.Flush(std::move(Folder));
    }
  } durable{copiesMadeHere, destination, *flushBehind_, request_.Preview};
  // Runs once the destination folder exists; gone, with every copy it still
  // holds unnamed, before the flush.
  std::optional<TLookAhead> ahead;

  for (;;) {
    // The listing is read on as far as the look-ahead holds.
    while (!listed && !(ahead && ahead->Full())) {
      if (Cancelled()) return;
      bool isXml = false;
      std::optional<std::u16string> name;
      if (TakesPart(search.Rec(), dayName, bounds, isXml)) name = search.Rec().Name;
      listed = !search.FindNext();
      if (!name) continue;
      anyTookPart = true;
      NoteVerifyName(*name);

      if (!ahead) {
        // No copy can have been made before the first entry that is not XML,
        // so the XML entries up to it are passed over; that entry makes the
        // destination folder. In a folder that was not there, no destination
        // file need be looked at.
        if (isXml) continue;
        bool made = false;
        if (!OpenDestinationFolder(destinationFolder, destination, made)) {
          // The day's recordings are counted all the same: its report must
          // show what the source holds, not a day without recordings.
          CountSourceFile(source, *name);
          while (!listed && !Cancelled()) {
            if (TakesPart(search.Rec(), dayName, bounds, isXml) && !isXml)
              CountSourceFile(source, search.Rec().Name);
            listed = !search.FindNext();
          }
          return;
        }
        ahead.emplace(source, destination, !made, !request_.Preview, request_.Pacing, stop_, *lookAheadPace_,
                      *lookAheadCrew_);
      }
      ahead->Push(*name, isXml, dayFolderPath + *name, destinationFolder + *name);
    }
    if (!ahead || ahead->Empty()) break;

    TLookAheadEntry& entry = ahead->Front();
    if (Cancelled()) return;
    if (entry.IsXml && copiesMadeHere == 0) {
      entry.Copy = platform::TPreparedCopy();  // prepared in case a copy came first
    } else if (TakeEntry(entry)) {
      ++copiesMadeHere;
    }
    ahead->Pop();
  }

  // Before the folder's times are set: nothing may change in it after that.
  ahead.reset();
  search.Close();
  if (!request_.Preview) FinishDestinationFolder(dayFolderPath, destinationFolder, destination, anyTookPart);
}

bool TBackupRun::OpenDestinationFolder(const std::u16string& path, platform::TFolder& folder, bool& made) {
  made = false;
  if (request_.Preview) {
    // A folder a backup would make is only looked for: with none there, no
    // destination file is looked at. Only a name with nothing at it would be
    // made: anything else that does not open as a folder under the link
    // rule (another account's link, a file) the backup could not use either.
    folder = platform::TFolder(path);
    made = !folder && platform::TSystemError::Last().IsNotFound();
  } else {
    folder = platform::TFolder::Force(path, made);
  }
  if (folder || made) return true;
  ++dirErrors_;
  log_.Write(u"* Cannot create " + LogName(path));
  return false;
}

void TBackupRun::CountSourceFile(const platform::TFolder& folder, std::u16string_view name) {
  ++sourceFiles_;
  platform::TFileInfo info;
  if (platform::GetFileInfo(folder, name, info)) sourceBytes_ += info.Size;
}

bool TBackupRun::TakeEntry(TLookAheadEntry& entry) {
  NoteDestFolders(entry.DestinationFile);
  if (!entry.IsXml) {
    ++sourceFiles_;
    sourceBytes_ += entry.Looks.Source.Size;
  }
  if (entry.Comparison == TComparison::kSame) {
    const std::u16string note = SizeNote(entry.Looks);
    if (!note.empty()) log_.Write(note);
  }
  if (!CopyWanted(entry.Comparison)) {
    statusText_ = u"Skipping: " + entry.SourceFile;
    PostStatus();
    log_.Write(u"Skipped " + LogName(entry.Name), TLogLine::kTimed);
    ++filesSkipped_;
    return false;
  }
  const char16_t* const kind = entry.Comparison == TComparison::kNew ? u"NEW     " : u"NEWER   ";
  if (request_.Preview) {
    statusText_ = u"Would copy: " + entry.SourceFile;
    log_.Write(u"WOULD COPY " + (kind + LogName(entry.Name)), TLogLine::kTimed);
    ++filesCopied_;
    bytesCopied_ += entry.Looks.Source.Size;
    PostStatus();
    return true;
  }
  statusText_ = u"Copying: " + entry.SourceFile;
  // Named only now, in listing order, so that the destination shows the
  // copies a walk without look-ahead would have made by this point.
  const platform::TStatus named = entry.Copy ? platform::CommitCopy(entry.Copy) : entry.PrepareError;
  if (named) {
    log_.Write(kind + LogName(entry.Name), TLogLine::kTimed);
    ++filesCopied_;
    bytesCopied_ += entry.Looks.Source.Size;
    PostStatus();
    return true;
  }
  statusText_ = u"Error: " + entry.SourceFile;
  log_.Write(u"* Error copying " + LogName(entry.SourceFile), TLogLine::kTimed);
  ++fileErrors_;
  PostStatus();
  log_.Write(named.Error().Text(), TLogLine::kTimed);
  return false;
}

void TBackupRun::FinishDestinationFolder(const std::u16string& sourceFolder, const std::u16string& path,
                                         platform::TFolder& folder, bool anyTookPart) {
  // Also where no recording took part: the ones whose temporaries were left
  // may have been deleted since.
  if (!folder) folder = platform::TFolder(path);
  platform::RemoveCopyLeftovers(folder, walkStarted_);
  const platform::TFolder none;
  const std::u16string timesLine = CopyFolderTimes(sourceFolder, anyTookPart ? folder : none);
  if (!timesLine.empty()) log_.Write(timesLine);
}

}  // namespace engine
