// Files and folders by path, the contract both systems keep: what exists,
// a file's size and time, deleting, making folders, looking through an
// opened folder and clearing killed copies' leftovers. Links, pipes and
// letter case are where the systems differ; other accounts are in
// posix/FileSystemAccountsTest.cpp, paths beyond MAX_PATH in
// win32/LongPathTest.cpp. The copy itself is in CopyFileTest.cpp.

#include "platform/FileSystem.h"

#ifdef _WIN32
#include "platform/win32/WindowsApi.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "tests/platform/HeldFile.h"
#include "tests/platform/TempFolder.h"

using platform::testing_support::IsAFolderError;
using platform::testing_support::NotFoundError;

namespace platform {
namespace {

// A name as the tests spell it: UTF-8 on Windows, bytes on POSIX.
std::string NativeName(const std::filesystem::path& path) {
#ifdef _WIN32
  return ToNative(path.filename().u16string());
#else
  return path.filename().string();
#endif
}

std::set<std::string> Names(const TempFolder& tmp, const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.FsPath(folder)))
    names.insert(NativeName(entry.path()));
  return names;
}

// Windows finds a name whatever its letter case; POSIX takes it as spelt.
#ifdef _WIN32
constexpr bool kNamesIgnoreCase = true;
#else
constexpr bool kNamesIgnoreCase = false;
#endif

