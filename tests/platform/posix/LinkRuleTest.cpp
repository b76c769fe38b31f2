// The link rule at the level of single calls: what another account plants
// at a name the copy or the log uses never redirects a write, while the
// running account's own links keep working.

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "platform/AppendFile.h"
#include "platform/FileSystem.h"
#include "platform/FolderTimes.h"
#include "platform/SystemError.h"
#include "tests/platform/TempFolder.h"

using namespace platform;

namespace {

// Gives 0, root's own id, when there is no such account; the tests take that as a reason to skip,
// since a link owned by root would not be a stranger's.
uid_t Stranger() {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody == nullptr ? 0 : nobody->pw_uid;
}

// One planted entry and one attempt to write past it. The test runs plant first, then act, and
// compares error only where succeeds is false.
struct PlantCase {
  const char* name;
  // Plants something at a name beside or on the way to "dst/x.wav", aimed at
  // "victim"; the folder holds src/x.wav (new), dst/x.wav (an older copy).
  std::function<void(const TempFolder&, uid_t stranger)> plant;
  std::function<bool(const TempFolder&)> act;
  bool succeeds;
  int error = 0;  // when it fails
};
// googletest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

class LinkRule : public ::testing::TestWithParam<PlantCase> {};

// The target is written as an absolute path, so the link leads there from any folder. lchown gives
// away the link alone; chown would follow it and hand the victim to the stranger, which would
// spoil the case.
void Link(const TempFolder& tmp, const std::string& target, const std::string& link, uid_t owner) {
  ASSERT_EQ(::symlink(tmp.Path(target).c_str(), tmp.Path(link).c_str()), 0) << link;
  ASSERT_EQ(::lchown(tmp.Path(link).c_str(), owner, static_cast<gid_t>(-1)), 0) << link;
}

bool CopyNewer(const TempFolder& tmp) {
  return static_cast<bool>(CopyFile(tmp.Wide("src/x.wav"), tmp.Wide("dst/x.wav"), false));
}

// The same through folders opened once, as the backup's walk copies.
bool CopyThroughFolders(const TempFolder& tmp, const std::string& destinationFolder, const std::string& name,
                        bool failIfExists) {
  // CommitCopy runs only if PrepareCopy succeeded, so after a refusal the last error is that of
  // the step that refused.
  TPreparedCopy prepared;
  return PrepareCopy(TFolder(tmp.Wide("src")), u"x.wav", TFolder(tmp.Wide(destinationFolder)),
                     FromNative(name), failIfExists, prepared) &&
         CommitCopy(prepared);
}

TEST_P(LinkRule, NothingPlantedRedirectsAWrite) {
  if (::geteuid() != 0 || Stranger() == 0)
    GTEST_SKIP() << "links owned by another account need root and 'nobody'";
  const PlantCase& c = GetParam();
  TempFolder tmp;
  tmp.MakeFolder("src");
  tmp.MakeFolder("dst");
  tmp.MakeFolder("elsewhere");
  tmp.Write("src/x.wav", "new recording");
  tmp.Write("dst/x.wav", "old");
  tmp.SetTimes("dst/x.wav", {1700000000, 0}, {1700000000, 0});
  tmp.Write("elsewhere/victim", "victim's own");
  // Set after victim is written, because making an entry moves the folder's write time. Planting a
  // link in dst changes dst's entries and not this folder's, so the value must still be 1600000000
  // at the end unless act made, removed or stamped something here.
  tmp.SetTimes("elsewhere", {1600000000, 0}, {1600000000, 0});
  c.plant(tmp, Stranger());

  // Cleared after planting, so the error compared below can only come from act.
  SetLastError(0);
  EXPECT_EQ(c.act(tmp), c.succeeds);
  if (!c.succeeds) {
    EXPECT_EQ(GetLastError(), c.error);
  }

  EXPECT_EQ(tmp.Read("elsewhere/victim"), "victim's own");
  struct stat victim {};
  ASSERT_EQ(::stat(tmp.Path("elsewhere/victim").c_str(), &victim), 0);
  // The hard link case raises the count to 2 before act runs; it is back at 1 only if the copy
  // took the planted name away.
  EXPECT_EQ(victim.st_nlink, 1u) << "the planted hard link is removed, not taken over";
  struct stat elsewhere {};
  ASSERT_EQ(::stat(tmp.Path("elsewhere").c_str(), &elsewhere), 0);
  EXPECT_EQ(elsewhere.st_mtim.tv_sec, 1600000000) << "nothing was made or stamped in the link's target";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkRule,
    ::testing::Values(
        PlantCase{"hard_link_at_the_temporary_name",
                  [](const TempFolder& tmp, uid_t) {
                    // A hard link has no owner of its own to judge by: the name and the victim are
                    // one file, and writing into the temporary name as found would overwrite the
                    // victim.
                    ASSERT_EQ(
                        ::link(tmp.Path("elsewhere/victim").c_str(), tmp.Path("dst/.x.wav.tvxpart").c_str()),
                        0);
                  },
                  CopyNewer, true},
        PlantCase{"strangers_link_at_the_temporary_name",
                  [](const TempFolder& tmp, uid_t stranger) {
                    // At the temporary name a stranger's link does not stop the copy, which must
                    // succeed without writing through it. At the destination name, in the next
                    // case, the link is refused instead.
                    Link(tmp, "elsewhere/victim", "dst/.x.wav.tvxpart", stranger);
                  },
                  CopyNewer, true},
        PlantCase{"strangers_link_at_the_destination_name",
                  [](const TempFolder& tmp, uid_t stranger) {
                    // symlink fails on a name that is taken, so the older copy has to go first.
                    ASSERT_EQ(::unlink(tmp.Path("dst/x.wav").c_str()), 0);
                    Link(tmp, "elsewhere/victim", "dst/x.wav", stranger);
                  },
                  CopyNewer, false, kErrorLinkNotFollowed},
        PlantCase{"strangers_link_at_the_destination_name_in_an_opened_folder",
                  [](const TempFolder& tmp, uid_t stranger) {
                    ASSERT_EQ(::unlink(tmp.Path("dst/x.wav").c_str()), 0);
                    // Planted just as in the case before; only act differs, so copying by path and
                    // through opened folders must give the same refusal.
                    Link(tmp, "elsewhere/victim", "dst/x.wav", stranger);
                  },
                  [](const TempFolder& tmp) { return CopyThroughFolders(tmp, "dst", "x.wav", false); }, false,
                  kErrorLinkNotFollowed},
        PlantCase{"strangers_link_instead_of_the_opened_destination_folder",
                  [](const TempFolder& tmp, uid_t stranger) { Link(tmp, "elsewhere", "dst/day", stranger); },
                  [](const TempFolder& tmp) { return CopyThroughFolders(tmp, "dst/day", "victim", true); },
                  false, kErrorLinkNotFollowed},
        PlantCase{"strangers_link_on_the_way_to_the_destination",
                  [](const TempFolder& tmp, uid_t stranger) { Link(tmp, "elsewhere", "dst/day", stranger); },
                  [](const TempFolder& tmp) {
                    // The right side runs only when the copy was refused, and the case expects
                    // false, so both calls must refuse. The error compared is then the one
                    // ForceDirectories left.
                    return CopyFile(tmp.Wide("src/x.wav"), tmp.Wide("dst/day/victim"), true) ||
                           ForceDirectories(tmp.Wide("dst/day/sub"));
                  },
                  false, kErrorLinkNotFollowed},
        PlantCase{
            "strangers_link_at_the_logs_name",
            [](const TempFolder& tmp, uid_t stranger) {
              Link(tmp, "elsewhere/victim", "dst/backup.log", stranger);
            },
            [](const TempFolder& tmp) { return static_cast<bool>(TAppendFile(tmp.Wide("dst/backup.log"))); },
            false, kErrorLinkNotFollowed},
        PlantCase{"strangers_link_instead_of_a_day_folder_gets_no_times",
                  [](const TempFolder& tmp, uid_t stranger) { Link(tmp, "elsewhere", "dst/day", stranger); },
                  [](const TempFolder& tmp) {
                    // Opening for WriteTimes is already refused, so no handle exists through which
                    // the target's times could be set.
                    return static_cast<bool>(
                        TFolderHandle(tmp.Wide("dst/day"), TFolderHandle::Access::WriteTimes));
                  },
                  false, kErrorLinkNotFollowed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OwnLinks, AreFollowed) {
  TempFolder tmp;
  tmp.MakeFolder("disk2");
  ASSERT_EQ(::symlink(tmp.Path("disk2").c_str(), tmp.Path("channel").c_str()), 0);
  // real.log does not exist yet: the link dangles until TAppendFile creates the file through it.
  ASSERT_EQ(::symlink(tmp.Path("disk2/real.log").c_str(), tmp.Path("backup.log").c_str()), 0);

  EXPECT_TRUE(DirectoryExists(tmp.Wide("channel")));
  // The link is a middle part of the path here, so the new level must appear in disk2, where the
  // next line looks for it.
  EXPECT_TRUE(ForceDirectories(tmp.Wide("channel/20241231/")));
  EXPECT_TRUE(DirectoryExists(tmp.Wide("disk2/20241231")));
  TAppendFile log(tmp.Wide("backup.log"));
  ASSERT_TRUE(log);
  EXPECT_TRUE(log.Write("line\r\n"));
  // Read by its real path while log is still open, so the line must have reached the file without
  // waiting for a close.
  EXPECT_EQ(tmp.Read("disk2/real.log"), "line\r\n");
}

}  // namespace

namespace {

// Root could do anything anyway: its links (the system's own among them)
// work for every account, while a third account's do not.
TEST(OwnLinks, RootsLinksServeEveryAccount) {
  if (::geteuid() != 0 || Stranger() == 0) GTEST_SKIP() << "needs root to act as 'nobody'";
  TempFolder tmp;
  tmp.MakeFolder("disk2");
  ASSERT_EQ(::chmod(tmp.Root().c_str(), 0755), 0);
  ASSERT_EQ(::symlink(tmp.Path("disk2").c_str(), tmp.Path("roots").c_str()), 0);
  // An owner that is neither root nor the account the child takes on. The number needs no account
  // behind it, as lchown takes any id.
  Link(tmp, "disk2", "thirds", 12345);

  const int status = RunInChild([&] {
    // Group before user, as the right to change the group goes with root. The numbers tell the
    // steps apart: 10 for the change of account, 11 for root's link not followed, 12 for the third
    // account's link followed or refused with another error.
    if (::setgid(Stranger()) != 0 || ::setuid(Stranger()) != 0) return 10;
    if (!DirectoryExists(tmp.Wide("roots"))) return 11;
    if (DirectoryExists(tmp.Wide("thirds")) || GetLastError() != kErrorLinkNotFollowed) return 12;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
