#pragma once
// The look-ahead of a day folder's walk. A few threads take the next entries
// in listing order and, for each, look at the source and the destination
// and, when the comparison asks for a copy, prepare it up to its final name
// (platform::PrepareCopy). The walk takes the entries back strictly in
// order and does itself everything a run shows: naming the copy, log lines,
// status texts, counters. A run therefore shows exactly what a walk without
// look-ahead shows; it only waits less, since the calls of several files are
// under way at once while the walk names one copy or waits for the window.
//
// Everything it holds is bounded by its depth: names, open files, and the
// space prepared copies take. Destroying it stops the threads and discards
// every copy not yet named, so a stop leaves nothing of the entries ahead.
//
// The threads pay only where the looks wait and several can wait at once (a
// network share): on a warm local disk a look takes a few microseconds, less
// than handing it to another thread and back costs. So the walk looks at
// each entry itself unless the run's pace (kept across its day folders) has
// found that threads take it less time.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/FileCompare.h"
#include "platform/FileSystem.h"

namespace engine {

struct TLookAheadEntry {
  // From the walk.
  std::u16string Name;
  bool IsXml = false;
  std::u16string SourceFile;
  std::u16string DestinationFile;

  // Found ahead.
  TFileLooks Looks;
  TComparison Comparison = TComparison::kSame;
  // For a comparison that asks for a copy: the copy, or why it could not be
  // prepared.
  platform::TPreparedCopy Copy;
  platform::TSystemError PrepareError{0};
};

// Whether the walk's looks are made on threads, decided from what the run
// measures as it goes; one per run, shared by every day folder's look-ahead.
//
// The walk looks at each entry itself until most looks of a window wait
// (a cold cache, a network share). Then it tries the threads, and keeps
// them only while a window on threads takes the walk less time per entry
// than its last window without: on a local disk whose looks wait on one
// another (ext4 reads the inodes of a folder ahead, in order) or on the
// processor (a large copy), threads add hand-overs and crowd a busy machine
// without saving time. Each choice is tried again now and then, less often
// each time it loses, since a cache warms and a share gets busy.
class TLookAheadPace {
 public:
  using TDuration = std::chrono::steady_clock::duration;

  // A look took this long, on whichever thread made it.
  void NoteLook(TDuration look);
  // The walk took an entry this long after it took the one before in the
  // same folder (or after the folder's look-ahead began). The walk's thread
  // only: the choice changes only here.
  void NoteEntry(TDuration sinceLast);
  bool Threads() const { return threads_.load(std::memory_order_relaxed); }

 private:
  // Windows spent on a choice before the other is tried again; doubled
  // each time that try loses (up to a limit), so that where threads lose the
  // tries cost the run little.
  static constexpr int kFirstKeep = 4;

  void Switch(bool threads);

  std::atomic<bool> threads_{false};
  // Looks, on any thread, in the window being counted.
  std::atomic<int> looks_{0};
  std::atomic<int> slowLooks_{0};
  // The walk's own: the window being counted, and the last cost per entry
  // without ([0]) and with ([1]) threads.
  int entries_ = 0;
  TDuration windowTime_{};
  bool settling_ = false;  // the first window after a switch is not counted
  TDuration cost_[2]{};
  bool trying_ = false;                        // the current choice is on trial against the other
  int keep_ = 0;                               // windows before the other choice is tried
  int backoff_[2] = {kFirstKeep, kFirstKeep};  // keep_ after a try of the other lost
};

class TLookAhead;

// The threads that serve the look-aheads of a run, one day folder's at a
// time. They start when the first look-ahead wants them and stay for the
// run: starting four threads for every day folder cost more than the looks
// of a small folder on a share saved.
class TLookAheadCrew {
 public:
  TLookAheadCrew() = default;
  ~TLookAheadCrew();
  TLookAheadCrew(const TLookAheadCrew&) = delete;
  TLookAheadCrew& operator=(const TLookAheadCrew&) = delete;

