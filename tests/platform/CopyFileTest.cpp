// The fail-safe copy, the contract both systems keep: the data and the time
// carried, the refusals that leave everything as it was, the temporary file
// that never shows and never stays, and the copy in two steps. The systems
// differ in what else a copy carries (POSIX modes, Windows attributes) and
// in some of their error codes. What only POSIX can do to a copy (umasks, a
// broken-off write, an unreadable source) is in posix/CopyModeTest.cpp and
// posix/CopyFailureTest.cpp.

#include "platform/FileSystem.h"

#ifdef _WIN32
#include "platform/win32/WindowsApi.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "tests/platform/HeldFile.h"
#include "tests/platform/TempFolder.h"

using platform::testing_support::AccessDeniedError;
using platform::testing_support::ExistsError;
using platform::testing_support::IsAFolderError;
using platform::testing_support::NotFoundError;

namespace platform {
namespace {

// Where the systems answer the same refusal with codes of different kinds.
#ifdef _WIN32
// CopyFileW refuses any existing destination, a folder too, as existing.
const int kFolderThereFailIfExists = ERROR_FILE_EXISTS;
const int kFolderThereAtCommit = ERROR_FILE_EXISTS;
const int kNoDestinationFolder = ERROR_PATH_NOT_FOUND;
const int kEveryTemporaryNameBlocked = ERROR_DIRECTORY;
const int kLiveCopierThere = ERROR_SHARING_VIOLATION;
const int kNothingPrepared = ERROR_INVALID_PARAMETER;
// FILETIME counts 100 ns.
constexpr long kTimeStepNs = 100;
#else
const int kFolderThereFailIfExists = EISDIR;
const int kFolderThereAtCommit = EISDIR;
const int kNoDestinationFolder = ENOENT;
const int kEveryTemporaryNameBlocked = EISDIR;
const int kLiveCopierThere = EBUSY;
const int kNothingPrepared = EINVAL;
constexpr long kTimeStepNs = 1;
#endif

// A time as finely as the file system keeps it.
TFileTime Kept(TFileTime time) {
  time.tv_nsec -= time.tv_nsec % kTimeStepNs;
  return time;
}

// A name as the tests spell it: UTF-8 on Windows, bytes on POSIX.
std::string NativeName(const std::filesystem::path& path) {
#ifdef _WIN32
  return ToNative(path.filename().u16string());
#else
  return path.filename().string();
#endif
}

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(NativeName(entry.path()));
  return names;
}

long long LastWrite(const std::u16string& path) {
  TFileInfo info;
  EXPECT_TRUE(GetFileInfo(path, info)) << ToNative(path);
  return Nanoseconds(info.LastWriteTime);
}

// What a copy carries beside data and time: the permission bits (the
// set-user bit not) on POSIX, the attributes on Windows.
void MarkSource(const std::filesystem::path& source) {
#ifdef _WIN32
  ASSERT_TRUE(::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
#else
  ASSERT_EQ(chmod(source.c_str(), 04640), 0);
#endif
}
void ExpectMarkCarried(const std::filesystem::path& copy) {
#ifdef _WIN32
  EXPECT_EQ(::GetFileAttributesW(copy.c_str()),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
#else
  struct stat st {};
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "permission bits carried, set-user bit not";
#endif
}

TEST(CopyFile, CopiesDataAttributesAndTimes) {
  TempFolder tmp;
  tmp.MakeFolder("dst");
  // More than one read-write buffer, and more than two of the pieces a large
  // copy is written out in, the last one short; no two pieces alike.
  std::string data(19 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  tmp.Write("rec.wav", data);
  const TFileTime written = Kept({1710000000, 123456789});
  tmp.SetTimes("rec.wav", {1600000000, 100}, written);
  MarkSource(tmp.FsPath("rec.wav"));

  tmp.MakeFolder("dst-new");
  struct Row {
    const char* rule;
    const TempFolder* in;
    std::string folder;
    bool hadCopy;
    bool failIfExists = false;
  };
  std::vector<Row> rows = {
      {"new destination", &tmp, "dst", false},
      {"overwrites a longer destination", &tmp, "dst", true},
      {"new destination, fail-if-exists set", &tmp, "dst-new", false, true},
  };
#ifndef _WIN32
  // Another file system makes the kernel copy give way to read and write.
  std::optional<TempFolder> otherFileSystem;
  if (std::filesystem::is_directory("/dev/shm")) {
    otherFileSystem.emplace("/dev/shm");
    rows.push_back({"across file systems", &*otherFileSystem, ".", true});
  }
#endif
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const std::filesystem::path folder = row.in->FsPath(row.folder);
    const std::filesystem::path destination = row.in->FsPath(row.folder + "/rec.wav");
    if (row.hadCopy) TempFolder::WriteFile(destination, std::string(data.size() + 100, 'o'));
    ASSERT_TRUE(CopyFile(tmp.Wide("rec.wav"), destination.u16string(), row.failIfExists)) << GetLastError();
    EXPECT_TRUE(TempFolder::ReadFile(destination) == data);
    ExpectMarkCarried(destination);
    TFileInfo info;
    ASSERT_TRUE(GetFileInfo(destination.u16string(), info));
    EXPECT_EQ(info.Size, static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(Nanoseconds(info.LastWriteTime), Nanoseconds(written));
    EXPECT_EQ(Names(folder), std::set<std::string>{"rec.wav"});
  }
}

TEST(CopyFile, RefusalsLeaveEverythingAsItWas) {
  TempFolder tmp;
  tmp.Write("src.wav", "new data");
  tmp.MakeFolder("srcdir");
  tmp.MakeFolder("dst");
  tmp.Write("dst/readonly.wav", "old copy");
  tmp.MakeReadOnly("dst/readonly.wav");
  tmp.Write("dst/existing.wav", "old copy");
  tmp.MakeFolder("dst/folder.wav");
  struct Row {
    const char* rule;
    const char* source;
    const char* destination;
    bool failIfExists;
    int error;
  };
  std::vector<Row> rows = {
      // Root may write a read-only file on POSIX, and Wine run as root lets
      // its rename replace one: the copy refuses it itself, for root too.
      {"read-only destination, refused even for root", "src.wav", "dst/readonly.wav", false,
       AccessDeniedError()},
      {"destination exists, fail-if-exists set", "src.wav", "dst/existing.wav", true, ExistsError()},
      {"destination is a folder, fail-if-exists set", "src.wav", "dst/folder.wav", true,
       kFolderThereFailIfExists},
      {"read-only destination, fail-if-exists set", "src.wav", "dst/readonly.wav", true, ExistsError()},
      {"destination is a folder", "src.wav", "dst/folder.wav", false, IsAFolderError()},
      {"source missing", "missing.wav", "dst/existing.wav", false, NotFoundError()},
      {"source is a folder", "srcdir", "dst/existing.wav", false, IsAFolderError()},
      {"source is a folder named with its trailing separator", "", "dst/existing.wav", false,
       IsAFolderError()},
      {"destination folder missing", "src.wav", "nodir/x.wav", false, kNoDestinationFolder},
  };
#ifndef _WIN32
  ASSERT_EQ(mkfifo(tmp.Path("fifo").c_str(), 0644), 0);
  rows.push_back({"source is a fifo: refused at once instead of waiting for a writer", "fifo",
                  "dst/existing.wav", false, kErrorNotRegularFile});
  ASSERT_EQ(geteuid(), 0u) << "the read-only case must hold for root";
#endif
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    SetLastError(0);
    const TStatus status = CopyFile(tmp.Wide(row.source), tmp.Wide(row.destination), row.failIfExists);
    EXPECT_FALSE(status);
    if (!status) {
      EXPECT_EQ(status.Error().Code(), row.error);
    }
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(tmp.Read("dst/readonly.wav"), "old copy");
    EXPECT_EQ(tmp.Read("dst/existing.wav"), "old copy");
    EXPECT_EQ(Names(tmp.FsPath("dst")),
              (std::set<std::string>{"readonly.wav", "existing.wav", "folder.wav"}));
  }
  // Refused as existing, the same copy may replace it.
  ASSERT_TRUE(CopyFile(tmp.Wide("src.wav"), tmp.Wide("dst/existing.wav"), false)) << GetLastError();
  EXPECT_EQ(tmp.Read("dst/existing.wav"), "new data");
}

// Both with a previous copy to replace and, fail-if-exists set, without one.
TEST(CopyFile, LeftoverOfAKilledCopyIsTakenOver) {
  for (bool hadCopy : {true, false}) {
    SCOPED_TRACE(hadCopy ? "replacing" : "new destination");
    TempFolder tmp;
    tmp.MakeFolder("dst");
    tmp.Write("rec.wav", "complete data");
    if (hadCopy) tmp.Write("dst/rec.wav", "previous copy");
    tmp.Write("dst/.rec.wav.tvxpart", std::string(1000, 'k'));  // longer than the new data

    ASSERT_TRUE(CopyFile(tmp.Wide("rec.wav"), tmp.Wide("dst/rec.wav"), !hadCopy)) << GetLastError();
    EXPECT_EQ(tmp.Read("dst/rec.wav"), "complete data");
    EXPECT_EQ(Names(tmp.FsPath("dst")), std::set<std::string>{"rec.wav"});
  }
}

// A folder someone put at a copy's temporary name must not fail that copy on
// every run: an empty one is cleared; one with anything in it is not ours to
// clear, so the copy takes the next temporary name, a bounded number of times.
TEST(CopyFile, AFolderAtTheTemporaryNameDoesNotBlockTheCopy) {
  struct Row {
    const char* rule;
    std::vector<std::string> fullFolders;  // temporary names holding a folder with a file in it
    bool emptyFolderFirst;                 // an empty folder at the first temporary name
    bool copied;
  };
  const Row rows[] = {
      {"an empty folder is cleared", {}, true, true},
      {"a folder with a file in it is left, the next name taken", {".rec.wav.tvxpart"}, false, true},
      {"two such folders, the third name taken", {".rec.wav.tvxpart", ".rec.wav~1.tvxpart"}, false, true},
      {"every name blocked: refused as a folder in the way",
       {".rec.wav.tvxpart", ".rec.wav~1.tvxpart", ".rec.wav~2.tvxpart", ".rec.wav~3.tvxpart"},
       false,
       false},
  };
  for (const Row& row : rows) {
    for (bool hadCopy : {true, false}) {
      SCOPED_TRACE(std::string(row.rule) + (hadCopy ? ", replacing" : ", new destination"));
      TempFolder tmp;
      tmp.MakeFolder("dst");
      tmp.Write("rec.wav", "complete data");
      if (hadCopy) tmp.Write("dst/rec.wav", "previous copy");
      if (row.emptyFolderFirst) tmp.MakeFolder("dst/.rec.wav.tvxpart");
      std::set<std::string> expected{row.fullFolders.begin(), row.fullFolders.end()};
      for (const std::string& folder : row.fullFolders) {
        tmp.MakeFolder("dst/" + folder);
        tmp.Write("dst/" + folder + "/kept", "someone's");
      }

      EXPECT_EQ(static_cast<bool>(CopyFile(tmp.Wide("rec.wav"), tmp.Wide("dst/rec.wav"), !hadCopy)),
                row.copied);
      if (row.copied || hadCopy) expected.insert("rec.wav");
      if (row.copied) {
        EXPECT_EQ(tmp.Read("dst/rec.wav"), "complete data");
      } else {
        EXPECT_EQ(GetLastError(), kEveryTemporaryNameBlocked);
      }
      EXPECT_EQ(Names(tmp.FsPath("dst")), expected);
      for (const std::string& folder : row.fullFolders)
        EXPECT_EQ(tmp.Read("dst/" + folder + "/kept"), "someone's");
    }
  }
}

TEST(CopyFile, LiveCopierOfTheSameFileIsNotDisturbed) {
  for (bool hadCopy : {true, false}) {
    SCOPED_TRACE(hadCopy ? "replacing" : "new destination");
    TempFolder tmp;
    tmp.MakeFolder("dst");
    tmp.Write("rec.wav", "my data");
    if (hadCopy) tmp.Write("dst/rec.wav", "previous copy");
    tmp.Write("dst/.rec.wav.tvxpart", "the other copier's data");
    {
      const THeldFile other(tmp.FsPath("dst/.rec.wav.tvxpart"));
      EXPECT_FALSE(CopyFile(tmp.Wide("rec.wav"), tmp.Wide("dst/rec.wav"), !hadCopy));
      EXPECT_EQ(GetLastError(), kLiveCopierThere);
    }
    EXPECT_EQ(tmp.Read("dst/.rec.wav.tvxpart"), "the other copier's data");
    std::set<std::string> expected{".rec.wav.tvxpart"};
    if (hadCopy) {
      expected.insert("rec.wav");
      EXPECT_EQ(tmp.Read("dst/rec.wav"), "previous copy");
    }
    EXPECT_EQ(Names(tmp.FsPath("dst")), expected);
  }
}

TEST(CopyFile, NamesBeyondAsciiOrVeryLongAreCopied) {
  TempFolder tmp;
  tmp.MakeFolder("dst");
  std::vector<std::string> names = {"caf\xC3\xA9_\xCE\xA9.wav", std::string(250, 'L') + ".wav"};
#ifndef _WIN32
  names.push_back("caf\xE9_\xFF.wav");  // bytes that are not UTF-8
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    tmp.Write(name, "bytes of " + name);
    ASSERT_TRUE(CopyFile(tmp.Wide(name), tmp.Wide("dst/" + name), false)) << GetLastError();
    EXPECT_EQ(tmp.Read("dst/" + name), "bytes of " + name);
  }
  EXPECT_EQ(Names(tmp.FsPath("dst")), std::set<std::string>(names.begin(), names.end()));
}

// A recording still being written: a change right after the copy must give
// the source a later two-second step than the copy's, or the next run finds
// the two the same and skips the file for good.
TEST(CopyFile, CopyOfAFileStillInItsTimeStepIsDatedAStepEarlier) {
  TempFolder tmp;
  tmp.MakeFolder("dst");
  tmp.Write("done.wav", "finished");
  tmp.SetTimes("done.wav", {1700000001, 0}, {1700000001, 500});
  tmp.Write("growing.wav", "being written");
  // Dated ahead, so that its step has certainly not ended when it is copied.
  const TFileTime ahead{std::time(nullptr) + 3600, 0};
  tmp.SetTimes("growing.wav", ahead, ahead);

  ASSERT_TRUE(CopyFile(tmp.Wide("done.wav"), tmp.Wide("dst/done.wav"), true));
  ASSERT_TRUE(CopyFile(tmp.Wide("growing.wav"), tmp.Wide("dst/growing.wav"), true));

  EXPECT_EQ(LastWrite(tmp.Wide("dst/done.wav")), Nanoseconds({1700000001, 500}));
  EXPECT_EQ(LastWrite(tmp.Wide("dst/growing.wav")), LastWrite(tmp.Wide("growing.wav")) - 2'000'000'000LL);
}

// Prepared on another thread and committed or dropped on this one, as the
// backup's look-ahead does: nothing shows under the destination's name before
// the commit, and a dropped copy leaves nothing at all.
TEST(PreparedCopy, ShowsNothingUntilCommittedAndLeavesNothingWhenDropped) {
  for (bool hadCopy : {false, true}) {
    SCOPED_TRACE(hadCopy ? "replacing: a hidden temporary file" : "new destination: an unnamed file");
    TempFolder tmp;
    tmp.MakeFolder("dst");
    tmp.Write("rec.wav", "new data");
    if (hadCopy) tmp.Write("dst/rec.wav", "old copy");
    const std::set<std::string> before = Names(tmp.FsPath("dst"));

    for (bool commit : {false, true}) {
      SCOPED_TRACE(commit ? "committed" : "dropped");
      TPreparedCopy prepared;
      bool ok = false;
      std::thread([&] {
        ok = static_cast<bool>(PrepareCopy(tmp.Wide("rec.wav"), tmp.Wide("dst/rec.wav"), !hadCopy, prepared));
      }).join();
      ASSERT_TRUE(ok);
      ASSERT_TRUE(prepared);
      EXPECT_EQ(tmp.Exists("dst/rec.wav"), hadCopy);
      if (hadCopy) {
        EXPECT_EQ(tmp.Read("dst/rec.wav"), "old copy");
      }
      if (commit) {
        ASSERT_TRUE(CommitCopy(prepared)) << GetLastError();
        EXPECT_FALSE(prepared) << "nothing left to commit";
        EXPECT_EQ(tmp.Read("dst/rec.wav"), "new data");
        EXPECT_EQ(Names(tmp.FsPath("dst")), std::set<std::string>{"rec.wav"});
      } else {
        prepared = TPreparedCopy();
        EXPECT_EQ(Names(tmp.FsPath("dst")), before);
      }
    }
  }
}

// Time passes between the two steps: the commit judges the destination as it
// is then, and a refused commit leaves no temporary file behind.
TEST(PreparedCopy, CommitRefusesWhatChangedSinceItWasPrepared) {
  struct Row {
    const char* rule;
    bool hadCopy;
    std::function<void(TempFolder&)> meanwhile;
    int error;
  };
  const Row rows[] = {
      {"a new destination that turned up is not replaced", false,
       [](TempFolder& tmp) { tmp.Write("dst/rec.wav", "someone else's"); }, ExistsError()},
      {"a folder that turned up is not replaced", false,
       [](TempFolder& tmp) { tmp.MakeFolder("dst/rec.wav"); }, kFolderThereAtCommit},
      // Looked at by the commit itself, so that root (or Wine run as root)
      // does not replace it either.
      {"a destination made read-only is not replaced", true,
       [](TempFolder& tmp) { tmp.MakeReadOnly("dst/rec.wav"); }, AccessDeniedError()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    TempFolder tmp;
    tmp.MakeFolder("dst");
    tmp.Write("rec.wav", "new data");
    if (row.hadCopy) tmp.Write("dst/rec.wav", "someone else's");
    TPreparedCopy prepared;
    ASSERT_TRUE(PrepareCopy(tmp.Wide("rec.wav"), tmp.Wide("dst/rec.wav"), !row.hadCopy, prepared));
    row.meanwhile(tmp);

    SetLastError(0);
    EXPECT_FALSE(CommitCopy(prepared));
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_FALSE(prepared);
    EXPECT_EQ(Names(tmp.FsPath("dst")), std::set<std::string>{"rec.wav"});
    if (row.error != kFolderThereAtCommit || row.hadCopy) {
      EXPECT_EQ(tmp.Read("dst/rec.wav"), "someone else's");
    }
  }

  SetLastError(0);
  TPreparedCopy nothing;
  const TStatus status = CommitCopy(nothing);
  EXPECT_FALSE(status);
  EXPECT_EQ(GetLastError(), kNothingPrepared);
}

// The copy in two steps through opened folders, as the backup's walk makes
// it: nothing under the destination's name before the commit, nothing at all
// after a drop, and a new destination that turned up meanwhile kept.
TEST(PreparedCopy, ThroughOpenedFoldersShowsOnlyWhenCommitted) {
  TempFolder tmp;
  tmp.MakeFolder("src");
  tmp.Write("src/a.wav", "recording");
  bool made = false;
  const TFolder source(tmp.Wide("src"));
  const TFolder destination = TFolder::Force(tmp.Wide("dst"), made);
  ASSERT_TRUE(source);
  ASSERT_TRUE(destination);
  EXPECT_TRUE(made);

  TPreparedCopy prepared;
  ASSERT_TRUE(PrepareCopy(source, u"a.wav", destination, u"a.wav", true, prepared)) << GetLastError();
  TFileInfo info;
  EXPECT_FALSE(GetFileInfo(destination, u"a.wav", info));
  prepared = TPreparedCopy();
  EXPECT_EQ(Names(tmp.FsPath("dst")), std::set<std::string>{});

  ASSERT_TRUE(PrepareCopy(source, u"a.wav", destination, u"a.wav", true, prepared));
  tmp.Write("dst/a.wav", "someone else's");
  const TStatus refused = CommitCopy(prepared);
  EXPECT_FALSE(refused);
  if (!refused) {
    EXPECT_EQ(refused.Error().Code(), ExistsError());
  }
  EXPECT_EQ(tmp.Read("dst/a.wav"), "someone else's");
  EXPECT_EQ(Names(tmp.FsPath("dst")), std::set<std::string>{"a.wav"});

  ASSERT_TRUE(PrepareCopy(source, u"a.wav", destination, u"a.wav", false, prepared));
  ASSERT_TRUE(CommitCopy(prepared)) << GetLastError();
  EXPECT_EQ(tmp.Read("dst/a.wav"), "recording");
  EXPECT_EQ(Names(tmp.FsPath("dst")), std::set<std::string>{"a.wav"});
  ASSERT_TRUE(GetFileInfo(destination, u"a.wav", info));
  EXPECT_EQ(info.Size, 9);
}

}  // namespace
}  // namespace platform
