/*
 * Checks the file facilities against real entries in a fresh TempFolder: lookups by path and
 * through an opened folder, the making of nested folders, and the clearing of what a killed copy
 * left behind. The tests lay out entries with plain POSIX calls, call the facility, then compare
 * its answer with the last error or with what is left on disk. Where a test needs a less
 * privileged account, RunInChild runs the call in a child that changes account first, so the test
 * process keeps its own, and the child's status number says which step went wrong.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/SystemError.h"
#include "tests/platform/TempFolder.h"

using namespace platform;

namespace {

// Each name is put to both lookups, so the rows also show how they divide the world: a fifo counts
// as a file, since FileExists asks only for something that is there and is not a folder.
TEST(FileSystem, ExistenceFollowsLinks) {
  TempFolder tmp;
  tmp.Write("file", "x");
  tmp.MakeFolder("folder");
  ASSERT_EQ(mkfifo(tmp.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("folder", tmp.Path("link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink("file", tmp.Path("link-to-file").c_str()), 0);
  // The link itself exists, but its target does not, and both lookups answer for the target.
  ASSERT_EQ(symlink("nowhere", tmp.Path("dangling").c_str()), 0);
  struct Row {
    const char* name;
    bool isFolder;
    bool isFile;
  };
  const Row rows[] = {
      {"file", false, true},           {"folder", true, false},       {"fifo", false, true},
      {"link-to-folder", true, false}, {"link-to-file", false, true}, {"dangling", false, false},
      {"missing", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DirectoryExists(tmp.Wide(row.name)), row.isFolder);
    EXPECT_EQ(FileExists(tmp.Wide(row.name)), row.isFile);
  }
  // Cleared first, so that ENOENT must come from this lookup and not from an earlier row.
  SetLastError(0);
  EXPECT_FALSE(FileExists(tmp.Wide("missing")));
  EXPECT_EQ(GetLastError(), ENOENT);
}

// What a look through an opened folder finds is what a look at the path
// finds, links and failures included; a folder that could not be opened is
// looked through by path.
TEST(FileSystem, LookThroughAnOpenedFolderFindsWhatThePathFinds) {
  TempFolder tmp;
  tmp.MakeFolder("day");
  tmp.Write("day/rec.wav", std::string(300, 'a'));
  // The two times differ and the second has 5 odd nanoseconds, so a lookup that took the wrong
  // time or dropped the fraction would disagree with the other one.
  tmp.SetTimes("day/rec.wav", {1, 0}, {1720000000, 5});
  tmp.MakeFolder("day/sub");
  tmp.Write("day/sub/deeper.wav", "b");
  ASSERT_EQ(mkfifo(tmp.Path("day/fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("rec.wav", tmp.Path("day/own-link").c_str()), 0);
  ASSERT_EQ(symlink("sub", tmp.Path("day/own-link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", tmp.Path("day/dangling").c_str()), 0);
  // Only root can give a link away. Without root the name strangers-link is simply absent, and
  // both lookups must then agree on that.
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    ASSERT_EQ(symlink("rec.wav", tmp.Path("day/strangers-link").c_str()), 0);
    // lchown changes the link's owner; chown would follow it and change rec.wav instead. A group
    // of -1 leaves the group as it is.
    ASSERT_EQ(lchown(tmp.Path("day/strangers-link").c_str(), 12345, static_cast<gid_t>(-1)), 0);
  }
  tmp.Write("not-a-folder", "c");

  for (const char* folder : {"day", "missing", "not-a-folder"}) {
    const TFolder opened(tmp.Wide(folder));
    EXPECT_EQ(static_cast<bool>(opened), std::string(folder) == "day") << folder;
    // Some of these are not plain entry names. The empty one, for instance, is compared with the
    // path "day/", and ".." leads out of the opened folder.
    for (const char* name : {"rec.wav", "sub", "fifo", "own-link", "own-link-to-folder", "dangling",
                             "strangers-link", "missing", "sub/deeper.wav", "", "..", "."}) {
      SCOPED_TRACE(std::string(folder) + " / " + name);
      TFileInfo byPath;
      TFileInfo byFolder;
      SetLastError(0);
      const bool foundByPath = GetFileInfo(tmp.Wide(std::string(folder) + "/" + name), byPath);
      // Kept before the second lookup, which starts again from 0 and sets its own last error.
      const int pathError = GetLastError();
      SetLastError(0);
      EXPECT_EQ(GetFileInfo(opened, FromNative(name), byFolder), foundByPath);
      EXPECT_EQ(GetLastError(), pathError);
      EXPECT_EQ(byFolder.Size, byPath.Size);
      EXPECT_EQ(Nanoseconds(byFolder.LastWriteTime), Nanoseconds(byPath.LastWriteTime));
    }
  }
}

TEST(FileSystem, ForceDirectoriesCreatesEveryMissingLevel) {
  TempFolder tmp;
  EXPECT_TRUE(ForceDirectories(tmp.Wide("CH1/20240312/deeper")));
  EXPECT_TRUE(DirectoryExists(tmp.Wide("CH1/20240312/deeper")));
  EXPECT_TRUE(ForceDirectories(tmp.Wide("CH1/20240312/")));  // existing, trailing separator
  // The empty part between two separators adds no level: CH1//twice is CH1/twice.
  EXPECT_TRUE(ForceDirectories(tmp.Wide("CH1//twice")));
  EXPECT_TRUE(DirectoryExists(tmp.Wide("CH1/twice")));

  // Relative to the working folder.
  const auto previous = std::filesystem::current_path();
  ASSERT_EQ(chdir(tmp.Root().c_str()), 0);
  // The result is only stored here and checked after the old working folder is back, because the
  // working folder belongs to the whole process.
  bool created = ForceDirectories(u"rel/a");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(created);
  EXPECT_TRUE(DirectoryExists(tmp.Wide("rel/a")));
}

TEST(FileSystem, ForceDirectoriesReportsMissingPermission) {
  TempFolder tmp;
  tmp.MakeFolder("locked");
  // The other account must be able to pass through the test folder; otherwise the refusal would
  // come from there and not from "locked", whose 0555 lets it enter but not write.
  ASSERT_EQ(chmod(tmp.Root().c_str(), 0755), 0);
  ASSERT_EQ(chmod(tmp.Path("locked").c_str(), 0555), 0);
  const std::u16string target = tmp.Wide("locked/new/deeper");
  int status = RunInChild([&] {
    // The group goes first, since a process that has given up root may no longer change it. 99
    // means the account could not be changed, 1 that the folders were made, 2 that the last error
    // was wrong.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 99;
    if (ForceDirectories(target)) return 1;
    return GetLastError() == EACCES ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(tmp.Exists("locked/new"));
}

// Only what can be nothing but a killed copy's leftover goes; everything else
// someone may have put there, or a live copier still holds, stays.
TEST(FileSystem, RemoveCopyLeftoversTakesOnlyOurOwnOldTemporaries) {
  if (::geteuid() != 0) GTEST_SKIP() << "another account's file needs root to make";
  TempFolder tmp;
  tmp.MakeFolder("day");
  const timespec runStart = FileTimeNow();
  // An hour either side of the start keeps the rows clear of any coarseness in the file system's
  // clock.
  const timespec before{runStart.tv_sec - 3600, 0};
  const timespec after{runStart.tv_sec + 3600, 0};
  struct Row {
    const char* rule;
    const char* name;
    bool removed;
    std::function<void(const std::string& path)> arrange;  // after an old file was written there
  };
  // Outlives the rows because closing it would drop the lock; it has to stay open until
  // RemoveCopyLeftovers has run.
  int held = -1;
  const Row rows[] = {
      {"our leftover", ".100000.wav.tvxpart", true, {}},
      {"our leftover at a further temporary name", ".100001.wav~1.tvxpart", true, {}},
      {"our read-only leftover", ".100002.wav.tvxpart", true,
       [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); }},
      {"written since the run started", ".100003.wav.tvxpart", false,
       [&](const std::string& path) {
         const timespec times[2] = {after, after};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       }},
      {"another account's", ".100004.wav.tvxpart", false,
       [](const std::string& path) { ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0); }},
      {"a second name elsewhere", ".100005.wav.tvxpart", false,
       [&](const std::string& path) { ASSERT_EQ(::link(path.c_str(), tmp.Path("other-name").c_str()), 0); }},
      {"held by a live copier", ".100006.wav.tvxpart", false,
       [&](const std::string& path) {
         held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
         // flock belongs to the open file and not to the process, so another open of this file,
         // even in this same process, finds it locked.
         ASSERT_EQ(::flock(held, LOCK_EX), 0);
       }},
      {"not a temporary name", "100007.wav.tvxpart", false, {}},
      {"not a temporary name either", ".100008.wav", false, {}},
  };
  std::set<std::string> expected;
  for (const Row& row : rows) {
    const std::string path = tmp.Path(std::string("day/") + row.name);
    tmp.Write(std::string("day/") + row.name, "part");
    tmp.SetTimes(std::string("day/") + row.name, before, before);
    // Runs after the times are set, so the row that needs a newer time can override them. chmod,
    // chown and link leave the write time alone, so those rows stay an hour old.
    if (row.arrange) row.arrange(path);
    // Three of the nine rows go and six stay; the link and the folder added below make eight
    // names. The whole listing is compared, so one file too many removed fails as surely as one
    // left over.
    if (!row.removed) expected.insert(row.name);
  }
  // Our own link, to our own old file: the link is not a file, and what it
  // leads to is not in the folder's name.
  tmp.Write("target", "not a leftover");
  tmp.SetTimes("target", before, before);
  ASSERT_EQ(::symlink(tmp.Path("target").c_str(), tmp.Path("day/.100009.wav.tvxpart").c_str()), 0);
  tmp.MakeFolder("day/.100010.wav.tvxpart");
  expected.insert({".100009.wav.tvxpart", ".100010.wav.tvxpart"});

  RemoveCopyLeftovers(TFolder(tmp.Wide("day")), runStart);

  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.Path("day")))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(tmp.Read("target"), "not a leftover");
  // The second name of .100005.wav.tvxpart, for the same file: neither name may be touched.
  EXPECT_EQ(tmp.Read("other-name"), "part");
  ::close(held);

  // A folder made just now holds no leftover and is not looked at.
  bool made = false;
  const TFolder fresh = TFolder::Force(tmp.Wide("fresh"), made);
  ASSERT_TRUE(made);
  // The same name and age are removed from "day" above, so only the folder's being new can explain
  // that this one stays.
  tmp.Write("fresh/.100000.wav.tvxpart", "part");
  tmp.SetTimes("fresh/.100000.wav.tvxpart", before, before);
  RemoveCopyLeftovers(fresh, runStart);
  EXPECT_TRUE(tmp.Exists("fresh/.100000.wav.tvxpart"));
}

// Run by another account, the backup takes that account's leftovers, and
// leaves root's.
TEST(FileSystem, RemoveCopyLeftoversGoesByTheRunningAccount) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as 'nobody'";
  TempFolder tmp;
  ASSERT_EQ(::chmod(tmp.Root().c_str(), 0755), 0);
  tmp.MakeFolder("day");
  // Removing an entry takes write permission on the folder, not ownership of the file. With 0777
  // the system would let the child delete both files, so root's stays only because
  // RemoveCopyLeftovers leaves it.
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
    // The folder is opened after the change of account, and the start time is taken here, an hour
    // later than both files' times.
    RemoveCopyLeftovers(TFolder(day), FileTimeNow());
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(tmp.Exists("day/.mine.wav.tvxpart"));
  EXPECT_TRUE(tmp.Exists("day/.roots.wav.tvxpart"));
}

}  // namespace
