// The threads that look at a day folder's next entries and prepare their
// copies while the walk is busy with an earlier one.

#include "engine/LookAhead.h"

#include <algorithm>
#include <utility>

#include "platform/ProcessPriority.h"
#include "platform/SystemError.h"

namespace engine {

namespace {

// Measured with every call to the destination delayed by 1 ms (2640 small
// recordings in 88 day folders, bench/backup_bench.sh's "slow"; whole runs,
// with the program's 1 s of start and close): a run that finds every copy up
// to date took 10.5 s with one thread, 6.1 s with two, 4.5 s with three,
// 4.0 s with four and 3.0 s with six, since the looks of several files are
// under way at once. A first copy took some 35 s from two threads on,
// whatever the number: its walk names one copy after the other, and each
// name costs the destination several round trips. On a fast local disk the
// number made no difference. More threads would weigh more on a file server
// that others share. The depth need only keep every thread busy while the
// walk waits on one entry; it bounds the memory, open files and disk space
// held ahead.
constexpr int kThreads = 4;
constexpr std::size_t kDepth = 16;
// On a fast disk the threads keep far ahead of the walk and sleep between
// its entries; waking one for every entry cost more than the look it then
// made. So while the threads are that far ahead, an idle one is woken only
// once a few entries wait for it, and takes them all. Entries the walk will
// soon need wake one at once.
constexpr std::uint64_t kWakeBatch = 4;
constexpr std::uint64_t kSoonNeeded = kDepth / 2;

// A look (with the copy a new or newer file then needs prepared) that takes
// longer than this has waited for the disk or the network, or copied much.
// Measured on small recordings here: a look at an unchanged file takes
// 2-5 us from a warm cache, a prepared copy 25-50 us, and handing an entry
// to a thread and back costs some 20 us of processor time, while looks from
// a cold cache or a share take 0.1 ms and more. Threads are tried once most
// looks of a window waited: a look that the scheduler held up now and then,
// as on a machine with a core busy, must not start them, since there they
// only crowd out the walk.
constexpr auto kSlowLook = std::chrono::microseconds(100);

// A window of the walk's time ends after this many entries and this much
// time, whichever comes last: long enough that one slow call does not decide
// it, short enough that a share's few files per day folder see the threads.
constexpr int kWindowEntries = 16;
constexpr auto kWindowTime = std::chrono::milliseconds(20);
// Threads must save this share of the walk's time per entry to be kept:
// they cost processor time that a recorder on the same machine may need.
constexpr int kThreadsPayPercent = 85;
// The most windows spent on a choice before the other is tried again.
constexpr int kLongestKeep = 64;

// Copies of large recordings are made at most two at a time. Four at once
// (one per thread) were four streams of writes on one disk with four times
// the data waiting in memory to be written, and a recorder writing to that
// disk waited behind all of it: with the recorder benchmark's large tree, two
// at a time lost 0 and 2 of its blocks where four lost 28 and 13, in the same
// time. A background copy writes only half the time (it rests as long as
// each piece took), so twice as many of them load the disk as much.
constexpr std::int64_t kLargeCopyBytes = std::int64_t{8} << 20;
constexpr std::ptrdiff_t kLargeCopiesAtOnce = 2;

// A place taken from a semaphore (none when given none) for as long as it lives.
class TTurn {
 public:
  explicit TTurn(std::counting_semaphore<>* places) : places_(places) {
    if (places_ != nullptr) places_->acquire();
  }
  ~TTurn() {
    if (places_ != nullptr) places_->release();
  }
  TTurn(const TTurn&) = delete;
  TTurn& operator=(const TTurn&) = delete;

