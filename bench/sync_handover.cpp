// Round-trip cost of one Synchronize call, against a plain condition-variable
// ping-pong between the same two threads, measured in the same run.
//
// Build and run from the repository root (not part of the CMake build):
//   g++ -std=c++20 -O2 -I. bench/sync_handover.cpp platform/common/Thread.cpp -pthread -o /tmp/sync_handover
//   /tmp/sync_handover [calls]
//
// The worker issues its calls back to back while the main thread pumps
// CheckSynchronize, which is what a run does when it skips a folder of
// up-to-date files: one status update per file, with next to no work between.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosPerCall(Clock::duration elapsed, int calls) {
  return std::chrono::duration<double, std::micro>(elapsed).count() / calls;
}

class TCallingThread : public platform::TThread {
 public:
  explicit TCallingThread(int calls) : TThread(true), calls_(calls) {}
  std::atomic<bool> Done{false};
  long Sum = 0;  // touched on the main thread only

 protected:
  void Execute() override {
    for (int i = 0; i < calls_; ++i) Synchronize([this, i] { Sum += i; });
    Done = true;
  }

 private:
  int calls_;
};

double SynchronizeRoundTrip(int calls) {
  TCallingThread worker(calls);
  const auto start = Clock::now();
  worker.Start();
  while (!worker.Done) platform::CheckSynchronize(10);
  const auto elapsed = Clock::now() - start;
  worker.WaitFor();
  if (worker.Sum != static_cast<long>(calls) * (calls - 1) / 2) {
    std::fprintf(stderr, "calls were lost\n");
    std::exit(1);
  }
  return MicrosPerCall(elapsed, calls);
}

// The textbook hand-over: the worker posts a request and sleeps on a
// condition variable until the main thread has answered it.
double ConditionVariableRoundTrip(int calls) {
  std::mutex mutex;
  std::condition_variable changed;
  int requested = 0;
  int answered = 0;
  const auto start = Clock::now();
  std::thread worker([&] {
    for (int i = 1; i <= calls; ++i) {
      std::unique_lock lock(mutex);
      requested = i;
      changed.notify_all();
      changed.wait(lock, [&] { return answered == i; });
    }
  });
  for (int i = 1; i <= calls; ++i) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return requested == i; });
    answered = i;
    changed.notify_all();
  }
  worker.join();
  return MicrosPerCall(Clock::now() - start, calls);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (calls <= 0) {
    std::fprintf(stderr, "usage: %s [calls > 0]\n", argv[0]);
    return 2;
  }
  platform::SetMainThread();
  constexpr int kRounds = 5;
  std::vector<double> synchronize;
  std::vector<double> conditionVariable;
  SynchronizeRoundTrip(calls / 10 + 1);  // warm-up
  for (int round = 0; round < kRounds; ++round) {
    synchronize.push_back(SynchronizeRoundTrip(calls));
    conditionVariable.push_back(ConditionVariableRoundTrip(calls));
  }
  const double sync = Median(synchronize);
  const double cv = Median(conditionVariable);
  // The best round shows the cost itself; the median also shows how much
  // other load on the machine got in the way.
  const double syncBest = *std::min_element(synchronize.begin(), synchronize.end());
  const double cvBest = *std::min_element(conditionVariable.begin(), conditionVariable.end());
  std::printf("calls per round: %d, rounds: %d        median     best\n", calls, kRounds);
  std::printf("Synchronize round trip (us):       %8.2f %8.2f\n", sync, syncBest);
  std::printf("condition-variable round trip (us):%8.2f %8.2f\n", cv, cvBest);
  std::printf("ratio Synchronize / condvar:       %8.2f %8.2f\n", sync / cv, syncBest / cvBest);
}
