#pragma once
// A worker thread with a blocking call into the main thread.
//
// Synchronize hands a call to the main thread and blocks until it has run
// there; calls are never lost or reordered. How the main thread learns of a
// waiting call is installed by the host: the window installs a waker that
// queues CheckSynchronize() on its event loop; engine tests pump
// CheckSynchronize() themselves. While a run is busy both sides spin briefly
// before sleeping, where the other side has lately been that quick, so a
// worker that hands over a call per file does not pay a scheduler round trip
// for each, and one that works longer between its calls costs no spinning.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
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

// Main thread only (elsewhere it runs nothing and returns false). Runs the
// waiting calls; waits up to timeoutMs for the first one. After each call it keeps serving for a short,
// bounded while, so a busy worker's next call is taken without a new wake-up. Returns whether any call ran.
bool CheckSynchronize(int timeoutMs = 0);

// Main thread only. Runs the waiting calls as they come until the time given
// has passed: a wait for a run that slept through them would stall the run,
// whose worker hands over a call for every file.
void ServeCallsFor(int milliseconds);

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
  // worker blocked in Synchronize can finish. Not for threads that free
  // themselves.
  void WaitFor();

  // After Execute: OnTerminate runs on the main thread (the worker waits);
  // then, with FreeOnTerminate, the object deletes itself on the worker.
  // FreeOnTerminate is read by Start: set it before.
  bool FreeOnTerminate = false;
  TNotifyEvent OnTerminate;

  // What escaped Execute, if anything.
  std::exception_ptr FatalException() const { return fatal_; }

  // Waits until every started self-freeing thread has deleted itself, for at
  // most timeoutMs; true when none is left. Lets a host end cleanly. On the
  // main thread it runs waiting calls meanwhile, OnTerminate among them.
  static bool WaitForFreedThreads(int timeoutMs);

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
