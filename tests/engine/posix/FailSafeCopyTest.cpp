// A copy that fails half-way never harms the previous copy, and the next run
// copies the file again.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "tests/engine/BackupFixture.h"

namespace {

class FailSafeCopy : public BackupFixture {
 protected:
  // Runs a job in a child process whose files may not grow beyond
  // limitBytes; returns whether it ended with one file error and no copy.
  bool RunWithFileSizeLimit(rlim_t limitBytes) {
    const pid_t pid = fork();
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      const rlimit limit{limitBytes, limitBytes};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
      const RunResult result = Run(DefaultJob());
      _exit(result.Terminated && result.FileErrors == 1 && result.FilesCopied == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(FailSafeCopy, FailedCopyKeepsTheOldCopyAndTheNextRunCopiesAgain) {
  const fs::path source = Source() / "Chan1" / "20241230" / "093000.wav";
  const fs::path copy = Dest() / "Chan1" / "20241230" / "093000.wav";
  const std::string newData(1 << 20, 'n');
  const std::string oldData(4096, 'o');
  MakeFile(source, newData.size(), LocalTime(2024, 12, 30, 9, 30, 4), 'n');
  MakeFile(copy, oldData.size(), LocalTime(2024, 12, 30, 9, 30, 0), 'o');

  ASSERT_TRUE(RunWithFileSizeLimit(256 * 1024));

  RunResult failed;
  failed.Log = ReadFile(LogPath());
  const auto body = failed.Body();
  const std::vector<std::string> errorLines = {"hh:nn:ss * Error copying " + source.string(),
                                               "hh:nn:ss File too large"};
  EXPECT_NE(std::search(body.begin(), body.end(), errorLines.begin(), errorLines.end()), body.end())
      << testing::PrintToString(body);
  EXPECT_EQ(ReadFile(copy), oldData);
  EXPECT_EQ(ListingOrder(copy.parent_path()), std::vector<std::string>{"093000.wav"})
      << "no partial file left";

  const RunResult again = Run(DefaultJob());
  EXPECT_EQ(again.FilesCopied, 1);
  EXPECT_EQ(again.Body().back(), "hh:nn:ss NEWER   093000.wav");
  EXPECT_EQ(ReadFile(copy), newData);

  const RunResult onceMore = Run(DefaultJob());
  EXPECT_EQ(onceMore.FilesCopied, 0);
  EXPECT_EQ(onceMore.FilesSkipped, 1);
  EXPECT_EQ(onceMore.Body().back(), "hh:nn:ss Skipped 093000.wav");
}

}  // namespace
