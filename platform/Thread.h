#pragma once
// A worker thread with a blocking call into the main thread, and a slot that
// hands the main thread the newest of a stream of values without waiting.
//
// Synchronize hands a call to the main thread and blocks until it has run
// there; calls are never lost or reordered. How the main thread learns of a
// waiting call is installed by the host: the window installs a waker that
// queues CheckSynchronize() on its event loop; engine tests pump
// CheckSynchronize() themselves. A round trip in which both threads sleep
// costs some 20 us of processor time (more than a peer spends on a whole
// unchanged file), so a run uses it once, for its end, and never per file.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// The calling thread becomes the main thread (the first thread to call any of
// these functions, or to wait for a TThread, is the main thread until then).
void SetMainThread();
bool IsMainThread();

// Called, from the worker, when a call is waiting and the main thread is not
// already serving calls. An empty waker means the host pumps by itself. A
// worker may still be inside the previous waker when this returns.
void SetSynchronizeWaker(std::function<void()> waker);

// Main thread only (elsewhere it runs nothing and returns false). Waits up to
// timeoutMs for a call, then runs the calls waiting at that moment; returns
// whether any call ran.
bool CheckSynchronize(int timeoutMs = 0);

// Main thread only. Runs the waiting calls as they come until the time given
// has passed, so that a worker waiting for its end-of-run call is not held up
// for the whole wait.
void ServeCallsFor(int milliseconds);

// The newest value one thread gives, for another thread to take when it
// pleases: the giver never waits for the taker (one short lock, no
// allocation once the slot's value has grown to the size it needs), and the
// taker sees values in the order given, skipping the ones it was too slow
// for, and each at most once.
template <class T>
class TLatest {
 public:
  void Put(const T& value) {
    std::lock_guard lock(mutex_);
    value_ = value;
    ++version_;
  }

  // The newest value, when one came since the last take.
  bool Take(T& value) {
    std::lock_guard lock(mutex_);
    if (version_ == taken_) return false;
    value = value_;
    taken_ = version_;
    return true;
  }

 private:
  std::mutex mutex_;
  T value_{};
  std::uint64_t version_ = 0;
  std::uint64_t taken_ = 0;
};

class TThread {
 public:
  using TNotifyEvent = std::function<void(TThread* sender)>;

  // The constructor never starts the thread, whatever createSuspended says:
  // while it runs the derived object is not built yet, and a thread started
  // there could call Execute on a half-made object. A derived class that
  // passes false calls Start() at the end of its own constructor.
  explicit TThread(bool createSuspended);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();  // starts a thread created suspended
  // Joins; on the main thread it keeps running waiting calls meanwhile, so a
  // worker blocked in Synchronize can finish. The owner joins: nothing frees
  // itself.
  void WaitFor();

  // After Execute: OnTerminate runs on the main thread (the worker waits).
  TNotifyEvent OnTerminate;

  // What escaped Execute, if anything.
  std::exception_ptr FatalException() const { return fatal_; }

 protected:
  virtual void Execute() = 0;

  // Runs the call on the main thread and returns when it has run there. On
  // the main thread itself the call runs at once.
  void Synchronize(const std::function<void()>& call);

 private:
  void Run();

  std::thread thread_;
  bool started_ = false;
  std::atomic<bool> finished_{false};  // Execute and OnTerminate are over
  std::exception_ptr fatal_;
};

}  // namespace platform
