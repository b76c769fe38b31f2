// /Verify: every copy read back from the disk and compared with its source,
// a checksum list per day folder that sha256sum can check, and the copies
// of a day the recorder has deleted checked against their list.
//
// The lists live in a tree of their own at the destination's root,
// <destination>/.tarnivox-backup-checksums/<channel>/<yyyymmdd>.sha256, not
// in the day folders: a day folder holds what the recorder wrote and carries
// its source's times, which a list written into it after the copies would
// change; and a player or an importer pointed at a day folder finds nothing
// there that is not a recording. A list names its files from the
// destination's root, so that `sha256sum -c <list>` run there checks them.
//
// A copy is compared by the SHA-256 of both files rather than byte for
// byte: the list needs the copy's digest anyway, so each file is read once,
// the source first and then the copy, never the two heads of two disks in
// turn.

#include <algorithm>
#include <set>

#include "engine/BackupRun.h"
#include "engine/ChecksumList.h"
#include "engine/FlushBehind.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Sha256.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace engine {

namespace {

const std::u16string kListsFolder = u".tarnivox-backup-checksums";
constexpr std::u16string_view kListExtension = u".sha256";
// A day's list is a line of about a hundred bytes per file; a recorder
// that starts a file every second fills a tenth of this.
constexpr std::size_t kListLimit = std::size_t{64} << 20;

bool SameFile(const platform::TFileInfo& a, const platform::TFileInfo& b) {
  return a.Size == b.Size && a.LastWriteTime.tv_sec == b.LastWriteTime.tv_sec &&
         a.LastWriteTime.tv_nsec == b.LastWriteTime.tv_nsec;
}

// The list's name for a file of the day folder: its path from the
// destination's root, "/" between the parts.
std::string ListName(const std::u16string& channel, const std::u16string& day, const std::u16string& name) {
  return platform::ToNative(channel) + '/' + platform::ToNative(day) + '/' + platform::ToNative(name);
}

// A list's name that is a plain file of this day folder: nothing else is
// ever read for it, whatever an edited list says.
bool FileOfDay(const std::string& listName, const std::string& prefix, std::u16string& name) {
  if (!listName.starts_with(prefix)) return false;
  const std::string rest = listName.substr(prefix.size());
  if (rest.empty() || rest == "." || rest == ".." ||
      rest.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return false;
  name = platform::FromNative(rest);
  return true;
}

}  // namespace

std::u16string TBackupRun::ChecksumListPath(const std::u16string& channel, const std::u16string& day) const {
  const char16_t delimiter = platform::PathDelimiter();
  return destRoot_ + kListsFolder + delimiter + channel + delimiter + day + std::u16string(kListExtension);
}

void TBackupRun::VerifyError(const std::u16string& line, platform::TSystemError error) {
  ++fileErrors_;
  log_.Write(u"* " + line, TLogLine::kTimed);
  log_.Write(error.Text(), TLogLine::kTimed);
}

bool TBackupRun::ReadChecksumList(const std::u16string& path, const std::u16string& channel,
                                  const std::u16string& day, TChecksumList& list, bool& found) {
  found = false;
  std::string content;
  if (const platform::TStatus read = platform::ReadSmallFile(path, kListLimit, content); !read) {
    const platform::TSystemError error = read.Error();
    if (!platform::FileExists(path) && !platform::DirectoryExists(path) &&
        error.Code() != platform::kErrorLinkNotFollowed)
      return true;
    VerifyError(u"Cannot read the checksum list " + LogName(path), error);
    return false;
  }
  found = true;
  list = ParseChecksumList(content);
  const std::string prefix = ListName(channel, day, u"");
  std::vector<TChecksumEntry> entries;
  for (TChecksumEntry& entry : list.Entries) {
    std::u16string name;
    if (FileOfDay(entry.Name, prefix, name))
      entries.push_back(std::move(entry));
    else
      list.BadLines.push_back(0);
  }
  list.Entries = std::move(entries);
  if (list.BadLines.empty()) return true;
  // A list edited by hand is not trusted blindly: what cannot be its own
  // line is said, and the rest is still checked.
  ++fileErrors_;
  log_.Write(u"* Checksum list " + LogName(path) + u": " +
                 platform::IntToStr(static_cast<std::int64_t>(list.BadLines.size())) +
                 u" lines are not checksum lines of files of " + LogName(platform::FromNative(prefix)),
             TLogLine::kTimed);
  return true;
}

void TBackupRun::VerifyDayFolder(const std::u16string& channel, const std::u16string& day) {
  std::vector<std::u16string> names = std::exchange(verifyNames_, {});
  if (Cancelled() || names.empty()) return;
  const char16_t delimiter = platform::PathDelimiter();
  const std::u16string sourceFolder = sourceRoot_ + channel + delimiter + day + delimiter;
  const std::u16string destinationFolder = destRoot_ + channel + delimiter + day + delimiter;
  if (request_.Preview) {
    log_.Write(u"WOULD VERIFY " + platform::IntToStr(static_cast<std::int64_t>(names.size())) +
                   u" files of " + LogName(destinationFolder),
               TLogLine::kTimed);
    verify_.Verified += static_cast<std::int32_t>(names.size());
    return;
  }
  // The folder's copies are on the disk: what is read back is what stays.
  flushBehind_->Wait();

  const std::u16string listPath = ChecksumListPath(channel, day);
  TChecksumList previous;
  bool hadList = false;
  ReadChecksumList(listPath, channel, day, previous, hadList);

  std::vector<TChecksumEntry> lines;
  std::set<std::string> taken;
  std::int32_t verified = 0;
  for (const std::u16string& name : names) {
    if (Cancelled()) return;  // a part-verified day keeps its old list
    taken.insert(ListName(channel, day, name));
    const std::u16string copy = destinationFolder + name;
    platform::TFileInfo copyInfo;
    if (!platform::GetFileInfo(copy, copyInfo)) continue;  // not copied, and said so
    statusText_ = u"Verifying: " + copy;
    PostStatus();
    std::string digest;
    if (!VerifyCopy(sourceFolder + name, copy, destinationFolder, digest)) continue;
    ++verified;
    lines.push_back({digest, ListName(channel, day, name)});
  }
  // What this run did not verify keeps its line while its copy stays (a
  // recording the run's times left out, or one deleted from the source).
  for (TChecksumEntry& entry : previous.Entries) {
    std::u16string name;
    if (taken.count(entry.Name) != 0 || !FileOfDay(entry.Name, ListName(channel, day, u""), name)) continue;
    if (platform::FileExists(destinationFolder + name)) lines.push_back(std::move(entry));
  }
  if (lines.empty()) return;
  std::sort(lines.begin(), lines.end(),
            [](const TChecksumEntry& a, const TChecksumEntry& b) { return a.Name < b.Name; });
  std::string content;
  for (const TChecksumEntry& line : lines) content += ChecksumLine(line);
  WriteChecksumList(listPath, content, verified);
}

bool TBackupRun::VerifyCopy(const std::u16string& source, const std::u16string& copy,
                            const std::u16string& folder, std::string& digest) {
  const platform::TCopyPacing pacing = request_.Pacing;
  platform::TSha256Digest sourceDigest{};
  platform::TFileInfo sourceInfo;
  if (!platform::HashFile(source, platform::TReadFrom::kAny, pacing, sourceDigest, sourceInfo)) {
    VerifyError(u"Cannot verify " + LogName(copy) + u": its source cannot be read",
                platform::TSystemError::Last());
    return false;
  }
  platform::TSha256Digest copyDigest{};
  platform::TFileInfo readInfo;
  if (!platform::HashFile(copy, platform::TReadFrom::kDisk, pacing, copyDigest, readInfo)) {
    VerifyError(u"Cannot verify " + LogName(copy), platform::TSystemError::Last());
    return false;
  }
  // A source that changed since it was copied, or while it was read (a
  // recording still growing), has a newer copy coming, not a bad one. Each
  // file's state is the one after its read: one look less at each.
  if (!SameFile(sourceInfo, readInfo)) {
    log_.Write(u"Not verified, its copy is not up to date: " + LogName(source), TLogLine::kTimed);
    return false;
  }
  if (copyDigest != sourceDigest) {
    // Fail-safe as every copy: the bad copy stays until a whole one replaces it.
    if (const platform::TStatus copied = platform::CopyFile(source, copy, false); !copied) {
      VerifyError(u"DIFFERED, cannot copy again " + LogName(copy), copied.Error());
      return false;
    }
    platform::FlushFileSystem(folder);
    if (!platform::HashFile(copy, platform::TReadFrom::kDisk, pacing, copyDigest, readInfo)) {
      VerifyError(u"DIFFERED, copied again, cannot verify " + LogName(copy), platform::TSystemError::Last());
      return false;
    }
    if (copyDigest != sourceDigest) {
      ++fileErrors_;
      log_.Write(u"* DIFFERED again " + LogName(copy), TLogLine::kTimed);
      return false;
    }
    ++verify_.Differed;
    log_.Write(u"DIFFERED, copied again " + LogName(copy), TLogLine::kTimed);
  }
  ++verify_.Verified;
  digest = platform::DigestHex(copyDigest);
  return true;
}

void TBackupRun::WriteChecksumList(const std::u16string& path, const std::string& content,
                                   std::int32_t files) {
  const std::u16string folder = platform::ExcludeTrailingPathDelimiter(platform::ExtractFolderPart(path));
  const platform::TStatus written = platform::ForceDirectories(folder)
                                        ? platform::ReplaceSmallFile(path, content)
                                        : platform::TStatus(platform::TSystemError::Last());
  if (!written) {
    VerifyError(u"Cannot write the checksum list " + LogName(path), written.Error());
    return;
  }
  log_.Write(u"Verified " + platform::IntToStr(files) + u" files, checksums in " + LogName(path),
             TLogLine::kTimed);
}

void TBackupRun::VerifyAgainstList(const std::u16string& channel, const std::u16string& day) {
  if (Cancelled()) return;
  const char16_t delimiter = platform::PathDelimiter();
  const std::u16string destinationFolder = destRoot_ + channel + delimiter + day + delimiter;
  const std::u16string listPath = ChecksumListPath(channel, day);
  TChecksumList list;
  bool found = false;
  if (!ReadChecksumList(listPath, channel, day, list, found)) return;
  if (!found) {
    if (platform::DirectoryExists(destinationFolder))
      log_.Write(
          u"No checksum list for " + LogName(destinationFolder) + u", its source is gone: not verified",
          TLogLine::kTimed);
    return;
  }
  const std::string prefix = ListName(channel, day, u"");
  if (request_.Preview) {
    log_.Write(u"WOULD CHECK " + platform::IntToStr(static_cast<std::int64_t>(list.Entries.size())) +
                   u" files of " + LogName(destinationFolder) + u" against " + LogName(listPath),
               TLogLine::kTimed);
    verify_.Verified += static_cast<std::int32_t>(list.Entries.size());
    return;
  }
  std::int32_t verified = 0;
  for (const TChecksumEntry& entry : list.Entries) {
    if (Cancelled()) return;
    std::u16string name;
    FileOfDay(entry.Name, prefix, name);
    const std::u16string copy = destinationFolder + name;
    statusText_ = u"Checking: " + copy;
    PostStatus();
    platform::TSha256Digest digest{};
    platform::TFileInfo info;
    if (!platform::HashFile(copy, platform::TReadFrom::kDisk, request_.Pacing, digest, info)) {
      const platform::TSystemError error = platform::TSystemError::Last();
      if (!platform::FileExists(copy) && !platform::DirectoryExists(copy) &&
          error.Code() != platform::kErrorLinkNotFollowed) {
        ++verify_.Missing;
        ++fileErrors_;
        log_.Write(u"MISSING " + LogName(copy), TLogLine::kTimed);
      } else {
        VerifyError(u"Cannot verify " + LogName(copy), error);
      }
      continue;
    }
    // Never copied over nor deleted: with the source gone it is all there
    // is, and someone may yet recover most of it.
    if (platform::DigestHex(digest) != entry.Digest) {
      ++verify_.Corrupt;
      ++fileErrors_;
      log_.Write(u"CORRUPT " + LogName(copy), TLogLine::kTimed);
      continue;
    }
    ++verify_.Verified;
    ++verified;
  }
  log_.Write(u"Checked " + platform::IntToStr(verified) + u" of " +
                 platform::IntToStr(static_cast<std::int64_t>(list.Entries.size())) + u" files against " +
                 LogName(listPath),
             TLogLine::kTimed);
}

}  // namespace engine
