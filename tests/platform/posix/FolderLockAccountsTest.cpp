// What only POSIX has of the destination lock: other accounts. The lock
// cannot be held by another account: a run locks files that only its own
// account can open, in a folder only it can write, and never the folders
// themselves, which every account can open and flock.

#include "platform/FolderLock.h"

#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/LockFolder.h"
#include "tests/platform/TempFolder.h"

namespace {

using platform::TFolderLock;

// What `flock -x <folder> sleep 1d` run by any account holds.
struct FolderFlocks {
  std::vector<int> fds;
  ~FolderFlocks() {
    for (const int fd : fds) ::close(fd);
  }
};

TEST(FolderLockAccounts, AnotherAccountsFlockOnEveryFolderOfTheDestinationKeepsNoRunWaiting) {
  TempFolder tmp;
  tmp.MakeFolder("dst");
  FolderFlocks held;
  // Exclusive on the test's own folders; shared above them, where an
  // exclusive flock would also stall any other program on this machine
  // that locks folders, and could not be had while one holds them. Either
  // kind kept a run that locked the folders themselves out.
  std::filesystem::path level = std::filesystem::path(tmp.Path("dst"));
  for (;; level = level.parent_path()) {
    const int fd = ::open(level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << level;
    held.fds.push_back(fd);
    const bool own = level.string().starts_with(tmp.Root());
    ASSERT_EQ(::flock(fd, (own ? LOCK_EX : LOCK_SH) | LOCK_NB), 0) << level;
    if (level == level.root_path()) break;
  }

  TFolderLock run;
  EXPECT_EQ(run.TryLock(tmp.Wide("dst")), TFolderLock::Result::kLocked);
  // Runs of this account still take turns.
  TFolderLock second;
  EXPECT_EQ(second.TryLock(tmp.Wide("dst")), TFolderLock::Result::kBusy);
}

TEST(FolderLockAccounts, RootsLockFilesAreItsOwnUnderRunWhileHeld) {
  if (::geteuid() != 0) GTEST_SKIP() << "root's lock folder is made by root";
  TempFolder tmp;
  TFolderLock run;
  ASSERT_EQ(run.TryLock(platform::FromNative(tmp.Root())), TFolderLock::Result::kLocked);
  struct stat folder {};
  ASSERT_EQ(::lstat("/run/tarnivox-backup", &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_uid, 0u);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  struct stat self {};
  ASSERT_EQ(::stat(tmp.Root().c_str(), &self), 0);
  char name[64];
  std::snprintf(name, sizeof name, "/run/tarnivox-backup/%llx-%llx.lock",
                static_cast<unsigned long long>(self.st_dev), static_cast<unsigned long long>(self.st_ino));
  struct stat file {};
  ASSERT_EQ(::lstat(name, &file), 0) << name;
  EXPECT_TRUE(S_ISREG(file.st_mode));
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  // Given back with no other run holding it, it goes: the folder keeps only
  // the files of runs in progress.
  run.Unlock();
  EXPECT_NE(::lstat(name, &file), 0) << name;
}

// Where another account keeps its lock files: in its home, where no other
// account can make anything; else (a service account without a usable home)
// in a private folder named after it in a root-made sticky folder, which
// another account may have taken first: then there is no lock folder, and the
// reason says so, never a place another account can reach.
TEST(FolderLockAccounts, AnotherAccountsLockFolderIsOneOnlyItCanMake) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another account needs root";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const std::string own = "tarnivox-backup-" + std::to_string(uid);
  const std::string squat = "shared/" + own;

  struct Row {
    const char* rule;
    std::function<void(const TempFolder&)> arrange;  // the home is "home", the sticky folder "shared"
    const char* used;                                // the lock folder below the test folder; null: none
    const char* problem;                             // a part of the reason when there is none
  };
  const auto byNobody = [&](const TempFolder& t, const std::string& relative) {
    ASSERT_EQ(::lchown(t.Path(relative).c_str(), uid, gid), 0) << relative;
  };
  const auto nobodysHome = [&](const TempFolder& t) {
    t.MakeFolder("home");
    byNobody(t, "home");
  };
  const Row rows[] = {
      {"its home -> .local/state/tarnivox-backup, made", nobodysHome, "home/.local/state/tarnivox-backup",
       nullptr},
      {"no home -> its own name in the sticky folder", [](const TempFolder&) {}, "shared/OWN", nullptr},
      {"a home it cannot write (root's) -> its own name in the sticky folder",
       [](const TempFolder& t) { t.MakeFolder("home"); }, "shared/OWN", nullptr},
      {"squatted: another account's open folder at its name -> none",
       [&](const TempFolder& t) {
         t.MakeFolder(squat);
         ASSERT_EQ(::chmod(t.Path(squat).c_str(), 0777), 0);
       },
       nullptr, "shared/OWN is not this account's private folder"},
      {"squatted: a file at its name -> none", [&](const TempFolder& t) { t.Write(squat, ""); }, nullptr,
       "shared/OWN is not a folder"},
      {"squatted: a link at its name to a folder of its own -> not followed",
       [&](const TempFolder& t) {
         t.MakeFolder("elsewhere");
         ASSERT_EQ(::chmod(t.Path("elsewhere").c_str(), 0700), 0);
         byNobody(t, "elsewhere");
         ASSERT_EQ(::symlink(t.Path("elsewhere").c_str(), t.Path(squat).c_str()), 0);
       },
       nullptr, "shared/OWN is not a folder"},
      {"a link in its home -> not followed, and no other place",
       [&](const TempFolder& t) {
         nobodysHome(t);
         t.MakeFolder("elsewhere");
         byNobody(t, "elsewhere");
         ASSERT_EQ(::symlink(t.Path("elsewhere").c_str(), t.Path("home/.local").c_str()), 0);
         byNobody(t, "home/.local");
       },
       nullptr, "home/.local is not a folder"},
  };
  const auto expand = [&](std::string text) {
    if (const std::size_t at = text.find("OWN"); at != std::string::npos) text.replace(at, 3, own);
    return text;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    TempFolder tmp;
    ASSERT_EQ(::chmod(tmp.Root().c_str(), 0755), 0);
    tmp.MakeFolder("shared");
    ASSERT_EQ(::chmod(tmp.Path("shared").c_str(), 01777), 0);
    row.arrange(tmp);
    if (HasFatalFailure()) return;
    struct stat before {};
    const bool existed = row.used != nullptr && ::lstat(tmp.Path(expand(row.used)).c_str(), &before) == 0;
    ASSERT_FALSE(existed);
    const int result = RunInChild([&] {
      if (::setgid(gid) != 0 || ::setuid(uid) != 0) return 10;
      const platform::posix::TLockFolder place =
          platform::posix::OpenLockFolder(uid, tmp.Path("home"), tmp.Path("shared"));
      std::cerr << "problem: " << place.Problem << "\n";
      if (row.used == nullptr)
        return !place.Folder && place.Problem.find(tmp.Path(expand(row.problem))) == 0 ? 0 : 1;
      struct stat opened {
      }, named{};
      if (!place.Folder || ::fstat(place.Folder.Get(), &opened) != 0) return 2;
      if (::lstat(tmp.Path(expand(row.used)).c_str(), &named) != 0) return 3;
      return opened.st_ino == named.st_ino && named.st_uid == uid && (named.st_mode & 07777) == 0700 ? 0 : 4;
    });
    EXPECT_EQ(result, 0);
    if (row.used == nullptr) {
      std::error_code ignored;
      EXPECT_FALSE(std::filesystem::exists(tmp.Path("elsewhere/tarnivox-backup"), ignored));
      EXPECT_FALSE(std::filesystem::exists(tmp.Path("elsewhere/state"), ignored));
    }
  }
}

// Nobody's lock folder is the same before and after the system makes its
// /run/user/<uid> (a login in between): a run started before and one
// started after take turns. Here nobody has no home, the usual case for a
// service account.
TEST(FolderLockAccounts, ALoginBetweenTwoRunsLeavesThemTakingTurns) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another account needs root";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const std::string runtime = "/run/user/" + std::to_string(uid);
  if (std::filesystem::exists(runtime)) GTEST_SKIP() << runtime << " exists already";
  const std::string shared = "/tmp/tarnivox-backup-" + std::to_string(uid);
  const bool sharedExisted = std::filesystem::exists(shared);
  TempFolder tmp;
  ASSERT_EQ(::chmod(tmp.Root().c_str(), 0755), 0);
  tmp.MakeFolder("dst");

  // The first run holds the lock until told to end.
  int toFirst[2];
  int fromFirst[2];
  ASSERT_EQ(::pipe(toFirst), 0);
  ASSERT_EQ(::pipe(fromFirst), 0);
  const pid_t first = ::fork();
  if (first == 0) {
    ::close(toFirst[1]);
    ::close(fromFirst[0]);
    if (::setgid(gid) != 0 || ::setuid(uid) != 0) _exit(10);
    TFolderLock lock;
    const char taken = static_cast<char>(lock.TryLock(tmp.Wide("dst")));
    if (::write(fromFirst[1], &taken, 1) != 1) _exit(11);
    char ignored = 0;
    if (::read(toFirst[0], &ignored, 1) < 0) _exit(12);
    _exit(0);
  }
  ::close(toFirst[0]);
  ::close(fromFirst[1]);
  char taken = -1;
  ASSERT_EQ(::read(fromFirst[0], &taken, 1), 1);
  EXPECT_EQ(taken, static_cast<char>(TFolderLock::Result::kLocked));

  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(::chown(runtime.c_str(), uid, gid), 0);
  const int second = RunInChild([&] {
    if (::setgid(gid) != 0 || ::setuid(uid) != 0) return 10;
    TFolderLock lock;
    return static_cast<int>(lock.TryLock(tmp.Wide("dst")));
  });
  EXPECT_EQ(second, static_cast<int>(TFolderLock::Result::kBusy)) << "the login made another place";
  EXPECT_TRUE(std::filesystem::is_empty(runtime));

  ::close(toFirst[1]);
  ::close(fromFirst[0]);
  int status = 0;
  ::waitpid(first, &status, 0);
  std::filesystem::remove_all(runtime);
  if (!sharedExisted) std::filesystem::remove_all(shared);
}

}  // namespace
