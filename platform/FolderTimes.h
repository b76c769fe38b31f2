#pragma once
// A folder opened for reading or setting its own times, as an RAII handle.
// Times are read with nanosecond precision; the creation (birth) time is read
// where the file system reports it and cannot be set on POSIX, which is the
// platform's limit (setting keeps the destination's own birth time).

#include <ctime>
#include <string_view>

namespace platform {

struct TFolderTimes {
  std::timespec Creation{};
  std::timespec LastAccess{};
  std::timespec LastWrite{};
};

class TFolderHandle {
 public:
  enum class Access { ReadTimes, WriteTimes };

  TFolderHandle() = default;
  TFolderHandle(std::u16string_view folder, Access access);  // sets the last error on failure
  ~TFolderHandle();
  TFolderHandle(TFolderHandle&& other) noexcept;
  TFolderHandle& operator=(TFolderHandle&& other) noexcept;
  TFolderHandle(const TFolderHandle&) = delete;
  TFolderHandle& operator=(const TFolderHandle&) = delete;

  explicit operator bool() const { return fd_ >= 0; }

  bool GetTimes(TFolderTimes& times) const;
  bool SetTimes(const TFolderTimes& times) const;
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace platform
