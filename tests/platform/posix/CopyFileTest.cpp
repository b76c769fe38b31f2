#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "tests/platform/TempFolder.h"

using namespace platform;

namespace {

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

timespec MtimeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

TEST(CopyFile, CopiesDataPermissionsAndTimes) {
  TempFolder tmp;
  tmp.MakeFolder("dst");
  // More than one read-write buffer, and more than two of the pieces a large
  // copy is written out in, the last one short; no two pieces alike.
  std::string data(19 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  tmp.Write("rec.wav", data);
  ASSERT_EQ(chmod(tmp.Path("rec.wav").c_str(), 04640), 0);
  tmp.SetTimes("rec.wav", {1600000000, 1}, {1710000000, 123456789});

  tmp.MakeFolder("dst-new");
  struct Row {
    const char* rule;
    std::string folder;
    bool hadCopy;
    bool failIfExists = false;
  };
  std::vector<Row> rows = {
      {"new destination", tmp.Path("dst"), false},
      {"overwrites a longer destination", tmp.Path("dst"), true},
      {"new destination, fail-if-exists set", tmp.Path("dst-new"), false, true},
  };
  // Another file system makes the kernel copy give way to read and write.
  std::optional<TempFolder> otherFileSystem;
  if (std::filesystem::is_directory("/dev/shm")) {
    otherFileSystem.emplace("/dev/shm");
    rows.push_back({"across file systems", otherFileSystem->Root(), true});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const std::string destination = row.folder + "/rec.wav";
    if (row.hadCopy) TempFolder::WriteFile(destination, std::string(data.size() + 100, 'o'));
    ASSERT_TRUE(CopyFile(tmp.Wide("rec.wav"), FromNative(destination), row.failIfExists)) << GetLastError();
    EXPECT_TRUE(TempFolder::ReadFile(destination) == data);
    EXPECT_EQ(ModeOf(destination), 0640u) << "permission bits carried, set-user bit not";
    EXPECT_EQ(Nanoseconds(MtimeOf(destination)), 1710000000123456789LL);
    EXPECT_EQ(Names(row.folder), std::set<std::string>{"rec.wav"});
  }
}

// A new copy is made with its mode where it can be: what the umask takes
// away from that must still be given back, and a read-only source still
// gets its data written.
TEST(CopyFile, CarriesEveryModeWhateverTheUmask) {
  struct Row {
    mode_t mode;
    mode_t umask;
  };
  const Row rows[] = {{0666, 077}, {0600, 022}, {0444, 022}, {0751, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::oct << "mode " << row.mode << ", umask " << row.umask);
    TempFolder tmp;
    tmp.MakeFolder("dst");
    tmp.Write("rec.wav", "audio");
    ASSERT_EQ(chmod(tmp.Path("rec.wav").c_str(), row.mode), 0);
    const mode_t before = ::umask(row.umask);
    const bool copied = static_cast<bool>(CopyFile(tmp.Wide("rec.wav"), tmp.Wide("dst/rec.wav"), true));
    ::umask(before);
    ASSERT_TRUE(copied) << GetLastError();
    EXPECT_EQ(ModeOf(tmp.Path("dst/rec.wav")), row.mode);
    EXPECT_EQ(TempFolder::ReadFile(tmp.Path("dst/rec.wav")), "audio");
  }
}

TEST(CopyFile, RefusalsLeaveEverythingAsItWas) {
  TempFolder tmp;
  tmp.Write("src.wav", "new data");
  tmp.MakeFolder("srcdir");
  ASSERT_EQ(mkfifo(tmp.Path("fifo").c_str(), 0644), 0);
  tmp.MakeFolder("dst");
  tmp.Write("dst/readonly.wav", "old copy");
  ASSERT_EQ(chmod(tmp.Path("dst/readonly.wav").c_str(), 0444), 0);
  tmp.Write("dst/existing.wav", "old copy");
  tmp.MakeFolder("dst/folder.wav");
  struct Row {
    const char* rule;
    const char* source;
    const char* destination;
    bool failIfExists;
    int error;
  };
  const Row rows[] = {
      {"read-only destination, refused even for root", "src.wav", "dst/readonly.wav", false, EACCES},
      {"destination exists, fail-if-exists set", "src.wav", "dst/existing.wav", true, EEXIST},
      {"destination is a folder, fail-if-exists set", "src.wav", "dst/folder.wav", true, EISDIR},
      {"read-only destination, fail-if-exists set", "src.wav", "dst/readonly.wav", true, EEXIST},
      {"destination is a folder", "src.wav", "dst/folder.wav", false, EISDIR},
      {"source missing", "missing.wav", "dst/existing.wav", false, ENOENT},
      {"source is a folder", "srcdir", "dst/existing.wav", false, EISDIR},
      {"source is a fifo: refused at once instead of waiting for a writer", "fifo", "dst/existing.wav", false,
       kErrorNotRegularFile},
      {"destination folder missing", "src.wav", "nodir/x.wav", false, ENOENT},
  };
  ASSERT_EQ(geteuid(), 0u) << "the read-only case must hold for root";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    SetLastError(0);
    EXPECT_FALSE(CopyFile(tmp.Wide(row.source), tmp.Wide(row.destination), row.failIfExists));
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(tmp.Read("dst/readonly.wav"), "old copy");
    EXPECT_EQ(tmp.Read("dst/existing.wav"), "old copy");
    EXPECT_EQ(Names(tmp.Path("dst")), (std::set<std::string>{"readonly.wav", "existing.wav", "folder.wav"}));
  }
}

// A copy that breaks off half way (here: the file size limit, which the
// kernel copy and write both honour, much as a full disk would) must leave
// the previous destination, or none, and nothing else; the next run copies.
TEST(CopyFile, BrokenOffCopyLeavesThePreviousDestination) {
  TempFolder tmp;
  tmp.MakeFolder("dst");
  const std::string data(1024 * 1024, 'n');
  tmp.Write("rec.wav", data);
  for (bool hadCopy : {true, false}) {
    SCOPED_TRACE(hadCopy ? "previous copy kept byte for byte" : "no file appears at the destination");
    const std::string old = "previous copy \x01\x02\xff";
    if (hadCopy) tmp.Write("dst/rec.wav", old);

    const std::u16string source = tmp.Wide("rec.wav"), destination = tmp.Wide("dst/rec.wav");
    int status = RunInChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{64 * 1024, 64 * 1024};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
      // A copy to a new destination takes the route that must not replace.
      if (CopyFile(source, destination, !hadCopy)) return 1;
      return GetLastError() == EFBIG ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    if (hadCopy) {
      EXPECT_EQ(tmp.Read("dst/rec.wav"), old);
      EXPECT_EQ(Names(tmp.Path("dst")), std::set<std::string>{"rec.wav"});
    } else {
      EXPECT_TRUE(Names(tmp.Path("dst")).empty());
    }

    ASSERT_TRUE(CopyFile(source, destination, false));
    EXPECT_TRUE(tmp.Read("dst/rec.wav") == data);
    ASSERT_TRUE(DeleteFile(destination));
  }
}

TEST(CopyFile, SourceReadErrorLeavesThePreviousDestination) {
  TempFolder tmp;
  tmp.Write("rec.wav", "previous copy");
  // A regular file whose first read fails: this process's memory at address 0.
  EXPECT_FALSE(CopyFile(u"/proc/self/mem", tmp.Wide("rec.wav"), false));
  EXPECT_EQ(GetLastError(), EIO);
  EXPECT_EQ(tmp.Read("rec.wav"), "previous copy");
  EXPECT_EQ(Names(tmp.Root()), std::set<std::string>{"rec.wav"});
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
    EXPECT_EQ(Names(tmp.Path("dst")), std::set<std::string>{"rec.wav"});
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
        EXPECT_EQ(GetLastError(), EISDIR);
      }
      EXPECT_EQ(Names(tmp.Path("dst")), expected);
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
    int other = open(tmp.Path("dst/.rec.wav.tvxpart").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);

