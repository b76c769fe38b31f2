#include "platform/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A busy worker hands over a call every few microseconds, while putting
// either side to sleep and waking it costs some 15-20 us of CPU per call here
// (bench/sync_handover.cpp, 2-core machine). So both spin first, but only for
// about what a sleep would cost: a spin that long loses at most as much again
// as sleeping at once would have, however the partner is delayed.
// The worker waits for a call the main thread runs at once, so its spin also
// covers the main thread's waking up (some 20-40 us here); the main thread
// waits for the worker's next file, which may take long. Measured on 126,720
// small files (median of runs in one go): a main thread lingering 100 us, as
// it once did, spun through most of a first copy's time between two files and
// cost the run 17.6 s of CPU against 13 s at 30 us, in the same time; a
// worker spinning 30 us instead of 50 us slept through more of the main
// thread's wake-ups and cost both CPU and time. Only a run that waits on a
// cold disk found the longer linger faster (4.0 s against 4.9 s for an
// unchanged copy), since the worker's next call then often comes within it.
// Spins of 0.5 ms and 2 ms cost a busy machine 2.5 to 7 times its peers'
// time, as the spinners crowded out each other and the partner they waited
// for.
constexpr auto kWorkerSpin = 50us;    // worker, waiting for its call to run
constexpr auto kServeLinger = 30us;   // main thread, waiting for the next call
constexpr auto kServeBudget = 5ms;    // main thread, before it returns to its loop
// A spinner pauses, and reads the clock only now and then: a clock read
// (about 20 ns) in every round cost more than the hand-over itself. A pause
// takes some 10-40 ns. It yields often, so that a partner sharing its core
// on a loaded machine runs at once instead of after our time slice.
constexpr unsigned kSpinsPerClockRead = 16;
constexpr unsigned kSpinsPerYield = 16;

// Even a bounded spin is wasted where the partner is seldom that quick: a
// worker that copies a file between two calls keeps the main thread spinning
// its whole linger for nothing, once per file, and that was a third of a
// first copy's CPU time. So each side keeps a running mean of how long its
// waits lately took (a sleep's wake-up included), and spins only while that
// mean fits its spin; a partner that gets quick again brings the spin back.
class TWaitHistory {
 public:
  explicit TWaitHistory(Clock::duration spin) : spin_(spin) {}

  // How long to spin before sleeping.
  Clock::duration Spin() const {
    return std::chrono::nanoseconds(meanNs_.load(std::memory_order_relaxed)) <= spin_
               ? spin_
               : Clock::duration::zero();
  }

  void Note(Clock::duration waited) {
    // One wait far off the mean (the window repainting, a page fault) stops
    // the spin for a few calls, not for dozens.
    const std::int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::min<Clock::duration>(waited, 4 * spin_))
            .count();
    const std::int64_t mean = meanNs_.load(std::memory_order_relaxed);
    meanNs_.store(mean + (ns - mean) / 8, std::memory_order_relaxed);
  }

 private:
  const Clock::duration spin_;
  std::atomic<std::int64_t> meanNs_{0};
};

TWaitHistory gWorkerWaits(kWorkerSpin);  // from a call's hand-over to its end
TWaitHistory gServeWaits(kServeLinger);  // from a call's end to the next call

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

// Waits for ready() for at most `bound`; whether it came.
template <class Ready>
bool SpinFor(Clock::duration bound, Ready ready) {
  if (ready()) return true;
  if (bound <= Clock::duration::zero()) return false;
  const auto end = Clock::now() + bound;
  for (unsigned spins = 1; !ready(); ++spins) {
    if (spins % kSpinsPerYield == 0) {
      std::this_thread::yield();
    } else {
      CpuRelax();
    }
    if (spins % kSpinsPerClockRead == 0 && Clock::now() >= end) return ready();
  }
  return true;
}

// Lives on the waiting worker's stack; gone as soon as `done` is seen.
struct Request {
  const std::function<void()>* call = nullptr;
  std::exception_ptr error;
  std::atomic<bool> done{false};
};

std::atomic<std::thread::id> gMainThread{};

// gMutex guards everything down to gFreeingThreads.
std::mutex gMutex;
std::condition_variable gWake;  // for a main thread sleeping in a wait of ours
std::deque<Request*> gQueue;
int gSleepers = 0;
std::shared_ptr<const std::function<void()>> gWaker;
int gFreeingThreads = 0;  // started self-freeing threads not yet deleted

