#pragma once
// The copies of a day folder reach the disk while the walk goes on with the
// next one. A flush of the file system waits for the disk, and on small
// recordings that wait was a third of a first copy's time; the walk need
// not sit through it. One flush runs at a time: a folder handed over while
// the previous one's flush still runs waits for it, so copies never stay
// more than about two day folders away from the disk, and the run waits for
// the last flush before it reports its end.

#include <thread>

#include "platform/FileSystem.h"

namespace engine {

class TFlushBehind {
 public:
  TFlushBehind() = default;
  ~TFlushBehind() { Wait(); }
  TFlushBehind(const TFlushBehind&) = delete;
  TFlushBehind& operator=(const TFlushBehind&) = delete;

  // Flushes the file system that holds the folder, behind the caller.
  void Flush(platform::TFolder folder);
  // Until every flush handed over has ended.
  void Wait();

 private:
  std::thread flushing_;
};

}  // namespace engine
