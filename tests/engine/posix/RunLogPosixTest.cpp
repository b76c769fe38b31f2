// The run log against what another account with write access to its folder
// may put at its name while a run goes on.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <iterator>
#include <string>

#include "engine/RunLog.h"
#include "platform/Text.h"
#include "tests/engine/BackupFixture.h"

namespace {

class RunLogOnPosix : public BackupFixture {};

// A fifo at the log's name held every later batch's open until someone
// opened its other end: the run hung, holding the destination's lock. The
// log is opened once, so the run goes on writing the file it began, here
// moved aside, complete and with every line.
TEST_F(RunLogOnPosix, AFifoSwappedInAtTheLogsNameMidRunDoesNotHoldTheRun) {
  const fs::path moved = Root() / "logs" / "moved.log";
  TRunLog job(Wide(LogPath()), std::stop_token());
  job.Begin();
  auto writing = std::async(std::launch::async, [&] {
    for (int i = 0; i < 10; ++i) job.Write(u"first batch " + platform::IntToStr(i));
    fs::rename(LogPath(), moved);
    EXPECT_EQ(::mkfifo(LogPath().c_str(), 0666), 0);
    for (int i = 0; i < 10; ++i) job.Write(u"second batch " + platform::IntToStr(i));
    job.Write(u"last line", TLogLine::kFlush);
  });
  if (writing.wait_for(std::chrono::seconds(3)) == std::future_status::timeout) {
    ADD_FAILURE() << "the log's writer waits on the fifo";
    // Its other end, so that the writer goes on and the test can end.
    const int release = ::open(LogPath().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    writing.wait();
    if (release >= 0) ::close(release);
  }
  writing.get();

  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "first batch " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 10; ++i) expected += "second batch " + std::to_string(i) + "\r\n";
  EXPECT_EQ(ReadFile(moved), expected + "last line\r\n");
  EXPECT_TRUE(fs::is_fifo(LogPath()));
}

// The run replaces the old log by deleting it; a pipe or a device at the
// log's name is no old log and must stay (a root run given /Log:/dev/null
// took /dev/null away). The run goes on without its log.
TEST_F(RunLogOnPosix, APipeOrDeviceAtTheLogsNameIsNeitherDeletedNorWritten) {
  MakeFile(Source() / "Chan1" / "20241231" / "093000.wav", 5, LocalTime(2024, 12, 31, 9, 30, 0));
  struct Row {
    const char* Kind;
    mode_t Mode;
  } rows[] = {{"fifo", S_IFIFO | 0666}, {"null device", S_IFCHR | 0666}};
  for (const Row& row : rows) {
    fs::remove(LogPath());
    fs::remove_all(Dest());
    ASSERT_EQ(::mknod(LogPath().c_str(), row.Mode, row.Mode & S_IFCHR ? ::makedev(1, 3) : 0), 0) << row.Kind;

    const RunResult result = Run(DefaultJob());

    EXPECT_EQ(result.FilesCopied, 1) << row.Kind;
    struct stat after {};
    ASSERT_EQ(::lstat(LogPath().c_str(), &after), 0) << row.Kind << " was deleted";
    EXPECT_EQ(after.st_mode & S_IFMT, row.Mode & S_IFMT) << row.Kind;
  }
}

// The report and the metrics are replaced in one step; a device or fifo at
// their name, or a link to one, is no file of ours to replace (a root run
// given /Report:/dev/null made /dev/null a regular file). Refused and left,
// and the run says so as for any output it could not write.
TEST_F(RunLogOnPosix, AReportOrMetricsAtADeviceOrFifoIsRefusedAndLeft) {
  MakeFile(Source() / "Chan1" / "20241231" / "093000.wav", 5, LocalTime(2024, 12, 31, 9, 30, 0));
  const fs::path out = Root() / "out";
  MakeFolder(out);
  ASSERT_EQ(::mknod((out / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  ASSERT_EQ(::mkfifo((out / "fifo").c_str(), 0666), 0);
  fs::create_symlink(out / "null", out / "to-null");
  struct Row {
    const char* Name;
    mode_t Type;
  } rows[] = {{"null", S_IFCHR}, {"fifo", S_IFIFO}, {"to-null", S_IFLNK}};
  for (const bool metrics : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(metrics ? "metrics at " : "report at ") + row.Name);
      fs::remove_all(Dest());
      JobSetup job = DefaultJob();
      (metrics ? job.MetricsFileName : job.ReportFileName) = Wide(out / row.Name);

      const RunResult result = Run(job);

      EXPECT_EQ(result.FilesCopied, 1);
      EXPECT_EQ(result.Outcome, TRunOutcome::kCompletedWithErrors);
      const std::string line = std::string(metrics ? "Metrics" : "Report") + ": cannot write " +
                               (out / row.Name).string() + " (Not a regular file (a pipe, socket or device))";
      EXPECT_NE(result.Log.find("* " + line + "\r\n"), std::string::npos) << result.Log;
      ASSERT_EQ(result.Notices.size(), 1u);
      EXPECT_EQ(Narrow(result.Notices[0].Text), line);
      EXPECT_TRUE(result.Notices[0].Failure);
      struct stat after {};
      ASSERT_EQ(::lstat((out / row.Name).c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & S_IFMT, row.Type);
    }
  }
  struct stat null {};
  ASSERT_EQ(::stat((out / "null").c_str(), &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));
  EXPECT_EQ(null.st_rdev, ::makedev(1, 3));
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
}

}  // namespace
