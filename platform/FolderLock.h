#pragma once
// An exclusive advisory lock on a folder, held for a whole backup run, so that
// two runs writing the same destination (an overlapping scheduled run, a
// person starting one by hand) take turns instead of racing each other's
// copies. The lock marks nothing on disk: it vanishes with the process that
// holds it, even a killed one.
//
// The folder may not exist yet, and the run that makes it must still keep
// out one that starts meanwhile and finds it made. So the lock is taken on
// the deepest part of the path that exists, and every folder above it on the
// same file system is held shared: a run locking a folder exclusively then
// waits for every run below it, and is waited for by every run that comes
// later below it. Runs into different existing folders go on side by side.

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

class TFolderLock {
 public:
  enum class Result { kLocked, kBusy, kUnavailable };

  TFolderLock() = default;
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Takes the lock without waiting. kBusy: another run holds it or a part of
  // it; kUnavailable: nothing to lock, or a file system without locks (the
  // caller then goes on unlocked).
  Result TryLock(std::u16string_view folder);
  void Unlock();

 private:
  // The system's handles (descriptors on POSIX, HANDLEs on Windows), from
  // the root down; the last one exclusively.
  std::vector<std::intptr_t> held_;
};

}  // namespace platform
