#pragma once
// An exclusive advisory lock on a folder, held for a whole backup run, so that
// two runs writing the same destination (an overlapping scheduled run, a
// person starting one by hand) take turns instead of racing each other's
// copies. It vanishes with the process that holds it, even a killed one.
//
// No other account can hold it: a run locks objects that only its own
// account (or, on POSIX, root) can open or make, so no account can keep
// another's runs waiting. Runs of two accounts into one destination
// therefore do not see each other's lock (see the system files for where it
// lives).
//
// The folder may not exist yet, and the run that makes it must still keep
// out one that starts meanwhile and finds it made. So the lock is taken on
// the deepest part of the path that exists, and every folder above it on the
// same file system is held shared: a run locking a folder exclusively then
// waits for every run below it, and is waited for by every run that comes
// later below it. Runs into different existing folders go on side by side.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class TFolderLock {
 public:
  enum class Result { kLocked, kBusy, kUnavailable };

  TFolderLock();
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Takes the lock without waiting. kBusy: another run holds it or a part of
  // it; kUnavailable: nothing to lock, or a file system without locks (the
  // caller then goes on unlocked).
  Result TryLock(std::u16string_view folder);
  void Unlock();
  // Why the last TryLock gave kUnavailable, for the run to say that it goes
  // on unlocked; empty after any other result.
  const std::u16string& Problem() const { return problem_; }

 private:
  // What the system holds for the lock while it is taken (the locked
  // folders' descriptors on POSIX, the thread that owns the lock's mutexes on
  // Windows); none when it is not.
  struct THeld;
  std::unique_ptr<THeld> held_;
  std::u16string problem_;
};

}  // namespace platform
