// The real program with /ExitCode: its exit status and one line on standard
// output say how the run ended, for systemd, cron's mail or a monitor.
// Without the switch it ends with 0 and prints nothing, as always.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProgramFixture.h"
#include "RecorderTree.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

class ExitCode : public ProgramFixture {
 protected:
  ExitCode() : ProgramFixture("exit") {}
};

TEST_F(ExitCode, StatusAndSummaryLineTellHowTheRunEnded) {
  WriteFileWithTime(source_ / "Chan1" / DayText(0) / "010000.wav", SampleBytes(1, 500),
                    LocalTime(0, 1, 0, 0, 0));
  WriteFileWithTime(source_ / "Chan2" / DayText(0) / "010000.wav", SampleBytes(2, 500),
                    LocalTime(0, 1, 0, 0, 0));
  struct Row {
    const char* outcome;
    fs::path source;
    bool blockChan2;  // a file where Chan2's day folder must be made
    bool wanted;
    int status;
    std::string out;
    std::string report = "";  // the /Report switch's file, when given
    std::string err = "";     // a line standard error must hold
  };
  const Row rows[] = {
      {"completed", source_, false, true, 0,
       "Tarnivox Backup: completed: 2 copied, 0 skipped, 0 file errors, 0 folder errors\n"},
      {"with errors", source_, true, true, 1,
       "Tarnivox Backup: completed with errors: 1 copied, 0 skipped, 0 file errors, 1 folder errors\n"},
      {"not run", root_ / "unplugged", false, true, 2,
       "Tarnivox Backup: not run: Source folder not found: " + (root_ / "unplugged").string() + "\n"},
      {"with errors, no switch", source_, true, false, 0, ""},
      {"report not written", source_, false, true, 1,
       "Tarnivox Backup: completed with errors: 2 copied, 0 skipped, 0 file errors, 0 folder errors, the "
       "report or "
       "metrics not written\n",
       (root_ / "no folder" / "report.json").string(),
       "Report: cannot write " + (root_ / "no folder" / "report.json").string() +
           " (No such file or directory)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.outcome);
    fs::remove_all(destination_);
    if (row.blockChan2) {
      fs::create_directories(destination_ / "Chan2");
      std::ofstream(destination_ / "Chan2" / DayText(0)) << "in the way";
    }
    std::vector<std::string> arguments = {row.source.string(), destination_.string(), "/Maxage:1",
                                          "/Log:" + (root_ / "run.log").string()};
    if (row.wanted) arguments.push_back("/ExitCode");
    if (!row.report.empty()) arguments.push_back("/Report:" + row.report);

    const ChildResult run = RunChild(TarnivoxProgram(), arguments, env_, root_ / "capture", kDeadline);

    ASSERT_TRUE(run.finished && run.exited) << run.Describe();
    EXPECT_EQ(run.exitStatus, row.status) << run.Describe();
    EXPECT_EQ(run.out, row.out);
    if (!row.err.empty()) {
      EXPECT_THAT(run.err, ::testing::HasSubstr(row.err));
    }
  }
}

}  // namespace
