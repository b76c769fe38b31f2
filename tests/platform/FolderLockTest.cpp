// The destination lock: runs take turns on one folder, a folder below one
// that is locked is busy and so is one above it, runs into different
// folders go on side by side, and a folder not yet made is locked at the
// deepest part that exists. What other accounts can do to it is each
// system's own (posix/FolderLockAccountsTest.cpp,
// win32/FolderLockMutexTest.cpp). On Windows these tests run alone: they
// meet the named objects of the whole Wine prefix.

#include "platform/FolderLock.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#endif

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/TempFolder.h"

namespace {

using platform::TFolderLock;
using Result = TFolderLock::Result;

// Each taking of the lock goes through the Wine server on Windows, which
// is slow: fewer rounds there find the same races.
#ifdef _WIN32
constexpr int kRounds = 200;
#else
constexpr int kRounds = 2000;
#endif

TEST(FolderLockTest, TakesTheLockAndKeepsASecondRunOutUntilItIsGivenBack) {
  TempFolder tmp;
  TFolderLock first;
  TFolderLock second;
  EXPECT_EQ(first.TryLock(tmp.Wide("")), Result::kLocked);
  EXPECT_EQ(second.TryLock(tmp.Wide("")), Result::kBusy);
  first.Unlock();
  EXPECT_EQ(second.TryLock(tmp.Wide("")), Result::kLocked);
  second.Unlock();
  {
    TFolderLock gone;
    EXPECT_EQ(gone.TryLock(tmp.Wide("")), Result::kLocked);
  }
  EXPECT_EQ(first.TryLock(tmp.Wide("")), Result::kLocked) << "given back when destroyed";
}

// Runs that hold one folder exclusively and every folder above it shared.
TEST(FolderLockTest, FoldersAboveAndBelowALockedOneAreBusyOthersAreNot) {
  TempFolder tmp;
  for (const char* folder : {"dst", "dst/sub", "dst/sub/deeper", "dst/other", "elsewhere"})
    tmp.MakeFolder(folder);
  struct Row {
    const char* rule;
    const char* held;
    const char* wanted;
    Result result;
  };
  const Row rows[] = {
      {"a folder below the locked one", "dst", "dst/sub/deeper", Result::kBusy},
      {"a folder above the locked one", "dst/sub", "dst", Result::kBusy},
      {"a sibling below the same folder", "dst/sub", "dst/other", Result::kLocked},
      {"a sibling of a folder above the locked one", "dst/sub/deeper", "dst/other", Result::kLocked},
      {"a folder elsewhere", "dst", "elsewhere", Result::kLocked},
      {"a folder not yet made below the locked one", "dst", "dst/new/deeper", Result::kBusy},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    TFolderLock held;
    ASSERT_EQ(held.TryLock(tmp.Wide(row.held)), Result::kLocked);
    TFolderLock wanted;
    EXPECT_EQ(wanted.TryLock(tmp.Wide(row.wanted)), row.result);
  }
}

// The run that makes the folder must keep out one that starts meanwhile
// and finds it made.
TEST(FolderLockTest, AFolderNotYetMadeIsLockedAtTheDeepestPartThatExists) {
  TempFolder tmp;
  tmp.MakeFolder("dst");
  TFolderLock maker;
  ASSERT_EQ(maker.TryLock(tmp.Wide("dst/CH1/20240312")), Result::kLocked);
  tmp.MakeFolder("dst/CH1");
  tmp.MakeFolder("dst/CH1/20240312");
  TFolderLock later;
  EXPECT_EQ(later.TryLock(tmp.Wide("dst/CH1/20240312")), Result::kBusy);
  EXPECT_EQ(later.TryLock(tmp.Wide("dst")), Result::kBusy);
  maker.Unlock();
  EXPECT_EQ(later.TryLock(tmp.Wide("dst/CH1/20240312")), Result::kLocked);
}

// Lock files come and go as runs take and give back the lock: runs that
// race for it must still never hold it together, never find it unavailable,
// and leave no file behind.
TEST(FolderLockTest, RunsRacingForTheLockNeverHoldItTogether) {
  TempFolder tmp;
  tmp.MakeFolder("dst");
  tmp.MakeFolder("dst/sub");
  std::atomic<int> inDestination{0};
  std::atomic<int> inSub{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> unavailable{0};
  std::atomic<int> taken{0};
  std::vector<std::thread> runs;
  for (int r = 0; r < 6; ++r) {
    runs.emplace_back([&, r] {
      const bool intoSub = r % 2 == 1;  // holds dst shared and dst/sub exclusively
      for (int i = 0; i < kRounds; ++i) {
        TFolderLock lock;
        const Result result = lock.TryLock(tmp.Wide(intoSub ? "dst/sub" : "dst"));
        if (result == Result::kUnavailable) ++unavailable;
        if (result != Result::kLocked) continue;
        ++taken;
        std::atomic<int>& mine = intoSub ? inSub : inDestination;
        if (++mine != 1 || inDestination.load() + inSub.load() != 1) ++overlaps;
        std::this_thread::yield();
        --mine;
      }
    });
  }
  for (std::thread& run : runs) run.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(unavailable.load(), 0);
  EXPECT_GT(taken.load(), 0);
#ifndef _WIN32
  if (::geteuid() == 0) {
    struct stat self {};
    ASSERT_EQ(::stat(tmp.Path("dst").c_str(), &self), 0);
    char name[64];
    std::snprintf(name, sizeof name, "/run/tarnivox-backup/%llx-%llx.lock",
                  static_cast<unsigned long long>(self.st_dev), static_cast<unsigned long long>(self.st_ino));
    struct stat file {};
    EXPECT_NE(::lstat(name, &file), 0) << "left behind: " << name;
  }
#endif
}

// Runs into different folders share the levels above them. A run giving
// back a level no other run holds takes it alone for a moment to remove its
// file; a run taking that level just then must not find it busy, or it would
// wait and say it waits for another backup into its own destination.
TEST(FolderLockTest, RunsIntoOtherFoldersNeverFindTheLockBusy) {
  TempFolder tmp;
  for (const char* folder : {"a", "b", "c"}) tmp.MakeFolder(folder);
  std::atomic<int> notLocked{0};
  std::vector<std::thread> runs;
  for (const char* folder : {"a", "b", "c"}) {
    runs.emplace_back([&, folder] {
      for (int i = 0; i < kRounds; ++i) {
        TFolderLock lock;
        if (lock.TryLock(tmp.Wide(folder)) != Result::kLocked) ++notLocked;
      }
    });
  }
  for (std::thread& run : runs) run.join();
  EXPECT_EQ(notLocked.load(), 0);
}

}  // namespace