TEST(FileSystem, ExistenceTellsFilesFromFolders) {
  TempFolder tmp;
  tmp.MakeFolder("Chan1");
  tmp.MakeFolder("Chan1/20241230");
  tmp.Write("Chan1/20241230/093000.WAV", "x");
#ifndef _WIN32
  ASSERT_EQ(mkfifo(tmp.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("Chan1", tmp.Path("link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink("Chan1/20241230/093000.WAV", tmp.Path("link-to-file").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", tmp.Path("dangling").c_str()), 0);
#endif
  struct Row {
    const char* name;
    bool isFolder;
    bool isFile;
  };
  const Row rows[] = {
      {"Chan1/20241230/093000.WAV", false, true},
      {"Chan1/20241230", true, false},
      {"missing", false, false},
      {"Chan1/20241230/093000.WAV/sub", false, false},
      {"CHAN1/20241230", kNamesIgnoreCase, false},
      {"chan1/20241230/093000.wav", false, kNamesIgnoreCase},
#ifndef _WIN32
      {"fifo", false, true},
      {"link-to-folder", true, false},
      {"link-to-file", false, true},
      {"dangling", false, false},
#endif
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(0);
    EXPECT_EQ(DirectoryExists(tmp.Wide(row.name)), row.isFolder);
    if (!row.isFolder) {
      EXPECT_NE(GetLastError(), 0);
    }
    SetLastError(0);
    EXPECT_EQ(FileExists(tmp.Wide(row.name)), row.isFile);
    if (!row.isFile) {
      EXPECT_NE(GetLastError(), 0);
    }
  }
  SetLastError(0);
  EXPECT_FALSE(FileExists(tmp.Wide("missing")));
  EXPECT_EQ(GetLastError(), NotFoundError());
#ifdef _WIN32
  // A folder is no file, and a file no folder: as if nothing were there.
  EXPECT_FALSE(FileExists(tmp.Wide("Chan1")));
  EXPECT_TRUE(IsNotFoundError(GetLastError())) << GetLastError();
  EXPECT_FALSE(DirectoryExists(tmp.Wide("Chan1/20241230/093000.WAV")));
  EXPECT_TRUE(IsNotFoundError(GetLastError())) << GetLastError();
#endif
  EXPECT_FALSE(ForceDirectories(tmp.Wide("Chan1/20241230/093000.WAV/sub")));
}

// What a look through an opened folder finds is what a look at the path
// finds, links and failures included; a folder that could not be opened is
// looked through by path.
TEST(FileSystem, LookThroughAnOpenedFolderFindsWhatThePathFinds) {
  TempFolder tmp;
  tmp.MakeFolder("day");
  tmp.Write("day/rec.wav", std::string(300, 'a'));
  tmp.SetTimes("day/rec.wav", {1, 0}, {1720000000, 500});
  tmp.MakeFolder("day/sub");
  tmp.Write("day/sub/deeper.wav", "b");
  std::vector<std::string> names = {"rec.wav", "sub", "missing", "sub/deeper.wav", "", "..", "."};
#ifndef _WIN32
  ASSERT_EQ(mkfifo(tmp.Path("day/fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("rec.wav", tmp.Path("day/own-link").c_str()), 0);
  ASSERT_EQ(symlink("sub", tmp.Path("day/own-link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", tmp.Path("day/dangling").c_str()), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(symlink("rec.wav", tmp.Path("day/strangers-link").c_str()), 0);
    ASSERT_EQ(lchown(tmp.Path("day/strangers-link").c_str(), 12345, static_cast<gid_t>(-1)), 0);
  }
  names.insert(names.end(), {"fifo", "own-link", "own-link-to-folder", "dangling", "strangers-link"});
#endif
  tmp.Write("not-a-folder", "c");

  for (const char* folder : {"day", "missing", "not-a-folder"}) {
    const TFolder opened(tmp.Wide(folder));
    EXPECT_EQ(static_cast<bool>(opened), std::string(folder) == "day") << folder;
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(folder) + " / " + name);
      TFileInfo byPath;
      TFileInfo byFolder;
      SetLastError(0);
      const bool foundByPath = GetFileInfo(tmp.Wide(std::string(folder) + "/" + name), byPath);
      const int pathError = GetLastError();
      SetLastError(0);
      EXPECT_EQ(GetFileInfo(opened, FromNative(name), byFolder), foundByPath);
      EXPECT_EQ(GetLastError(), pathError);
      EXPECT_EQ(byFolder.Size, byPath.Size);
      EXPECT_EQ(Nanoseconds(byFolder.LastWriteTime), Nanoseconds(byPath.LastWriteTime));
    }
  }
}

TEST(FileSystem, GetFileInfoGivesSizeAndTimeOfFilesOnly) {
  TempFolder tmp;
  tmp.Write("rec.wav", std::string(4096, 'a'));
  tmp.SetTimes("rec.wav", {1, 0}, {1720000000, 999999900});
  tmp.MakeFolder("day");

  TFileInfo info;
  ASSERT_TRUE(GetFileInfo(tmp.Wide("rec.wav"), info));
  EXPECT_EQ(info.Size, 4096);
  EXPECT_EQ(Nanoseconds(info.LastWriteTime), 1720000000999999900LL);

  EXPECT_FALSE(GetFileInfo(tmp.Wide("day"), info));
#ifdef _WIN32
  EXPECT_TRUE(IsNotFoundError(GetLastError())) << "no file of that name: " << GetLastError();
#else
  EXPECT_EQ(GetLastError(), IsAFolderError());
#endif
  EXPECT_FALSE(GetFileInfo(tmp.Wide("missing"), info));
  EXPECT_TRUE(IsNotFoundError(GetLastError())) << GetLastError();
}

TEST(FileSystem, DeleteFileRemovesFilesNotFolders) {
  TempFolder tmp;
  tmp.Write("file", "x");
  tmp.MakeFolder("folder");

  EXPECT_TRUE(DeleteFile(tmp.Wide("file")));
  EXPECT_FALSE(tmp.Exists("file"));
  EXPECT_FALSE(DeleteFile(tmp.Wide("file")));
  EXPECT_TRUE(IsNotFoundError(GetLastError())) << GetLastError();
  EXPECT_FALSE(DeleteFile(tmp.Wide("folder")));
  EXPECT_EQ(GetLastError(), IsAFolderError());
  EXPECT_TRUE(tmp.Exists("folder"));
}

TEST(FileSystem, ForceDirectoriesFailsOnAFileInTheWay) {
  TempFolder tmp;
  tmp.Write("CH1", "a file where a folder belongs");
  EXPECT_FALSE(ForceDirectories(tmp.Wide("CH1/20240312")));
  EXPECT_NE(GetLastError(), 0);
  EXPECT_FALSE(ForceDirectories(tmp.Wide("CH1")));
  EXPECT_NE(GetLastError(), 0);
  EXPECT_FALSE(ForceDirectories(u""));
  EXPECT_EQ(tmp.Read("CH1"), "a file where a folder belongs");
}

// The folder comes back opened, telling whether it had to be made; what
// stops ForceDirectories stops it alike.
TEST(FileSystem, ForcedFolderIsOpenedAndToldWhetherItWasMade) {
  TempFolder tmp;
  tmp.Write("file", "in the way");
  struct Row {
    const char* path;
    bool opened;
    bool made;
  };
  const Row rows[] = {{"CH1/20240312", true, true},
                      {"CH1/20240312", true, false},
                      {"CH1/20240313/", true, true},
                      {"file/20240312", false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    bool made = !row.made;
    const TFolder folder = TFolder::Force(tmp.Wide(row.path), made);
    EXPECT_EQ(static_cast<bool>(folder), row.opened);
    EXPECT_EQ(made, row.made);
    if (row.opened) {
      tmp.Write(std::string(row.path) + "/probe", "x");
      TFileInfo info;
      EXPECT_TRUE(GetFileInfo(folder, u"probe", info));
#ifndef _WIN32
      // Fails under Wine (FlushFileBuffers on a folder's handle): reported, not yet decided.
      EXPECT_TRUE(FlushFileSystem(folder));
#endif
    } else {
      EXPECT_NE(GetLastError(), 0);
    }
  }
}

TEST(FileSystem, ForceDirectoriesCreatesEveryMissingLevel) {
  TempFolder tmp;
  EXPECT_TRUE(ForceDirectories(tmp.Wide("CH1/20240312/deeper")));
  EXPECT_TRUE(DirectoryExists(tmp.Wide("CH1/20240312/deeper")));
  EXPECT_TRUE(ForceDirectories(tmp.Wide("CH1/20240312/")));  // existing, trailing separator
  EXPECT_TRUE(ForceDirectories(tmp.Wide("CH1//twice")));
  EXPECT_TRUE(DirectoryExists(tmp.Wide("CH1/twice")));

  // Relative to the working folder.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(tmp.FsPath(""));
  const bool created = ForceDirectories(u"rel/a");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(created);
  EXPECT_TRUE(DirectoryExists(tmp.Wide("rel/a")));
}

// Only what can be nothing but a killed copy's leftover goes; everything else
// someone may have put there, or a live copier still holds, stays.
TEST(FileSystem, RemoveCopyLeftoversTakesOnlyOurOwnOldTemporaries) {
  TempFolder tmp;
  tmp.MakeFolder("day");
  const TFileTime runStart = FileTimeNow();
  const TFileTime before{runStart.tv_sec - 3600, 0};
  const TFileTime after{runStart.tv_sec + 3600, 0};
  struct Row {
    const char* rule;
    const char* name;
    bool removed;
    std::function<void(const std::string& relative)> arrange;  // after an old file was written there
  };
  std::unique_ptr<THeldFile> held;
  std::vector<Row> rows = {
      {"our leftover", ".100000.wav.tvxpart", true, {}},
      {"our leftover at a further temporary name", ".100001.wav~1.tvxpart", true, {}},
      {"our read-only leftover", ".100002.wav.tvxpart", true,
       [&](const std::string& relative) { tmp.MakeReadOnly(relative); }},
      {"written since the run started", ".100003.wav.tvxpart", false,
       [&](const std::string& relative) { tmp.SetTimes(relative, after, after); }},
      {"a second name elsewhere", ".100005.wav.tvxpart", false,
       [&](const std::string& relative) {
         std::filesystem::create_hard_link(tmp.FsPath(relative), tmp.FsPath("other-name"));
       }},
      {"held by a live copier", ".100006.wav.tvxpart", false,
       [&](const std::string& relative) { held = std::make_unique<THeldFile>(tmp.FsPath(relative)); }},
      {"not a temporary name", "100007.wav.tvxpart", false, {}},
      {"not a temporary name either", ".100008.wav", false, {}},
  };
#ifndef _WIN32
  // Windows has no owner rule for these names (the copy itself removes
  // whatever it finds at one).
  if (::geteuid() == 0) {
    rows.push_back({"another account's", ".100004.wav.tvxpart", false, [&](const std::string& relative) {
                      ASSERT_EQ(::chown(tmp.Path(relative).c_str(), 65534, 65534), 0);
                    }});
  }
#endif
  std::set<std::string> expected;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const std::string relative = std::string("day/") + row.name;
    tmp.Write(relative, "part");
    tmp.SetTimes(relative, before, before);
    if (row.arrange) row.arrange(relative);
    if (!row.removed) expected.insert(row.name);
  }
  tmp.MakeFolder("day/.100010.wav.tvxpart");
  expected.insert(".100010.wav.tvxpart");
#ifndef _WIN32
  // Our own link, to our own old file: the link is not a file, and what it
  // leads to is not in the folder's name.
  tmp.Write("target", "not a leftover");
  tmp.SetTimes("target", before, before);
  ASSERT_EQ(::symlink(tmp.Path("target").c_str(), tmp.Path("day/.100009.wav.tvxpart").c_str()), 0);
  expected.insert(".100009.wav.tvxpart");
#endif

  RemoveCopyLeftovers(TFolder(tmp.Wide("day")), runStart);

  EXPECT_EQ(Names(tmp, "day"), expected);
  EXPECT_EQ(tmp.Read("other-name"), "part");
#ifndef _WIN32
  EXPECT_EQ(tmp.Read("target"), "not a leftover");
#endif
  held.reset();

  // A folder made just now holds no leftover and is not looked at.
  bool made = false;
  const TFolder fresh = TFolder::Force(tmp.Wide("fresh"), made);
  ASSERT_TRUE(made);
  tmp.Write("fresh/.100000.wav.tvxpart", "part");
  tmp.SetTimes("fresh/.100000.wav.tvxpart", before, before);
  RemoveCopyLeftovers(fresh, runStart);
  EXPECT_TRUE(tmp.Exists("fresh/.100000.wav.tvxpart"));
}

}  // namespace
}  // namespace platform
