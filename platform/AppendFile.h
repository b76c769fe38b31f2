#pragma once
// A file opened for appending bytes, created when missing, as an RAII handle.
// The run log keeps one for the whole run and writes each batch of lines
// straight through it, so that the file is complete up to the last batch at
// any moment while other programs read it.
//
// Only a regular file is opened, and without waiting: another account that
// may write the log's folder could put a fifo at its name, whose open would
// otherwise wait for a reader for ever (with the destination locked). Anything
// else fails with kErrorNotRegularFile.

#include <cstdint>
#include <string_view>

namespace platform {

class TAppendFile {
 public:
  explicit TAppendFile(std::u16string_view path);  // sets the last error on failure
  ~TAppendFile();
  TAppendFile(const TAppendFile&) = delete;
  TAppendFile& operator=(const TAppendFile&) = delete;

  explicit operator bool() const { return handle_ != kNoHandle; }

  // Writes all the bytes at the end of the file; false on a write error.
  bool Write(std::string_view bytes);
  void Close();

 private:
  // The system's handle: a descriptor on POSIX, a HANDLE on Windows. -1 is
  // no handle on both (an invalid descriptor, INVALID_HANDLE_VALUE).
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
};

}  // namespace platform
