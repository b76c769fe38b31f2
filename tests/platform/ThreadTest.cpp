#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace platform;
using namespace std::chrono_literals;
using TSteadyClock = std::chrono::steady_clock;

namespace {

// A worker whose body the test gives; it can report its own destruction.
class TTestThread : public TThread {
 public:
  explicit TTestThread(std::function<void(TTestThread&)> body, bool createSuspended = true)
      : TThread(createSuspended), body_(std::move(body)) {}
  using TThread::Synchronize;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(TTestThread&)> body_;
};

// Pumps as an engine test without a waker does; false when done() never held.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
  const auto end = TSteadyClock::now() + limit;
  while (!done()) {
    if (TSteadyClock::now() > end) return false;
    CheckSynchronize(10);
  }
  return true;
}

// Records thread-tagged events from both sides, in the order they happen.
class EventLog {
 public:
  void Add(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event + (IsMainThread() ? "@main" : "@worker"));
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMainThread(); }
  void TearDown() override { SetSynchronizeWaker({}); }
};

std::vector<int> Iota(int count) {
  std::vector<int> values(count);
  std::iota(values.begin(), values.end(), 0);
  return values;
}

class SynchronizeOrderTest : public ThreadTest, public ::testing::WithParamInterface<int> {};

TEST_P(SynchronizeOrderTest, EveryCallRunsOnTheMainThreadInOrderBeforeTheWorkerGoesOn) {
  const int workers = GetParam();
  constexpr int kCalls = 2000;
  std::vector<std::vector<int>> received(workers);  // touched on the main thread only
  bool allOnMain = true;
  std::atomic<int> notSeenByWorker{0};
  std::atomic<int> bodiesDone{0};

  std::vector<std::unique_ptr<TTestThread>> threads;
  for (int w = 0; w < workers; ++w) {
    threads.push_back(std::make_unique<TTestThread>([&, w](TTestThread& self) {
      for (int i = 0; i < kCalls; ++i) {
        int echoed = -1;
        self.Synchronize([&] {
          received[w].push_back(i);
          allOnMain = allOnMain && IsMainThread();
          echoed = i;
        });
        if (echoed != i) ++notSeenByWorker;
      }
      ++bodiesDone;
    }));
  }
  for (auto& thread : threads) thread->Start();
  ASSERT_TRUE(PumpUntil([&] { return bodiesDone == workers; }));
  for (auto& thread : threads) thread->WaitFor();

  EXPECT_TRUE(allOnMain);
  EXPECT_EQ(notSeenByWorker, 0);
  for (int w = 0; w < workers; ++w) EXPECT_EQ(received[w], Iota(kCalls)) << "worker " << w;
}