  // The crew serves this look-ahead from now on (the walk's thread).
  void Join(TLookAhead& lookAhead);
  // No thread takes up the look-ahead any more; gives how many did.
  std::size_t Leave(TLookAhead& lookAhead);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable joined_;
  TLookAhead* current_ = nullptr;
  std::uint64_t round_ = 0;  // counts the look-aheads joined
  std::size_t servers_ = 0;  // threads that took up the current one
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

class TLookAhead {
 public:
  // The day folder and its destination folder, which every entry shares.
  // destinationMayExist: false when the destination folder was only just
  // made, so no destination is looked at. A stop request makes the threads
  // skip what is left: the walk, which sees it too, uses none of it.
  // prepareCopies: false for a preview, which only looks. A background
  // run's copies are paced, and more of its large ones are under way at once.
  TLookAhead(const platform::TFolder& sourceFolder, const platform::TFolder& destinationFolder,
             bool destinationMayExist, bool prepareCopies, platform::TCopyPacing pacing, std::stop_token stop,
             TLookAheadPace& pace, TLookAheadCrew& crew);
  ~TLookAhead();
  TLookAhead(const TLookAhead&) = delete;
  TLookAhead& operator=(const TLookAhead&) = delete;

  // The walk's side, on one thread.
  bool Full() const;
  bool Empty() const;
  void Push(std::u16string name, bool isXml, std::u16string sourceFile, std::u16string destinationFile);
  // The first entry, once it has been looked at (waits until then).
  TLookAheadEntry& Front();
  void Pop();

 private:
  struct TSlot {
    TLookAheadEntry Entry;
    bool Done = false;
    std::exception_ptr Failure;  // what escaped the look, thrown to the walk
  };

  friend class TLookAheadCrew;

  // A crew thread's work here, until the look-ahead is destroyed.
  void Serve();
  // On the walk's thread, not under the lock.
  void CallCrew();
  // Looks at the entry and notes how long that took.
  void TimedLookAt(TSlot& slot);
  // Whether an idle thread should take the waiting entries now (under the
  // lock).
  bool WorkWaits() const;
  // Whether every entry from the front up to `end` (not included) has been
  // looked at (under the lock).
  bool DoneBefore(std::uint64_t end) const;
  void LookAt(TLookAheadEntry& entry);

  const platform::TFolder& sourceFolder_;
  const platform::TFolder& destinationFolder_;
  const bool destinationMayExist_;
  const bool prepareCopies_;
  const platform::TCopyPacing pacing_;
  const std::stop_token stop_;
  TLookAheadPace& pace_;
  TLookAheadCrew& crew_;
  bool crewCalled_ = false;                          // by the walk
  std::chrono::steady_clock::time_point lastTaken_;  // by the walk
  std::vector<TSlot> slots_;                         // a ring, in listing order from front_
  mutable std::mutex mutex_;
  std::condition_variable work_;  // the threads wait for entries
  std::condition_variable done_;  // the walk waits for the front
  // Positions counted since the start; slot = position % depth. The front
  // and the end are moved by the walk alone, under the lock.
  std::uint64_t front_ = 0;
  std::uint64_t next_ = 0;  // the first entry no thread has taken
  std::uint64_t end_ = 0;
  // While the walk waits: the entries before this must be done first (0: the
  // walk does not wait).
  std::uint64_t walkWaitsFor_ = 0;
  int idle_ = 0;
  // One taken for each large file being copied.
  std::counting_semaphore<> largeCopies_;
  bool stopping_ = false;
  std::size_t servers_ = 0;  // crew threads that serve here, once stopping_
  std::size_t stopped_ = 0;  // crew threads that have stopped looking
  std::size_t cleared_ = 0;  // slots emptied as the threads end
  std::size_t left_ = 0;     // crew threads that have left
};

}  // namespace engine
