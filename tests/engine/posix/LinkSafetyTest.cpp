// A backup run as root over trees that another account writes: links that
// account planted are never followed, in the source, in the destination or
// at the log's name, and nothing outside the destination and the log
// changes. Root's own links keep working.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include <gmock/gmock.h>

#include "tests/engine/BackupFixture.h"

namespace {

using ::testing::Contains;

class LinkSafety : public BackupFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "links owned by another account need root to be made";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no account 'nobody' to own the planted links";
    stranger_ = nobody->pw_uid;
    BackupFixture::SetUp();
    MakeFolder(Outside());
  }

  fs::path Outside() const { return Root() / "outside"; }

  // Every file and link below a folder with what it holds, to see that nothing
  // in it changed.
  static std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> snapshot;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      struct stat st {};
      ::lstat(it->path().c_str(), &st);
      std::string state = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " ";
      if (S_ISLNK(st.st_mode)) state += "-> " + fs::read_symlink(it->path()).string();
      if (S_ISREG(st.st_mode)) state += ReadFile(it->path());
      snapshot[fs::relative(it->path(), root).string()] = state;
    }
    return snapshot;
  }

  // A link as the account that writes the trees would plant it.
  void PlantLink(const fs::path& target, const fs::path& link) const {
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), stranger_, static_cast<gid_t>(-1)), 0) << link;
  }

  uid_t stranger_ = 0;
};

std::string NotFollowed() { return "hh:nn:ss Not followed: a link owned by another account"; }

TEST_F(LinkSafety, OtherAccountsLinksAreNotFollowedAndRootsOwnAre) {
  const platform::TFileTime time = LocalTime(2024, 12, 31, 12, 0, 0);
  const fs::path day = Source() / "A" / "20241231";
  MakeFile(day / "120000.wav", 10, time, 'a');
  // Source: a linked file, a linked sub-folder and a linked day folder, all
  // leading to what the planter could not read.
  MakeFile(Outside() / "secret", 6, time, 's');
  PlantLink(Outside() / "secret", day / "120010_x.wav");
  MakeFile(Outside() / "srcB" / "20241231" / "120000.wav", 6, time, 's');
  PlantLink(Outside() / "srcB", Source() / "B");
  MakeFile(Outside() / "srcC" / "120000.wav", 6, time, 's');
  PlantLink(Outside() / "srcC", Source() / "C" / "20241231");
  // Root's own link to a file elsewhere is followed.
  MakeFile(Outside() / "own.wav", 7, time, 'o');
  fs::create_symlink(Outside() / "own.wav", day / "120020_own.wav");
  // Destination: a linked channel folder and a linked day folder, leading to
  // where the planter wants root's files written.
  MakeFile(Source() / "D" / "20241231" / "120000.wav", 10, time, 'd');
  MakeFolder(Outside() / "cron");
  PlantLink(Outside() / "cron", Dest() / "D");
  MakeFile(Source() / "E" / "20241231" / "120000.wav", 10, time, 'e');
  MakeFolder(Outside() / "dayE");
  PlantLink(Outside() / "dayE", Dest() / "E" / "20241231");
  const auto outsideBefore = Snapshot(Outside());

  const RunResult result = Run(DefaultJob());

  EXPECT_EQ(Snapshot(Outside()), outsideBefore) << "something outside the destination changed";
  for (auto it = fs::recursive_directory_iterator(Dest()); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file() && !it->is_symlink()) {
      EXPECT_EQ(ReadFile(it->path()).find('s'), std::string::npos) << "a secret reached " << it->path();
    }
  }
  EXPECT_EQ(ReadFile(Dest() / "A" / "20241231" / "120000.wav"), std::string(10, 'a'));
  EXPECT_EQ(ReadFile(Dest() / "A" / "20241231" / "120020_own.wav"), std::string(7, 'o'));
  EXPECT_FALSE(fs::exists(Dest() / "B")) << "a linked sub-folder is passed over as missing";
  EXPECT_FALSE(fs::exists(Dest() / "C")) << "a linked day folder is passed over as missing";

  const std::vector<std::string> body = result.Body();
  const std::string copyError = "hh:nn:ss * Error copying " + (day / "120010_x.wav").string();
  const auto error = std::find(body.begin(), body.end(), copyError);
  ASSERT_NE(error, body.end()) << ::testing::PrintToString(body);
  ASSERT_NE(error + 1, body.end());
  EXPECT_EQ(*(error + 1), NotFollowed());
  EXPECT_THAT(body, Contains("* Cannot create " + (Dest() / "D" / "20241231").string() + "/"));
  EXPECT_THAT(body, Contains("* Cannot create " + (Dest() / "E" / "20241231").string() + "/"));
  EXPECT_EQ(result.FilesCopied, 2);
  EXPECT_EQ(result.FileErrors, 1);
  EXPECT_EQ(result.DirErrors, 2);
}