INSTANTIATE_TEST_SUITE_P(Workers, SynchronizeOrderTest, ::testing::Values(1, 3),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

TEST_F(ThreadTest, ExceptionFromTheMainThreadCallIsRethrownInTheWorker) {
  std::string caught;
  bool laterCallRan = false;
  TTestThread thread([&](TTestThread& self) {
    try {
      self.Synchronize([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    self.Synchronize([&] { laterCallRan = true; });
  });
  thread.Start();
  thread.WaitFor();
  EXPECT_EQ(caught, "refused");
  EXPECT_TRUE(laterCallRan);
  EXPECT_EQ(thread.FatalException(), nullptr);
}

TEST_F(ThreadTest, SynchronizeOnTheMainThreadRunsAtOnce) {
  TTestThread thread([](TTestThread&) {});
  bool ran = false;
  thread.Synchronize([&] { ran = IsMainThread(); });
  EXPECT_TRUE(ran);
}

TEST_F(ThreadTest, ThreadNeverStartedRunsNothingAndIsDestroyedCleanly) {
  for (bool createSuspended : {true, false}) {
    bool executed = false;
    {
      TTestThread thread([&](TTestThread&) { executed = true; }, createSuspended);
      thread.OnTerminate = [&](TThread*) { executed = true; };
      thread.WaitFor();
    }
    EXPECT_FALSE(executed) << "createSuspended " << createSuspended;
  }
}

class EndOfRunTest : public ThreadTest, public ::testing::WithParamInterface<bool> {};

// WaitFor is called on the main thread without any pumping: it must itself run
// the OnTerminate call the worker is blocked on.
TEST_P(EndOfRunTest, OnTerminateRunsOnTheMainThreadAfterExecuteAndSeesItsFailure) {
  const bool bodyThrows = GetParam();
  EventLog log;
  TTestThread thread([&](TTestThread&) {
    log.Add("execute");
    if (bodyThrows) throw std::runtime_error("disk gone");
  });
  bool fatalSeenByHandler = false;
  thread.OnTerminate = [&](TThread* sender) {
    log.Add(sender == &thread ? "terminate" : "terminate(wrong sender)");
    fatalSeenByHandler = sender->FatalException() != nullptr;
  };
  thread.Start();
  thread.WaitFor();

  EXPECT_EQ(log.Events(), (std::vector<std::string>{"execute@worker", "terminate@main"}));
  EXPECT_EQ(fatalSeenByHandler, bodyThrows);
  if (bodyThrows) {
    ASSERT_NE(thread.FatalException(), nullptr);
    EXPECT_THROW(std::rethrow_exception(thread.FatalException()), std::runtime_error);
  } else {
    EXPECT_EQ(thread.FatalException(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Body, EndOfRunTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Throws" : "Returns"; });

TEST_F(ThreadTest, CheckSynchronizeWaitsUpToTheTimeoutForTheFirstCall) {
  EXPECT_FALSE(CheckSynchronize(0));
  const auto before = TSteadyClock::now();
  EXPECT_FALSE(CheckSynchronize(30));
  EXPECT_GE(TSteadyClock::now() - before, 25ms);

  bool ran = false;
  TTestThread thread([&](TTestThread& self) {
    std::this_thread::sleep_for(20ms);
    self.Synchronize([&] { ran = true; });
  });
  thread.Start();
  EXPECT_TRUE(CheckSynchronize(30000));
  EXPECT_TRUE(ran);
  thread.WaitFor();
}

// A worker that never pauses must not keep the host's event loop from running.
TEST_F(ThreadTest, ServingReturnsToTheHostWhileTheWorkerKeepsCalling) {
  std::atomic<bool> stop{false};
  std::atomic<int> served{0};
  // Stops by itself, so that serving without end shows as a slow round here
  // rather than as a hang.
  const auto giveUp = TSteadyClock::now() + 3s;
  TTestThread thread([&](TTestThread& self) {
    while (!stop && TSteadyClock::now() < giveUp) self.Synchronize([&] { ++served; });
  });
  thread.Start();
  for (int round = 0; round < 5; ++round) {
    const int before = served;
    const auto start = TSteadyClock::now();
    EXPECT_TRUE(CheckSynchronize(1000));
    EXPECT_LT(TSteadyClock::now() - start, 500ms) << "round " << round;
    EXPECT_GT(served, before);
  }
  stop = true;
  thread.WaitFor();
}

// The host's event loop, reduced to a queue of tasks run on the main thread.
class EventLoop {
 public:
  void Post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  // Runs tasks until done() holds; false when it sat idle for too long.
  bool RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!wake_.wait_for(lock, 10s, [&] { return !tasks_.empty(); })) return false;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

// The loop calls CheckSynchronize only when the waker asks it to. Pauses of
// varying length make the worker's calls land while the main thread is
// serving, while it is leaving, and while it sits in the loop: a call that
// nobody wakes for leaves the loop idle and fails the test.
TEST_F(ThreadTest, WakerDrivenLoopRunsEveryCall) {
  EventLoop loop;
  std::atomic<int> wakes{0};
  std::atomic<bool> wokenFromMain{false};
  SetSynchronizeWaker([&] {
    ++wakes;
    if (IsMainThread()) wokenFromMain = true;
    loop.Post([] { CheckSynchronize(); });
  });

  constexpr int kCalls = 1500;
  std::vector<int> received;
  bool ended = false;
  TTestThread thread([&](TTestThread& self) {
    for (int i = 0; i < kCalls; ++i) {
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 40));
      self.Synchronize([&] { received.push_back(i); });
    }
  });
  thread.OnTerminate = [&](TThread*) { ended = true; };
  thread.Start();

  ASSERT_TRUE(loop.RunUntil([&] { return ended; })) << "a call was left waiting";
  thread.WaitFor();
  EXPECT_EQ(received, Iota(kCalls));
  EXPECT_GT(wakes, 0);
  EXPECT_FALSE(wokenFromMain);
}

}  // namespace
