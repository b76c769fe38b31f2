#pragma once
// An exclusive advisory lock on a folder, held for a whole backup run, so that
// two runs writing the same destination (an overlapping scheduled run, a
// person starting one by hand) take turns instead of racing each other's
// copies. The lock marks nothing on disk: it vanishes with the process that
// holds it, even a killed one.

#include <string_view>

namespace platform {

class TFolderLock {
 public:
  enum class Result { kLocked, kBusy, kUnavailable };

  TFolderLock() = default;
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Locks the folder, or the nearest folder above it that exists, without
  // waiting. kBusy: another run holds it; kUnavailable: no folder to lock
  // or the file system has no locks (the caller then goes on unlocked).
  Result TryLock(std::u16string_view folder);
  void Unlock();

 private:
  int fd_ = -1;
};

}  // namespace platform