// The preview's counts are those of the backup that follows it: a
// destination folder the backup cannot use (another account's link) is a
// folder error in both, not a folder the preview thinks would be made.
TEST_F(LinkSafety, APreviewCountsWhatTheBackupAfterItDoes) {
  const platform::TFileTime time = LocalTime(2024, 12, 31, 12, 0, 0);
  MakeFile(Source() / "A" / "20241231" / "120000.wav", 10, time, 'a');
  MakeFile(Source() / "D" / "20241231" / "120000.wav", 10, time, 'd');
  MakeFolder(Outside() / "cron");
  PlantLink(Outside() / "cron", Dest() / "D");
  MakeFile(Source() / "E" / "20241231" / "120000.wav", 10, time, 'e');
  MakeFile(Source() / "E" / "20241231" / "120100.wav", 10, time, 'e');
  MakeFolder(Outside() / "dayE");
  PlantLink(Outside() / "dayE", Dest() / "E" / "20241231");

  JobSetup preview = DefaultJob();
  preview.Preview = true;
  const RunResult listed = Run(preview);
  const RunResult backedUp = Run(DefaultJob());

  EXPECT_EQ(backedUp.FilesCopied, 1);
  EXPECT_EQ(backedUp.DirErrors, 2);
  EXPECT_EQ(listed.FilesCopied, backedUp.FilesCopied);
  EXPECT_EQ(listed.DirErrors, backedUp.DirErrors);
  EXPECT_EQ(listed.FileErrors, backedUp.FileErrors);
}

TEST_F(LinkSafety, LogNameThatIsAnotherAccountsLinkIsNotWrittenThrough) {
  MakeFile(Source() / "A" / "20241231" / "120000.wav", 10, LocalTime(2024, 12, 31, 12, 0, 0));
  MakeFile(Outside() / "authorized_keys", 4, LocalTime(2024, 1, 1, 0, 0, 0), 'k');
  const auto outsideBefore = Snapshot(Outside());
  JobSetup job = DefaultJob();
  // The log is opened anew for each batch of lines: the link is planted
  // between two of them, after the run has removed the old log.
  job.OnStatus = [&](const std::u16string&, TCopyFilesThread&) {
    if (fs::is_symlink(LogPath())) return;
    fs::remove(LogPath());
    PlantLink(Outside() / "authorized_keys", LogPath());
  };

  const RunResult result = Run(job);

  EXPECT_EQ(Snapshot(Outside()), outsideBefore);
  EXPECT_EQ(result.FilesCopied, 1) << "the run goes on without its log";
}

// The report and the metrics go where another account's link at their name,
// or on their way, cannot send them: a link at the name is replaced, one on
// the way makes the write fail, and nothing outside changes either way.
TEST_F(LinkSafety, ReportAndMetricsAreNotWrittenThroughAnotherAccountsLinks) {
  MakeFile(Source() / "A" / "20241231" / "120000.wav", 10, LocalTime(2024, 12, 31, 12, 0, 0));
  MakeFile(Outside() / "passwd", 6, LocalTime(2024, 12, 31, 12, 0, 0), 'p');
  MakeFolder(Outside() / "textfile");
  PlantLink(Outside() / "passwd", Root() / "reports" / "report.json");
  PlantLink(Outside() / "textfile", Root() / "metrics");
  const auto outsideBefore = Snapshot(Outside());

  JobSetup job = DefaultJob();
  job.ReportFileName = Wide(Root() / "reports" / "report.json");
  job.MetricsFileName = Wide(Root() / "metrics" / "backup.prom");
  const RunResult result = Run(job);

  EXPECT_EQ(Snapshot(Outside()), outsideBefore);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Root() / "reports" / "report.json")));
  EXPECT_NE(result.Log.find("* Metrics: cannot write " + (Root() / "metrics" / "backup.prom").string()),
            std::string::npos)
      << result.Log;
  EXPECT_EQ(result.FilesCopied, 1);
  EXPECT_EQ(result.Outcome, TRunOutcome::kCompletedWithErrors);
}

}  // namespace