std::atomic<int> gPending{0};  // gQueue's size, for polling without the lock
std::atomic<int> gServing{0};  // depth of CheckSynchronize on the main thread

// Workers that gave up spinning sleep on this one condition rather than on
// their own Request, which may be gone by the time the main thread would
// notify it. Not std::atomic::wait: where the C++ library has no futex (the
// mingw-w64 one among them) it checks the value outside its lock and notifies
// without taking it, and a notify between the two is lost for good; under
// Wine a worker slept for ever every few thousand calls.
std::mutex gDoneMutex;
std::condition_variable gDoneWake;
// Workers asleep on gDoneWake. A call's end takes gDoneMutex only when this
// is non-zero, so a busy hand-over, whose workers are still spinning, pays
// nothing for it.
std::atomic<int> gDoneSleepers{0};

bool OnMainThread() { return gMainThread.load() == std::this_thread::get_id(); }

bool ClaimMainThread() {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id current;
  return gMainThread.compare_exchange_strong(current, self) || current == self;
}

void Publish(Request& request) {
  std::shared_ptr<const std::function<void()>> waker;
  bool wakeSleeper = false;
  {
    std::lock_guard lock(gMutex);
    gQueue.push_back(&request);
    gPending.fetch_add(1, std::memory_order_relaxed);
    wakeSleeper = gSleepers > 0;
    // CheckSynchronize drops gServing before its last look at the queue, so
    // a call it misses always sees zero here and wakes the host.
    if (gServing.load() == 0) waker = gWaker;
  }
  if (wakeSleeper) gWake.notify_all();
  if (waker && *waker) (*waker)();
}

void AwaitDone(const Request& request) {
  const auto start = Clock::now();
  if (!SpinFor(gWorkerWaits.Spin(), [&] { return request.done.load(std::memory_order_acquire); })) {
    std::unique_lock lock(gDoneMutex);
    // Counted before `done` is looked at, and RunRequest stores `done` before
    // it reads the count (both sequentially consistent): either it sees this
    // sleeper and notifies under the lock, or this check sees the call done.
    gDoneSleepers.fetch_add(1);
    gDoneWake.wait(lock, [&] { return request.done.load(); });
    gDoneSleepers.fetch_sub(1);
  }
  gWorkerWaits.Note(Clock::now() - start);
}

void RunRequest(Request& request) {
  try {
    (*request.call)();
  } catch (...) {
    request.error = std::current_exception();
  }
  request.done.store(true);
  // From here on the request may be gone: touch only what is ours.
  if (gDoneSleepers.load() != 0) {
    std::lock_guard lock(gDoneMutex);
    gDoneWake.notify_all();
  }
}

// When the main thread last ended a call, for the time until the next one;
// none yet at zero.
std::atomic<Clock::rep> gLastCallEnd{0};

