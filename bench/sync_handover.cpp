// Round-trip cost of one Synchronize call, against a plain condition-variable
// ping-pong between the same two threads, measured in the same run: the time
// per call, and the CPU time both threads spent on it. On our 2-core test
// machine a round trip in which both sides sleep costs some 18-20 us of
// CPU, more than a whole unchanged file costs rsync (9-10 us): that is why a
// run no longer hands the window a status per file and waits for it, but
// leaves its newest status in a slot the window reads every 30 ms.
//
// Build and run from the repository root (not part of the CMake build):
//   g++ -std=c++20 -O2 -I. bench/sync_handover.cpp platform/common/Thread.cpp -pthread -o /tmp/sync_handover
//   /tmp/sync_handover [calls]
//
// The worker issues its calls back to back while the main thread pumps
// CheckSynchronize, which is what a run once did when it skipped a folder of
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

#include <sys/resource.h>

#include "platform/Thread.h"

namespace {

using TSteadyClock = std::chrono::steady_clock;

double MicrosPerCall(TSteadyClock::duration elapsed, int calls) {
  return std::chrono::duration<double, std::micro>(elapsed).count() / calls;
}

// User and system time of the whole process so far, in microseconds.
double CpuMicros() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto micros = [](const timeval& t) { return t.tv_sec * 1e6 + static_cast<double>(t.tv_usec); };
  return micros(usage.ru_utime) + micros(usage.ru_stime);
}

struct TCost {
  double wall = 0;  // us per call
  double cpu = 0;   // us per call, both threads
};

template <class Run>
TCost Measure(int calls, Run run) {
  const double cpuStart = CpuMicros();
  const double wall = run(calls);
  return {wall, (CpuMicros() - cpuStart) / calls};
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
  const auto start = TSteadyClock::now();
  worker.Start();
  while (!worker.Done) platform::CheckSynchronize(10);
  const auto elapsed = TSteadyClock::now() - start;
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
  const auto start = TSteadyClock::now();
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
  return MicrosPerCall(TSteadyClock::now() - start, calls);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Print(const char* name, const std::vector<TCost>& costs) {
  std::vector<double> wall;
  std::vector<double> cpu;
  for (const TCost& cost : costs) {
    wall.push_back(cost.wall);
    cpu.push_back(cost.cpu);
  }
  // The best round shows the cost itself; the median also shows how much
  // other load on the machine got in the way.
  std::printf("%-28s %8.2f %8.2f %8.2f %8.2f\n", name, Median(wall),
              *std::min_element(wall.begin(), wall.end()), Median(cpu),
              *std::min_element(cpu.begin(), cpu.end()));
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
  std::vector<TCost> synchronize;
  std::vector<TCost> conditionVariable;
  SynchronizeRoundTrip(calls / 10 + 1);  // warm-up
  for (int round = 0; round < kRounds; ++round) {
    synchronize.push_back(Measure(calls, SynchronizeRoundTrip));
    conditionVariable.push_back(Measure(calls, ConditionVariableRoundTrip));
  }
  std::printf("calls per round: %d, rounds: %d\n", calls, kRounds);
  std::printf("us per call                  wall med wall best  CPU med CPU best\n");
  Print("Synchronize round trip", synchronize);
  Print("condition-variable round trip", conditionVariable);
}
