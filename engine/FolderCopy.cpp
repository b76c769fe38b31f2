// The copy of one day folder: which entries take part, and copying or
// skipping each of them.

#include <optional>
#include <utility>

#include "engine/FlushBehind.h"
#include "engine/LookAhead.h"
#include "engine/TCopyFiles.h"
#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace engine {

namespace {

constexpr std::size_t kTimeKeyLength = 6;

// "INDEX.XML", "day.xml" and "a.bxml" are XML entries; "XML" and "notes.txt" are not.
bool IsXmlEntry(std::u16string_view name) {
  return name.find(u'.') != std::u16string_view::npos && name.size() >= 3 &&
         platform::SameTextAscii(name.substr(name.size() - 3), u"XML");
}

}  // namespace

bool TCopyFilesThread::CopyFolder(const std::u16string& folderPath, const std::u16string& dayName) {
  const std::u16string dayFolderPath = platform::IncludeTrailingPathDelimiter(folderPath + dayName);
  // Every entry of a day folder has this one destination folder.
  const std::u16string destinationFolder = DestRoot + dayFolderPath.substr(SourceRoot.size());

  platform::TFileSearch search;
  if (!search.FindFirst(dayFolderPath + u"*", platform::faAnyFile)) return true;
  bool listed = false;  // the listing has been read to its end

  // Whether an entry takes part; an XML entry then still needs a copy made
  // before it in the same day folder, which only the walk knows.
  auto takesPart = [&](const platform::TSearchRec& rec, bool& isXml) {
    const std::u16string& name = rec.Name;
    if ((rec.Attr & platform::faAnyFile) == 0) return false;
    // Only files are backed up from a day folder; a folder there, even one
    // named like a recording, is passed over as the walk passes over
    // everything that is not a recording, not counted as a skipped file.
    if ((rec.Attr & platform::faDirectory) != 0) return false;
    if (!name.empty() && name.front() == u'.') return false;
    isXml = IsXmlEntry(name);
    if (isXml) return true;
    const std::u16string_view timeKey = std::u16string_view(name).substr(0, kTimeKeyLength);
    if (name.size() < kTimeKeyLength) return false;
    if (dayName == StartDateText && timeKey < StartTimeText) return false;
    if (dayName == EndDateText && timeKey > EndTimeText) return false;
    return true;
  };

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
  } durable{copiesMadeHere, destination, *flushBehind_, Preview};
  // Runs once the destination folder exists; gone, with every copy it still
  // holds unnamed, before the flush.
  std::optional<TLookAhead> ahead;

  for (;;) {
    // The listing is read on as far as the look-ahead holds.
    while (!listed && !(ahead && ahead->Full())) {
      if (CancelRequested.load()) return false;
      bool isXml = false;
      std::optional<std::u16string> name;
      if (takesPart(search.Rec(), isXml)) name = search.Rec().Name;
      listed = !search.FindNext();
      if (!name) continue;
      anyTookPart = true;

      if (!ahead) {
        // No copy can have been made before the first entry that is not XML,
        // so the XML entries up to it are passed over; that entry makes the
        // destination folder. In a folder that was not there, no destination
        // file need be looked at.
        if (isXml) continue;
        bool made = false;
        if (Preview) {
          // A folder a backup would make is only looked for: with none
          // there, no destination file is looked at.
          destination = platform::TFolder(destinationFolder);
          made = !destination && !platform::FileExists(destinationFolder);
        } else {
          destination = platform::TFolder::Force(destinationFolder, made);
        }
        if (!destination && !made) {
          ++DirErrors;
          WriteLog(u"* Cannot create " + LogName(destinationFolder), false, false);
          return false;
        }
        ahead.emplace(source, destination, !made, !Preview, CancelRequested, *lookAheadPace_,
                      *lookAheadCrew_);
      }
      ahead->Push(*name, isXml, dayFolderPath + *name, destinationFolder + *name);
    }
    if (!ahead || ahead->Empty()) break;

    TLookAheadEntry& entry = ahead->Front();
    if (CancelRequested.load()) return false;
    if (entry.IsXml && copiesMadeHere == 0) {
      entry.Copy = platform::TPreparedCopy();  // prepared in case a copy came first
      ahead->Pop();
      continue;
    }

    NoteDestFolders(entry.DestinationFile);
    if (!entry.IsXml) {
      ++SourceFiles;
      SourceBytes += entry.Looks.Source.Size;
    }
    if (entry.Comparison == 0) {
      const std::u16string note = SizeNote(entry.Looks);
      if (!note.empty()) WriteLog(note, false, false);
    }
    if (entry.Comparison == -1 || entry.Comparison == -2) {
      const char16_t* const kind = entry.Comparison == -1 ? u"NEW     " : u"NEWER   ";
      if (Preview) {
        StatusText = u"Would copy: " + entry.SourceFile;
        WriteLog(u"WOULD COPY " + (kind + LogName(entry.Name)), true, false);
        ++FilesCopied;
        ++copiesMadeHere;
        BytesCopied += entry.Looks.Source.Size;
        PostStatus();
      } else {
        StatusText = u"Copying: " + entry.SourceFile;
        // Named only now, in listing order, so that the destination shows the
        // copies a walk without look-ahead would have made by this point.
        const bool prepared = static_cast<bool>(entry.Copy);
        if (prepared && platform::CommitCopy(entry.Copy)) {
          WriteLog(kind + LogName(entry.Name), true, false);
          ++FilesCopied;
          BytesCopied += entry.Looks.Source.Size;
          ++copiesMadeHere;
          PostStatus();
        } else {
          const int error = prepared ? platform::GetLastError() : entry.PrepareError;
          StatusText = u"Error: " + entry.SourceFile;
          WriteLog(u"* Error copying " + LogName(entry.SourceFile), true, false);
          ++FileErrors;
          PostStatus();
          WriteLog(platform::SysErrorMessage(error), true, false);
        }
      }
    } else {
      StatusText = u"Skipping: " + entry.SourceFile;
      PostStatus();
      WriteLog(u"Skipped " + LogName(entry.Name), true, false);
      ++FilesSkipped;
    }
    ahead->Pop();
  }

  // Before the folder's times are set: nothing may change in it after that.
  ahead.reset();
  search.Close();
  if (Preview) return true;
  // Also where no recording took part: the ones whose temporaries were left
  // may have been deleted since.
  if (!destination) destination = platform::TFolder(destinationFolder);
  platform::RemoveCopyLeftovers(destination, walkStarted_);
  const platform::TFolder none;
  CopyFolderTimes(dayFolderPath, anyTookPart ? destination : none);
  return true;
}

}  // namespace engine