 private:
  std::counting_semaphore<>* places_;
};

}  // namespace

void TLookAheadPace::NoteLook(TDuration look) {
  looks_.fetch_add(1, std::memory_order_relaxed);
  if (look > kSlowLook) slowLooks_.fetch_add(1, std::memory_order_relaxed);
}

void TLookAheadPace::NoteEntry(TDuration sinceLast) {
  ++entries_;
  windowTime_ += sinceLast;
  if (entries_ < kWindowEntries || windowTime_ < kWindowTime) return;
  const TDuration cost = windowTime_ / entries_;
  const int looks = looks_.exchange(0, std::memory_order_relaxed);
  const int slowLooks = slowLooks_.exchange(0, std::memory_order_relaxed);
  entries_ = 0;
  windowTime_ = {};
  if (settling_) {
    settling_ = false;
    return;
  }

  const bool threads = Threads();
  cost_[threads] = cost;
  const bool threadsPay = cost_[1] * 100 < cost_[0] * kThreadsPayPercent;
  if (trying_) {
    trying_ = false;
    if (threadsPay != threads) {
      keep_ = backoff_[!threads] = std::min(2 * backoff_[!threads], kLongestKeep);
      Switch(!threads);
    } else {
      backoff_[0] = backoff_[1] = kFirstKeep;
      keep_ = kFirstKeep;
    }
    return;
  }
  if (keep_ > 0) {
    --keep_;
    return;
  }
  // Without threads, they are worth a try only where looks wait.
  if (threads || 2 * slowLooks > looks) {
    trying_ = true;
    Switch(!threads);
  }
}

void TLookAheadPace::Switch(bool threads) {
  threads_.store(threads, std::memory_order_relaxed);
  // The first window after a switch still holds the other choice's work
  // (threads starting, or finishing what they took).
  settling_ = true;
}

TLookAhead::TLookAhead(const platform::TFolder& sourceFolder, const platform::TFolder& destinationFolder,
                       bool destinationMayExist, bool prepareCopies, platform::TCopyPacing pacing,
                       std::stop_token stop, TLookAheadPace& pace, TLookAheadCrew& crew)
    : sourceFolder_(sourceFolder),
      destinationFolder_(destinationFolder),
      destinationMayExist_(destinationMayExist),
      prepareCopies_(prepareCopies),
      pacing_(pacing),
      stop_(std::move(stop)),
      pace_(pace),
      crew_(crew),
      lastTaken_(std::chrono::steady_clock::now()),
      slots_(kDepth),
      largeCopies_(pacing == platform::TCopyPacing::kBackground ? 2 * kLargeCopiesAtOnce
                                                                : kLargeCopiesAtOnce) {}

TLookAhead::~TLookAhead() {
  const std::size_t servers = crewCalled_ ? crew_.Leave(*this) : 0;
  std::unique_lock lock(mutex_);
  stopping_ = true;
  servers_ = servers;
  work_.notify_all();
  done_.wait(lock, [&] { return left_ == servers_; });
  // Without threads the slots' copies go here: whatever the walk left.
  if (servers == 0) {
    for (TSlot& slot : slots_) slot.Entry.Copy = platform::TPreparedCopy();
  }
}

void TLookAhead::CallCrew() {
  crewCalled_ = true;
  crew_.Join(*this);
}

TLookAheadCrew::~TLookAheadCrew() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  joined_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TLookAheadCrew::Join(TLookAhead& lookAhead) {
  {
    const std::lock_guard lock(mutex_);
    current_ = &lookAhead;
    ++round_;
    servers_ = 0;
    if (threads_.empty()) {
      threads_.reserve(kThreads);
      for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Work(); });
    }
  }
  joined_.notify_all();
}

std::size_t TLookAheadCrew::Leave(TLookAhead& lookAhead) {
  const std::lock_guard lock(mutex_);
  if (current_ == &lookAhead) current_ = nullptr;
  return servers_;
}

void TLookAheadCrew::Work() {
  std::uint64_t served = 0;  // the round this thread took up last
  std::unique_lock lock(mutex_);
  for (;;) {
    joined_.wait(lock, [&] { return ending_ || (current_ != nullptr && round_ != served); });
    if (ending_) return;
    served = round_;
    ++servers_;
    TLookAhead& lookAhead = *current_;
    lock.unlock();
    lookAhead.Serve();
    lock.lock();
  }
}

// Without the lock: only the walk's thread, which asks, moves the front and
// the end.
bool TLookAhead::Full() const { return end_ - front_ == slots_.size(); }

bool TLookAhead::Empty() const { return end_ == front_; }

void TLookAhead::Push(std::u16string name, bool isXml, std::u16string sourceFile,
                      std::u16string destinationFile) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    TLookAheadEntry& entry = slots_[end_ % slots_.size()].Entry;
    // What the slot found for an earlier entry stays until a thread takes it
    // up again: closing a named copy's last handle is a call to the
    // destination, which the walk need not wait for.
    entry.Name = std::move(name);
    entry.IsXml = isXml;
    entry.SourceFile = std::move(sourceFile);
    entry.DestinationFile = std::move(destinationFile);
    ++end_;
    wake = WorkWaits();
  }
  if (wake) work_.notify_one();
}

bool TLookAhead::WorkWaits() const {
  return idle_ > 0 && pace_.Threads() && next_ < end_ &&
         (end_ - next_ >= kWakeBatch || next_ - front_ < kSoonNeeded);
}

