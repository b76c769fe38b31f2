// The file facilities run by another account than the files' owner: what
// it may not write it is refused, and it clears only its own leftovers.

#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/SystemError.h"
#include "tests/platform/TempFolder.h"

using namespace platform;

namespace {

TEST(FileSystem, ForceDirectoriesReportsMissingPermission) {
  TempFolder tmp;
  tmp.MakeFolder("locked");
  ASSERT_EQ(chmod(tmp.Root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(tmp.Path("locked").c_str(), 0555), 0);
  const std::u16string target = tmp.Wide("locked/new/deeper");
  int status = RunInChild([&] {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 99;
    if (ForceDirectories(target)) return 1;
    return GetLastError() == EACCES ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(tmp.Exists("locked/new"));
}

// Run by another account, the backup takes that account's leftovers, and
// leaves root's.
TEST(FileSystem, RemoveCopyLeftoversGoesByTheRunningAccount) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as 'nobody'";
  TempFolder tmp;
  ASSERT_EQ(::chmod(tmp.Root().c_str(), 0755), 0);
  tmp.MakeFolder("day");
  ASSERT_EQ(::chmod(tmp.Path("day").c_str(), 0777), 0);
  const timespec before{FileTimeNow().tv_sec - 3600, 0};
  for (const char* name : {"day/.mine.wav.tvxpart", "day/.roots.wav.tvxpart"}) {
    tmp.Write(name, "part");
    tmp.SetTimes(name, before, before);
  }
  ASSERT_EQ(::chown(tmp.Path("day/.mine.wav.tvxpart").c_str(), 65534, 65534), 0);
  const std::u16string day = tmp.Wide("day");
  const int status = RunInChild([&] {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 99;
    RemoveCopyLeftovers(TFolder(day), FileTimeNow());
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(tmp.Exists("day/.mine.wav.tvxpart"));
  EXPECT_TRUE(tmp.Exists("day/.roots.wav.tvxpart"));
}

}  // namespace
