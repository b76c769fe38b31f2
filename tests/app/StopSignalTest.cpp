// A service manager's stop, a shutdown or Ctrl-C in the middle of a backup
// (SIGTERM, SIGHUP, SIGINT): the same clean stop as the window's Stop
// button, with its cancel marker, its summary, report and metrics and exit 3;
// a second signal ends the run at once. The destination is a slowed file
// system, so that the signal meets the run mid-way.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "ProgramFixture.h"
#include "RecorderTree.h"
#include "tests/tools/FaultFs.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class StopSignal : public ProgramFixture {
 protected:
  StopSignal() : ProgramFixture("stop-signal") {}

  void SetUp() override {
    ProgramFixture::SetUp();
    std::string reason;
    if (!FaultFs::Available(reason)) GTEST_SKIP() << reason;
    for (int i = 0; i < 200; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%06d.wav", 80000 + i);
      WriteFileWithTime(source_ / "Chan1" / DayText(0) / name, std::string(4096, 'a'),
                        LocalTime(0, 8, 0, 0, 0));
    }
    fs::create_directories(backing_);
    fs::create_directories(destination_);
  }

  std::vector<std::string> Arguments() const {
    return {source_.string(),
            destination_.string(),
            "/Maxage:1",
            "/Log:" + (root_ / "run.log").string(),
            "/Report:" + (root_ / "report.json").string(),
            "/Metrics:" + (root_ / "run.prom").string(),
            "/ExitCode"};
  }

  // Waits until the run has copied a file or two.
  static void WaitForCopies(const fs::path& log, const RunningChild& child) {
    for (int i = 0; i < 500 && child.Running(); ++i) {
      if (ReadBytes(log).find(".wav") != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  fs::path backing_ = root_ / "backing";
};

TEST_F(StopSignal, EachStopSignalEndsTheRunCleanly) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    for (const char* left : {"backing", "run.log", "report.json", "run.prom"}) fs::remove_all(root_ / left);
    fs::create_directories(root_ / "backing");
    FaultFs mount(root_ / "backing", destination_, {"delay 20000"});
    ASSERT_TRUE(mount.Mounted()) << mount.Error();
    RunningChild child(TarnivoxProgram(), Arguments(), env_, root_ / "capture");
    WaitForCopies(root_ / "run.log", child);
    ASSERT_TRUE(child.Running()) << "the run ended before the signal";
    ASSERT_EQ(::kill(child.Pid(), signal), 0);
    const ChildResult run = child.Wait(std::chrono::seconds(30));

    ASSERT_TRUE(run.finished && run.exited) << run.Describe();
    EXPECT_EQ(run.exitStatus, 3) << run.Describe();
    EXPECT_THAT(run.out, HasSubstr("Tarnivox Backup: stopped: "));
    const std::string log = ReadBytes(root_ / "run.log");
    EXPECT_THAT(log, HasSubstr("***Backup cancelled***"));
    EXPECT_THAT(log, HasSubstr("Files Copied"));
    EXPECT_TRUE(fs::exists(root_ / "report.json"));
    EXPECT_TRUE(fs::exists(root_ / "run.prom"));
  }
}

TEST_F(StopSignal, SecondSignalEndsTheRunAtOnce) {
  FaultFs mount(backing_, destination_, {"delay 200000"});
  ASSERT_TRUE(mount.Mounted()) << mount.Error();
  RunningChild child(TarnivoxProgram(), Arguments(), env_, root_ / "capture");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(child.Running());
  ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
  // Signals that meet a process whose threads all wait in the file system
  // are delivered as one: the second follows once the first has been seen,
  // while the stop still finishes the copy under way.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
  const ChildResult run = child.Wait(std::chrono::seconds(5));
  ASSERT_TRUE(run.finished) << run.Describe();
  EXPECT_FALSE(run.exited) << run.Describe();
  EXPECT_EQ(run.signal, SIGTERM);
}

}  // namespace