// Main thread.
void RunOnMainThread(Request& request) {
  const Clock::time_point now = Clock::now();
  const Clock::rep lastEnd = gLastCallEnd.load(std::memory_order_relaxed);
  if (lastEnd != 0) gServeWaits.Note(now - Clock::time_point(Clock::duration(lastEnd)));
  RunRequest(request);
  gLastCallEnd.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

Request* PopRequest() {
  // Not taking the lock for an empty queue keeps it, and the worker that is
  // about to publish, from waiting on this thread.
  if (gPending.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard lock(gMutex);
  if (gQueue.empty()) return nullptr;
  Request* request = gQueue.front();
  gQueue.pop_front();
  gPending.fetch_sub(1, std::memory_order_relaxed);
  return request;
}

// Runs waiting calls, then lingers for the next one, within the budget.
bool Serve() {
  const auto budgetEnd = Clock::now() + kServeBudget;
  bool ran = false;
  for (;;) {
    while (Request* request = PopRequest()) {
      RunOnMainThread(*request);
      ran = true;
      if (Clock::now() >= budgetEnd) return ran;
    }
    const auto linger = std::min<Clock::duration>(gServeWaits.Spin(), budgetEnd - Clock::now());
    if (!SpinFor(linger, [] { return gPending.load(std::memory_order_acquire) != 0; })) return ran;
  }
}

// Runs the calls queued right now, without waiting for more.
bool RunQueued() {
  std::size_t queued = 0;
  {
    std::lock_guard lock(gMutex);
    queued = gQueue.size();
  }
  bool ran = false;
  for (; queued > 0; --queued) {
    Request* request = PopRequest();
    if (!request) break;  // a call run here served them itself
    RunOnMainThread(*request);
    ran = true;
  }
  return ran;
}

// Main thread, holding gMutex: sleeps until `woken` holds or the deadline
// passes; a worker that publishes a call wakes it.
template <class Woken>
void SleepUntil(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> deadline, Woken woken) {
  ++gSleepers;
  if (deadline) {
    gWake.wait_until(lock, *deadline, woken);
  } else {
    gWake.wait(lock, woken);
  }
  --gSleepers;
}

// Main thread: sleeps until `done` holds (checked under gMutex) or the
// deadline passes, running every call that arrives meanwhile.
template <class Done>
bool ServeUntil(std::optional<Clock::time_point> deadline, Done done) {
  for (;;) {
    {
      std::unique_lock lock(gMutex);
      SleepUntil(lock, deadline, [&] { return done() || !gQueue.empty(); });
      if (done()) return true;
      if (gQueue.empty()) return false;
    }
    CheckSynchronize(0);
  }
}

}  // namespace

void SetMainThread() { gMainThread.store(std::this_thread::get_id()); }

bool IsMainThread() { return ClaimMainThread(); }

void SetSynchronizeWaker(std::function<void()> waker) {
  ClaimMainThread();
  auto shared = std::make_shared<const std::function<void()>>(std::move(waker));
  std::lock_guard lock(gMutex);
  gWaker = std::move(shared);
}

bool CheckSynchronize(int timeoutMs) {
  if (!ClaimMainThread()) return false;
  gServing.fetch_add(1);
  const auto pending = [] { return gPending.load(std::memory_order_acquire) != 0; };
  if (timeoutMs > 0 && !pending()) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A host that waits here between runs of calls would otherwise fall
    // asleep just before a busy worker's next call, and be woken for each.
    if (!SpinFor(std::min<Clock::duration>(gServeWaits.Spin(), deadline - Clock::now()), pending)) {
      std::unique_lock lock(gMutex);
      SleepUntil(lock, deadline, [] { return !gQueue.empty(); });
    }
  }
  bool ran = pending() && Serve();
  gServing.fetch_sub(1);
  ran = RunQueued() || ran;
  return ran;
}

void ServeCallsFor(int milliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    CheckSynchronize(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
  }
}

TThread::TThread(bool /*createSuspended*/) {}

TThread::~TThread() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // an object deleted from its own Execute
  } else {
    WaitFor();
  }
}

void TThread::Start() {
  if (started_) return;
  const bool freeing = FreeOnTerminate;
  // A self-freeing thread may end before std::thread's constructor returns
  // here; it must not delete the object before thread_ has been assigned.
  std::promise<void> launched;
  thread_ = std::thread([this, freeing, ready = launched.get_future()] {
    ready.wait();
    Run();
    if (freeing) {
      {
        std::unique_ptr<TThread> self(this);
        self->thread_.detach();
      }
      // Notified under the lock: a host that returns from main() once
      // WaitForFreedThreads says so must not find us still inside gWake.
      std::lock_guard lock(gMutex);
      --gFreeingThreads;
      gWake.notify_all();
    } else {
      finished_.store(true);
      std::lock_guard lock(gMutex);
      gWake.notify_all();
    }
  });
  started_ = true;
  if (freeing) {
    std::lock_guard lock(gMutex);
    ++gFreeingThreads;
  }
  launched.set_value();
}

void TThread::WaitFor() {
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  if (ClaimMainThread()) ServeUntil(std::nullopt, [this] { return finished_.load(); });
  thread_.join();
}

bool TThread::WaitForFreedThreads(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  const auto none = [] { return gFreeingThreads == 0; };
  if (ClaimMainThread()) return ServeUntil(deadline, none);
  std::unique_lock lock(gMutex);
  return gWake.wait_until(lock, deadline, none);
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    fatal_ = std::current_exception();
  }
  if (!OnTerminate) return;
  try {
    Synchronize([this] { OnTerminate(this); });
  } catch (...) {
    if (!fatal_) fatal_ = std::current_exception();
  }
}

void TThread::Synchronize(const std::function<void()>& call) {
  if (OnMainThread()) {
    call();
    return;
  }
  Request request;
  request.call = &call;
  Publish(request);
  AwaitDone(request);
  if (request.error) std::rethrow_exception(request.error);
}

}  // namespace platform
