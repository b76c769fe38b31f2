#pragma once
// SHA-256 of bytes and of files, from the system's maintained library
// (OpenSSL's EVP interface on Linux, CNG's BCrypt on Windows), which use the
// processor's SHA instructions where it has them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace platform {

using TSha256Digest = std::array<std::uint8_t, 32>;

class TSha256 {
 public:
  TSha256();
  ~TSha256();
  TSha256(const TSha256&) = delete;
  TSha256& operator=(const TSha256&) = delete;

  void Update(const void* data, std::size_t size);
  // The digest of everything given since construction or the last Final.
  TSha256Digest Final();

  struct State;  // per system

 private:
  std::unique_ptr<State> state_;
};

// Lower-case hexadecimal, as sha256sum prints it.
std::string DigestHex(const TSha256Digest& digest);

// Where a file's bytes are read from. kDisk: what the disk holds, never what
// the system's cache kept of an earlier write or read. On Linux the file's
// pages are written out (fdatasync) and dropped from the page cache
// (POSIX_FADV_DONTNEED) before it is read, and dropped again after, so the
// read goes to the disk and leaves no archive in memory; direct I/O is not
// used, since tmpfs, many FUSE and some network file systems refuse it. On
// Windows the file is read with FILE_FLAG_NO_BUFFERING, which bypasses the
// cache.
enum class TReadFrom { kAny, kDisk };

// The SHA-256 of a file's whole content, read once, links followed under the
// link rule (FileSystem.h). `info` is what the opened file was when the read
// ended: its size and last-write time, so that a file that changed while it
// was read shows it. In the background the file is read in
// pieces with a rest after each as long as the piece took, as copies are
// written. False with the last error when it cannot be opened or read, or
// when it is no regular file (kErrorNotRegularFile).
bool HashFile(std::u16string_view path, TReadFrom from, TCopyPacing pacing, TSha256Digest& digest,
              TFileInfo& info);

}  // namespace platform
