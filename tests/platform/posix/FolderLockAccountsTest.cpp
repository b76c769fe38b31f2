// What only POSIX has of the destination lock: other accounts. The lock
// cannot be held by another account: a run locks files that only its own
// account can open, in a folder only it can write, and never the folders
// themselves, which every account can open and flock.

#include "platform/FolderLock.h"

#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// Where another account keeps its lock files: in the runtime folder its
// environment names when that is sound (the system's own, /run/user/<uid>,
// comes first where there is one), else in a private folder of its own under /tmp; never
// through a link or in a folder someone else owns.
TEST(FolderLockAccounts, AnotherAccountsLockFilesGoOnlyWhereItAloneCanWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another account needs root";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const std::string fallback = "/tmp/tarnivox-backup-" + std::to_string(uid);
  if (std::filesystem::exists(fallback)) GTEST_SKIP() << fallback << " exists already";
  if (std::filesystem::exists("/run/user/" + std::to_string(uid)))
    GTEST_SKIP() << "nobody has a runtime folder of the system's here, which comes first";

  TempFolder tmp;
  ASSERT_EQ(::chmod(tmp.Root().c_str(), 0755), 0);
  tmp.MakeFolder("dst");
  const auto ownedByNobody = [&](const std::string& relative) {
    ASSERT_EQ(::lchown(tmp.Path(relative).c_str(), uid, gid), 0) << relative;
  };
  const auto hasLockFiles = [](const std::string& folder) {
    std::error_code error;
    return !std::filesystem::is_empty(folder, error) && !error;
  };

  struct Row {
    const char* rule;
    std::function<void()> arrange;
    const char* runtime;     // XDG_RUNTIME_DIR below the test folder; null: unset
    const char* usedFolder;  // where the lock files go, below the test folder; null: the fallback
    const char* untouched;   // a folder that must get none
  };
  const Row rows[] = {
      {"its own runtime folder -> used",
       [&] {
         tmp.MakeFolder("rt1");
         ownedByNobody("rt1");
       },
       "rt1", "rt1/tarnivox-backup", nullptr},
      {"the lock folder is a link -> not followed",
       [&] {
         tmp.MakeFolder("rt2");
         tmp.MakeFolder("elsewhere");
         ASSERT_EQ(::symlink(tmp.Path("elsewhere").c_str(), tmp.Path("rt2/tarnivox-backup").c_str()), 0);
         for (const char* f : {"rt2", "rt2/tarnivox-backup", "elsewhere"}) ownedByNobody(f);
       },
       "rt2", nullptr, "elsewhere"},
      {"the lock folder belongs to another account -> not used",
       [&] {
         tmp.MakeFolder("rt3");
         tmp.MakeFolder("rt3/tarnivox-backup");
         ownedByNobody("rt3");
         ASSERT_EQ(::chmod(tmp.Path("rt3/tarnivox-backup").c_str(), 0777), 0);
       },
       "rt3", nullptr, "rt3/tarnivox-backup"},
      {"no runtime folder -> a private one under /tmp", [] {}, nullptr, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    row.arrange();
    if (HasFatalFailure()) return;
    const int result = RunInChild([&] {
      if (row.runtime != nullptr)
        ::setenv("XDG_RUNTIME_DIR", tmp.Path(row.runtime).c_str(), 1);
      else
        ::unsetenv("XDG_RUNTIME_DIR");
      if (::setgid(gid) != 0 || ::setuid(uid) != 0) return 10;
      // Held until the child ends, so that its files are there to be seen.
      auto* run = new TFolderLock;
      return static_cast<int>(run->TryLock(tmp.Wide("dst")));
    });
    EXPECT_EQ(result, static_cast<int>(TFolderLock::Result::kLocked));
    const std::string used = row.usedFolder != nullptr ? tmp.Path(row.usedFolder) : fallback;
    EXPECT_TRUE(hasLockFiles(used)) << used;
    struct stat folder {};
    ASSERT_EQ(::lstat(used.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_uid, uid);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    if (row.untouched != nullptr) {
      EXPECT_FALSE(hasLockFiles(tmp.Path(row.untouched))) << row.untouched;
    }
    std::filesystem::remove_all(fallback);
  }
}

}  // namespace