    EXPECT_FALSE(CopyFile(tmp.Wide("rec.wav"), tmp.Wide("dst/rec.wav"), !hadCopy));
    EXPECT_EQ(GetLastError(), EBUSY);
    EXPECT_EQ(tmp.Read("dst/.rec.wav.tvxpart"), "the other copier's data");
    std::set<std::string> expected{".rec.wav.tvxpart"};
    if (hadCopy) {
      expected.insert("rec.wav");
      EXPECT_EQ(tmp.Read("dst/rec.wav"), "previous copy");
    }
    EXPECT_EQ(Names(tmp.Path("dst")), expected);
    close(other);
  }
}

TEST(CopyFile, NamesThatAreNotUtf8OrVeryLongAreCopied) {
  TempFolder tmp;
  tmp.MakeFolder("dst");
  const std::string names[] = {"caf\xE9_\xFF.wav", std::string(250, 'L') + ".wav"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    tmp.Write(name, "bytes of " + name);
    ASSERT_TRUE(CopyFile(tmp.Wide(name), tmp.Wide("dst/" + name), false)) << GetLastError();
    EXPECT_EQ(tmp.Read("dst/" + name), "bytes of " + name);
  }
  EXPECT_EQ(Names(tmp.Path("dst")), (std::set<std::string>{names[0], names[1]}));
}

}  // namespace

namespace {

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
  tmp.SetTimes("growing.wav", {time(nullptr) + 3600, 0}, {time(nullptr) + 3600, 0});

  ASSERT_TRUE(CopyFile(tmp.Wide("done.wav"), tmp.Wide("dst/done.wav"), true));
  ASSERT_TRUE(CopyFile(tmp.Wide("growing.wav"), tmp.Wide("dst/growing.wav"), true));

  EXPECT_EQ(Nanoseconds(MtimeOf(tmp.Path("dst/done.wav"))), Nanoseconds({1700000001, 500}));
  const timespec source = MtimeOf(tmp.Path("growing.wav"));
  timespec stepEarlier = source;
  stepEarlier.tv_sec -= 2;
  EXPECT_EQ(Nanoseconds(MtimeOf(tmp.Path("dst/growing.wav"))), Nanoseconds(stepEarlier));
}

}  // namespace

namespace {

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
    const std::set<std::string> before = Names(tmp.Path("dst"));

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
        EXPECT_EQ(Names(tmp.Path("dst")), std::set<std::string>{"rec.wav"});
      } else {
        prepared = TPreparedCopy();
        EXPECT_EQ(Names(tmp.Path("dst")), before);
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
       [](TempFolder& tmp) { tmp.Write("dst/rec.wav", "someone else's"); }, EEXIST},
      {"a folder that turned up is not replaced", false,
       [](TempFolder& tmp) { tmp.MakeFolder("dst/rec.wav"); }, EISDIR},
      {"a destination made read-only is not replaced", true,
       [](TempFolder& tmp) { ASSERT_EQ(chmod(tmp.Path("dst/rec.wav").c_str(), 0444), 0); }, EACCES},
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
    EXPECT_EQ(Names(tmp.Path("dst")), std::set<std::string>{"rec.wav"});
    if (row.error != EISDIR) {
      EXPECT_EQ(tmp.Read("dst/rec.wav"), "someone else's");
    }
  }

  SetLastError(0);
  TPreparedCopy nothing;
  EXPECT_FALSE(CommitCopy(nothing));
  EXPECT_EQ(GetLastError(), EINVAL);
}

}  // namespace
