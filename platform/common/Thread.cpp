#include "platform/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
namespace {

using TSteadyClock = std::chrono::steady_clock;

// Lives on the waiting worker's stack; gone as soon as `done` is seen.
struct TRequest {
  const std::function<void()>* call = nullptr;
  std::exception_ptr error;
  bool done = false;  // guarded by gMutex
};

std::atomic<std::thread::id> gMainThread{};

// gMutex guards everything below it.
std::mutex gMutex;
std::condition_variable gWake;  // for a main thread sleeping in a wait of ours
std::condition_variable gDone;  // for workers waiting for their call to end
std::deque<TRequest*> gQueue;
std::shared_ptr<const std::function<void()>> gWaker;
int gServing = 0;  // depth of CheckSynchronize on the main thread

bool OnMainThread() { return gMainThread.load() == std::this_thread::get_id(); }

bool ClaimMainThread() {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id current;
  return gMainThread.compare_exchange_strong(current, self) || current == self;
}

// Main thread.
void RunRequest(TRequest& request) {
  try {
    (*request.call)();
  } catch (...) {
    request.error = std::current_exception();
  }
  {
    std::lock_guard lock(gMutex);
    request.done = true;
  }
  gDone.notify_all();
}

// Runs the calls queued right now, without waiting for more: a worker that
// calls again as soon as its call has run must not keep the host from its loop.
bool RunQueued() {
  std::size_t queued = 0;
  {
    std::lock_guard lock(gMutex);
    queued = gQueue.size();
  }
  bool ran = false;
  for (; queued > 0; --queued) {
    TRequest* request = nullptr;
    {
      std::lock_guard lock(gMutex);
      if (gQueue.empty()) break;  // a call run here served them itself
      request = gQueue.front();
      gQueue.pop_front();
    }
    RunRequest(*request);
    ran = true;
  }
  return ran;
}

// Main thread: sleeps until `done` holds (checked under gMutex) or the
// deadline passes, running every call that arrives meanwhile.
template <class Done>
bool ServeUntil(std::optional<TSteadyClock::time_point> deadline, Done done) {
  for (;;) {
    {
      std::unique_lock lock(gMutex);
      const auto woken = [&] { return done() || !gQueue.empty(); };
      if (deadline) {
        gWake.wait_until(lock, *deadline, woken);
      } else {
        gWake.wait(lock, woken);
      }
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
  {
    std::unique_lock lock(gMutex);
    ++gServing;
    if (timeoutMs > 0) {
      gWake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !gQueue.empty(); });
    }
  }
  const bool ran = RunQueued();
  {
    // A call published from here on finds nobody serving and wakes the host.
    std::lock_guard lock(gMutex);
    --gServing;
  }
  return RunQueued() || ran;
}

void ServeCallsFor(int milliseconds) {
  ServeUntil(TSteadyClock::now() + std::chrono::milliseconds(milliseconds), [] { return false; });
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
  thread_ = std::thread([this] {
    Run();
    finished_.store(true);
    std::lock_guard lock(gMutex);
    gWake.notify_all();
  });
  started_ = true;
}

void TThread::WaitFor() {
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  if (ClaimMainThread()) ServeUntil(std::nullopt, [this] { return finished_.load(); });
  thread_.join();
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
  TRequest request;
  request.call = &call;
  std::shared_ptr<const std::function<void()>> waker;
  {
    std::lock_guard lock(gMutex);
    gQueue.push_back(&request);
    // CheckSynchronize looks at the queue once more after it stops serving,
    // so a call it misses always finds it no longer serving and wakes the host.
    if (gServing == 0) waker = gWaker;
  }
  gWake.notify_all();
  if (waker && *waker) (*waker)();
  {
    std::unique_lock lock(gMutex);
    gDone.wait(lock, [&] { return request.done; });
  }
  if (request.error) std::rethrow_exception(request.error);
}

}  // namespace platform
