#pragma once
// A folder opened for reading or setting its own times, as an RAII handle.
// Times are read with nanosecond precision; the creation (birth) time is read
// where the file system reports it and cannot be set on POSIX, which is the
// platform's limit (setting keeps the destination's own birth time).

#include <cstdint>
#include <string_view>

#include "platform/FileTime.h"

namespace platform {

class TFolder;

struct TFolderTimes {
  TFileTime Creation{};
  TFileTime LastAccess{};
  TFileTime LastWrite{};
};

class TFolderHandle {
 public:
  enum class Access { ReadTimes, WriteTimes };

  TFolderHandle() = default;
  TFolderHandle(std::u16string_view folder, Access access);  // sets the last error on failure
  // The folder opened before, itself: not looked up again by its path, which
  // on a share costs a round trip for every level and may lead elsewhere by
  // now. None when it is not opened.
  TFolderHandle(const TFolder& folder, Access access);
  ~TFolderHandle();
  TFolderHandle(TFolderHandle&& other) noexcept;
  TFolderHandle& operator=(TFolderHandle&& other) noexcept;
  TFolderHandle(const TFolderHandle&) = delete;
  TFolderHandle& operator=(const TFolderHandle&) = delete;

  explicit operator bool() const { return handle_ != kNoHandle; }

  bool GetTimes(TFolderTimes& times) const;
  bool SetTimes(const TFolderTimes& times) const;
  void Close();

 private:
  // The system's handle: a descriptor on POSIX, a HANDLE on Windows. -1 is
  // no handle on both (an invalid descriptor, INVALID_HANDLE_VALUE).
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
};

}  // namespace platform
