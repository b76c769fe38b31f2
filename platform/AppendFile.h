#pragma once
// A file opened for appending bytes, created when missing, as an RAII handle.
// The run log opens one per batch of lines, so that the file is complete up
// to the last batch at any moment and other programs may read or move it in
// between.

#include <string_view>

namespace platform {

class TAppendFile {
 public:
  explicit TAppendFile(std::u16string_view path);  // sets the last error on failure
  ~TAppendFile();
  TAppendFile(const TAppendFile&) = delete;
  TAppendFile& operator=(const TAppendFile&) = delete;

  explicit operator bool() const { return fd_ >= 0; }

  // Writes all the bytes at the end of the file; false on a write error.
  bool Write(std::string_view bytes);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace platform
