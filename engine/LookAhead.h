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
// The threads pay only where the looks wait (a cold cache, a network share):
// on a warm local disk a look takes a few microseconds, less than handing it
// to another thread and back costs. So the walk looks at each entry itself
// until the run's pace (kept across its day folders) shows looks that wait,
// and only then starts the threads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/FileCompare.h"
#include "platform/FileSystem.h"

struct TLookAheadEntry {
  // From the walk.
  std::u16string Name;
  bool IsXml = false;
  std::u16string SourceFile;
  std::u16string DestinationFile;

  // Found ahead.
  TFileLooks Looks;
  int Comparison = 0;  // as TCopyFilesThread::CompareFiles
  // For a comparison that asks for a copy: the copy, or why it could not be
  // prepared.
  platform::TPreparedCopy Copy;
  int PrepareError = 0;
};

// How long a run's looks lately took; shared by the walk and the threads of
// every day folder's look-ahead.
class TLookAheadPace {
 public:
  void Note(std::chrono::steady_clock::duration look);
  // Whether the looks wait long enough for threads to pay.
  bool Slow() const;

 private:
  mutable std::mutex mutex_;
  int looks_ = 0;      // in the window being counted
  int slowLooks_ = 0;  // of those
  bool slow_ = false;  // what the last whole window showed
};

class TLookAhead {
 public:
  // The day folder and its destination folder, which every entry shares.
  // destinationMayExist: false when the destination folder was only just
  // made, so no destination is looked at. A stop request makes the threads
  // skip what is left: the walk, which sees it too, uses none of it.
  TLookAhead(const platform::TFolder& sourceFolder, const platform::TFolder& destinationFolder,
             bool destinationMayExist, const std::atomic<bool>& cancelRequested, TLookAheadPace& pace);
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

  void Serve();
  // Under the lock, on the walk's thread.
  void StartThreads();
  // Looks at the entry and notes how long that took.
  void TimedLookAt(TSlot& slot);
  // Whether an idle thread should take the waiting entries now (under the
  // lock).
  bool WorkWaits() const;
  void LookAt(TLookAheadEntry& entry) const;

  const platform::TFolder& sourceFolder_;
  const platform::TFolder& destinationFolder_;
  const bool destinationMayExist_;
  const std::atomic<bool>& cancelRequested_;
  TLookAheadPace& pace_;
  std::vector<TSlot> slots_;  // a ring, in listing order from front_
  mutable std::mutex mutex_;
  std::condition_variable work_;  // the threads wait for entries
  std::condition_variable done_;  // the walk waits for the front
  // Positions counted since the start; slot = position % depth.
  std::uint64_t front_ = 0;
  std::uint64_t next_ = 0;  // the first entry no thread has taken
  std::uint64_t end_ = 0;
  int idle_ = 0;
  bool stopping_ = false;
  std::size_t stopped_ = 0;  // threads that have stopped looking
  std::size_t cleared_ = 0;  // slots emptied as the threads end
  std::vector<std::thread> threads_;
};
