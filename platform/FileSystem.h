#pragma once
// Files and folders by path. Every call that fails sets the thread's last
// error (SystemError.h). Links are followed.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

bool DirectoryExists(std::u16string_view path);
bool FileExists(std::u16string_view path);  // an existing file that is not a folder

// What one look at a file tells: whether it exists as a file (not a folder)
// and, when it does, its size and last-write time.
struct TFileInfo {
  std::int64_t Size = 0;
  std::timespec LastWriteTime{};
};
bool GetFileInfo(std::u16string_view path, TFileInfo& info);

bool DeleteFile(std::u16string_view path);

// Creates the folder and every missing folder above it, top down. An existing
// folder counts as success; a file in the way is a failure.
bool ForceDirectories(std::u16string_view path);

// Copies a file's data, mode bits and last-write time, fail-safe: the
// destination name only ever shows a complete copy. The data go to a hidden
// temporary file beside the destination, which replaces it by rename once
// complete; a new destination (failIfExists) may instead be written as an
// unnamed file that is linked into place once complete. A failed or
// interrupted copy leaves the previous destination untouched and no partial
// file. Fails with EACCES when the existing destination is read-only (for
// root as well), with EEXIST when failIfExists is set and the destination
// exists.
bool CopyFile(std::u16string_view source, std::u16string_view destination, bool failIfExists);

// Whether a name is one of CopyFile's temporary files (a killed copy may leave
// one); such names begin with "." so that folder walks pass over them.
bool IsCopyTemporaryName(std::u16string_view name);

}  // namespace platform