TLookAheadEntry& TLookAhead::Front() {
  std::unique_lock lock(mutex_);
  TSlot& slot = slots_[front_ % slots_.size()];
  if (!slot.Done && next_ == front_) {
    if (!pace_.Threads()) {
      ++next_;
      lock.unlock();
      TimedLookAt(slot);
      lock.lock();
      slot.Done = true;
    } else if (!crewCalled_) {
      // Called only once the walk has listed entries ahead for it, so that
      // no thread wakes to find none waiting.
      lock.unlock();
      CallCrew();
      lock.lock();
    } else if (idle_ > 0) {
      work_.notify_all();
    }
  }
  if (!slot.Done) {
    // Woken once the looks under way right behind the front are done too, up
    // to a few: on a share each look waits for the server, and waking the
    // walk for every one of them cost more processor time than the look.
    walkWaitsFor_ = std::max(front_ + 1, std::min(front_ + kWakeBatch, next_));
    done_.wait(lock, [&] { return DoneBefore(walkWaitsFor_); });
    walkWaitsFor_ = 0;
  }
  lock.unlock();

  const auto now = std::chrono::steady_clock::now();
  pace_.NoteEntry(now - lastTaken_);
  lastTaken_ = now;
  if (slot.Failure) std::rethrow_exception(std::exchange(slot.Failure, nullptr));
  return slot.Entry;
}

void TLookAhead::Pop() {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    slots_[front_ % slots_.size()].Done = false;
    ++front_;
    wake = WorkWaits();
  }
  if (wake) work_.notify_one();
}

bool TLookAhead::DoneBefore(std::uint64_t end) const {
  for (std::uint64_t position = front_; position < end; ++position) {
    if (!slots_[position % slots_.size()].Done) return false;
  }
  return true;
}

void TLookAhead::Serve() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Without threads the walk looks at each entry itself; the threads wait
    // in case they are tried again in this folder.
    if (next_ == end_ || !pace_.Threads()) {
      ++idle_;
      work_.wait(lock);
      --idle_;
      continue;
    }
    const std::uint64_t position = next_++;
    TSlot& slot = slots_[position % slots_.size()];
    lock.unlock();
    TimedLookAt(slot);
    lock.lock();
    slot.Done = true;
    if (walkWaitsFor_ > position && DoneBefore(walkWaitsFor_)) {
      // Woken under the lock, the walk would only wait for it again: on a
      // share that was a second sleep for most of the walk's wake-ups. The
      // look-ahead outlives this thread's stay in it.
      lock.unlock();
      done_.notify_one();
      lock.lock();
    }
  }

  // What the slots still hold goes with the threads, on all of them at once
  // once none looks at an entry any more: closing a named copy's last handle,
  // or removing a dropped copy's temporary file, is a call to the
  // destination each.
  ++stopped_;
  work_.notify_all();
  work_.wait(lock, [&] { return stopped_ == servers_; });
  while (cleared_ < slots_.size()) {
    TSlot& slot = slots_[cleared_++];
    lock.unlock();
    slot.Entry.Copy = platform::TPreparedCopy();
    lock.lock();
  }
  // The look-ahead is destroyed once the last has left: nothing of it is
  // touched after this.
  if (++left_ == servers_) done_.notify_all();
}

void TLookAhead::TimedLookAt(TSlot& slot) {
  const auto start = std::chrono::steady_clock::now();
  try {
    LookAt(slot.Entry);
  } catch (...) {
    slot.Failure = std::current_exception();
  }
  pace_.NoteLook(std::chrono::steady_clock::now() - start);
}

void TLookAhead::LookAt(TLookAheadEntry& entry) {
  entry.Copy = platform::TPreparedCopy();
  entry.PrepareError = platform::TSystemError(0);
  entry.Comparison = TComparison::kSame;
  if (stop_.stop_requested()) return;
  entry.Looks = LookAtFiles(sourceFolder_, destinationFolder_, entry.Name, destinationMayExist_);
  entry.Comparison = CompareLooks(entry.Looks);
  if (!CopyWanted(entry.Comparison) || !prepareCopies_) return;
  const TTurn turn(entry.Looks.Source.Size >= kLargeCopyBytes ? &largeCopies_ : nullptr);
  // A destination just found missing is not looked at again: the copy then
  // only refuses one that turned up meanwhile, instead of replacing a file
  // no comparison has seen.
  const platform::TStatus prepared =
      platform::PrepareCopy(sourceFolder_, entry.Name, destinationFolder_, entry.Name,
                            entry.Comparison == TComparison::kNew, entry.Copy, pacing_);
  if (!prepared) entry.PrepareError = prepared.Error();
}

}  // namespace engine
