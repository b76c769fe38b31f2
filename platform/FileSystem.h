#pragma once
// Files and folders by path. Every call that fails sets the thread's last
// error (SystemError.h).
//
// Links are followed only when the running account owns them (or root does):
// run as root over trees that other accounts write, the backup must neither
// read for them what they could not nor write outside its destination. A link
// owned by anyone else, anywhere on a path, fails the call with
// kErrorLinkNotFollowed; an existence test then answers false.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileTime.h"
#include "platform/SystemError.h"

namespace platform {

bool DirectoryExists(std::u16string_view path);
bool FileExists(std::u16string_view path);  // an existing file that is not a folder
// Whether the path names a pipe, a socket or a device: a name that no file
// replaces, however it is spelt (a log path of /dev/null, say).
bool IsSpecialFile(std::u16string_view path);

// What one look at a file tells: whether it exists as a file (not a folder)
// and, when it does, its size and last-write time.
struct TFileInfo {
  std::int64_t Size = 0;
  TFileTime LastWriteTime{};
};
bool GetFileInfo(std::u16string_view path, TFileInfo& info);

bool DeleteFile(std::u16string_view path);

// Creates the folder and every missing folder above it, top down. An existing
// folder counts as success; a file in the way is a failure.
bool ForceDirectories(std::u16string_view path);

// Makes everything written to the file system that holds the folder durable,
// so that a power loss cannot leave a copy empty or short while it carries its
// source's time (which would make every later run skip it).
bool FlushFileSystem(std::u16string_view folder);

// Copies a file's data, mode bits and last-write time, fail-safe: the
// destination name only ever shows a complete copy. The data go to a hidden
// temporary file beside the destination, which replaces it by rename once
// complete; a new destination (failIfExists) may instead be written as an
// unnamed file that is linked into place once complete. A failed or
// interrupted copy leaves the previous destination untouched and no partial
// file. Fails with EACCES when the existing destination is read-only (for
// root as well), with EEXIST when failIfExists is set and the destination
// exists. A leftover temporary file is reused only when it is a regular file
// with one link that the running account owns; anything else there is
// removed first, so a link planted at that name cannot redirect the copy.
//
// A recording may still be growing while it is copied. The copy never gets a
// last-write time that a later change of its source could share: when the
// source's two-second step had not ended as the copy began, the copy is dated
// one step earlier, so that the next run copies it again; a change during or
// after a copy that began later falls into a later step by itself.
TStatus CopyFile(std::u16string_view source, std::u16string_view destination, bool failIfExists);

class TFolder;

// How a copy's data go to the disk. In the background, a large copy goes in
// pieces, each written out before the next is read, with a rest as long as
// the piece took: the system's write-back would otherwise send a whole
// recording at once, at its own priority, ahead of a recorder's writes.
enum class TCopyPacing { kFull, kBackground };

// CopyFile in two steps, so that the slow part of many copies can run ahead
// of the moment each is named, on other threads. PrepareCopy does everything
// up to the final naming, under every rule above: the data, mode bits and
// time are written complete into the unnamed or hidden temporary file, and
// the refusals that can be known then are made then. CommitCopy gives the
// copy its destination's name: a new one by a step that refuses an existing
// destination atomically, a replacing one after the existing destination is
// looked at again (it may have changed since). A prepared copy never shows
// under the destination's name before CommitCopy, and destroying it discards
// it: an unnamed file vanishes, a hidden temporary file is removed. After a
// failed CommitCopy nothing is left either.
//
// The two steps may run on different threads, one after the other; each
// reports its failure through the last error of the thread that ran it.
class TPreparedCopy {
 public:
  TPreparedCopy();
  ~TPreparedCopy();
  TPreparedCopy(TPreparedCopy&& other) noexcept;
  TPreparedCopy& operator=(TPreparedCopy&& other) noexcept;
  TPreparedCopy(const TPreparedCopy&) = delete;
  TPreparedCopy& operator=(const TPreparedCopy&) = delete;

  // Whether a copy waits for CommitCopy.
  explicit operator bool() const;

  struct State;  // per system

 private:
  friend TStatus PrepareCopy(std::u16string_view, std::u16string_view, bool, TPreparedCopy&, TCopyPacing);
  friend TStatus PrepareCopy(const TFolder&, std::u16string_view, const TFolder&, std::u16string_view, bool,
                             TPreparedCopy&, TCopyPacing);
  friend TStatus CommitCopy(TPreparedCopy&);
  std::unique_ptr<State> state_;
};

// Discards what `prepared` held first. False with the reason when the copy
// cannot be made, as CopyFile would fail.
TStatus PrepareCopy(std::u16string_view source, std::u16string_view destination, bool failIfExists,
                    TPreparedCopy& prepared, TCopyPacing pacing = TCopyPacing::kFull);
// False with the reason when the copy cannot be named (EINVAL when nothing is
// prepared); the prepared copy is then discarded.
TStatus CommitCopy(TPreparedCopy& prepared);

// A folder opened once, under the link rule, for the calls below that name a
// file in it: they then reach the file without its folder's path being
// looked up again, for which a network file system pays a round trip at each
// level. Where the folder could not be opened, or the name is not a plain
// name, they act on the joined path as the calls above do, with the same
// results. Any number of threads may use one folder at once.
class TFolder {
 public:
  TFolder();
  explicit TFolder(std::u16string_view path);  // sets the last error when it cannot be opened
  ~TFolder();
  TFolder(TFolder&& other) noexcept;
  TFolder& operator=(TFolder&& other) noexcept;
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;

  // Opens the folder, first making it and every missing folder above it as
  // ForceDirectories does; `made` tells whether the folder itself was made.
  static TFolder Force(std::u16string_view path, bool& made);

  explicit operator bool() const;  // opened, and so a folder

  struct State;  // per system

 private:
  friend class TFolderHandle;
  friend bool FlushFileSystem(const TFolder&);
  friend void RemoveCopyLeftovers(const TFolder&, const TFileTime&);
  friend bool GetFileInfo(const TFolder&, std::u16string_view, TFileInfo&);
  friend TStatus PrepareCopy(const TFolder&, std::u16string_view, const TFolder&, std::u16string_view, bool,
                             TPreparedCopy&, TCopyPacing);
  std::unique_ptr<State> state_;
};

bool FlushFileSystem(const TFolder& folder);
bool GetFileInfo(const TFolder& folder, std::u16string_view name, TFileInfo& info);
TStatus PrepareCopy(const TFolder& sourceFolder, std::u16string_view sourceName,
                    const TFolder& destinationFolder, std::u16string_view destinationName, bool failIfExists,
                    TPreparedCopy& prepared, TCopyPacing pacing = TCopyPacing::kFull);

// Whether a name is one of CopyFile's temporary files (a killed copy may leave
// one); such names begin with "." so that folder walks pass over them.
bool IsCopyTemporaryName(std::u16string_view name);

// The clock the file system stamps last-write times with, now.
TFileTime FileTimeNow();

// Removes the temporary files that killed copies left in the folder. A later
// copy of the same file takes its leftover over, but one whose source was
// deleted or left the range would otherwise stay for ever. Only what can be
// nothing but our own leftover goes: a temporary file's name, a regular file
// with one link (never a link, nor what it leads to) that the running account
// owns, last written before `writtenBefore` (the run's start), and held by no
// live copier. A folder made by this run (TFolder::Force) is not looked at.
// Nothing is reported: what stays is looked at again by the next run.
void RemoveCopyLeftovers(const TFolder& folder, const TFileTime& writtenBefore);

}  // namespace platform
