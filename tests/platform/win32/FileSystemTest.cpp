// The file facilities on Windows, on real folders: the copy's visible
// behaviour (that of CopyFileW, made fail-safe), paths beyond MAX_PATH, the
// listing's attributes, folder times with the creation time, and the log
// file shared with readers.

#include "platform/win32/WindowsApi.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/AppendFile.h"
#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/FolderTimes.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/win32/Win32Path.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

// Goes through the extended form of the path, so it also works beyond MAX_PATH. A failed call
// gives INVALID_FILE_ATTRIBUTES, which matches no expected value.
DWORD AttributesOf(const std::u16string& path) {
  return ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(win32::ExtendedPath(path).c_str()));
}

// Sets the last write time alone; the two null arguments leave creation and access times as they
// are. Backup semantics let the same call open a folder. A failed ASSERT here leaves only this
// helper, and the calling test goes on with the failure recorded.
void SetLastWrite(const std::u16string& path, const TFileTime& time) {
  HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_WRITE_ATTRIBUTES, 0,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const FILETIME value = win32::ToFileTime(time);
  EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &value));
  ::CloseHandle(file);
}

TEST(Win32CopyFile, BehavesAsCopyFileW) {
  TempFolder tmp;
  tmp.Write("a.wav", "recording");
  // 123'456'700 ns is 1'234'567 whole units of 100 ns, so nothing is rounded off and the times can
  // be compared for equality.
  const TFileTime written{1'600'000'000, 123'456'700};  // FILETIME keeps 100 ns
  SetLastWrite(tmp.Wide("a.wav"), written);
  ASSERT_TRUE(
      ::SetFileAttributesW(tmp.FsPath("a.wav").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

  ASSERT_TRUE(CopyFile(tmp.Wide("a.wav"), tmp.Wide("b.wav"), true));
  EXPECT_EQ(tmp.Read("b.wav"), "recording");
  // Compared whole: the hidden attribute must come across with the data, and nothing may be added
  // on the way, such as a mark left from a temporary file.
  EXPECT_EQ(AttributesOf(tmp.Wide("b.wav")),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  TFileInfo info;
  ASSERT_TRUE(GetFileInfo(tmp.Wide("b.wav"), info));
  EXPECT_EQ(info.Size, 9);
  EXPECT_EQ(Nanoseconds(info.LastWriteTime), Nanoseconds(written));

  // Fail if exists: the existing copy stays as it is.
  tmp.Write("c.wav", "older");
  // The last argument is "fail if exists". With true the older c.wav must survive byte for byte;
  // the same call with false, three lines on, replaces it.
  EXPECT_FALSE(CopyFile(tmp.Wide("a.wav"), tmp.Wide("c.wav"), true));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(tmp.Read("c.wav"), "older");
  ASSERT_TRUE(CopyFile(tmp.Wide("a.wav"), tmp.Wide("c.wav"), false));
  EXPECT_EQ(tmp.Read("c.wav"), "recording");

  // Missing source, folder as source or destination.
  tmp.Write("d.wav", "");
  // d.wav exists and overwriting is allowed, so the source alone can be the reason for these two
  // failures.
  EXPECT_FALSE(CopyFile(tmp.Wide("missing.wav"), tmp.Wide("d.wav"), false));
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
  // The empty name stands for the temporary folder itself, which makes this the case of a folder
  // as source. Both folder cases report access denied rather than not found.
  EXPECT_FALSE(CopyFile(tmp.Wide(""), tmp.Wide("d.wav"), false));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(ForceDirectories(tmp.Wide("folder")));
  EXPECT_FALSE(CopyFile(tmp.Wide("a.wav"), tmp.Wide("folder"), false));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // No temporary file is left behind.
  TFileSearch search;
  // Looks for leftovers twice: every name in the folder is put to IsCopyTemporaryName, then the
  // suffix is searched for directly, so a predicate that fails to recognise a name cannot hide a
  // leftover. faAnyFile lets hidden files show too. The failed copies above are covered as well as
  // the successful ones.
  int names = 0;
  for (bool found = search.FindFirst(tmp.Wide("*"), faAnyFile); found; found = search.FindNext())
    EXPECT_FALSE(IsCopyTemporaryName(search.Rec().Name)) << ToNative(search.Rec().Name);
  for (bool found = search.FindFirst(tmp.Wide("*.tvxpart"), faAnyFile); found; found = search.FindNext())
    ++names;
  EXPECT_EQ(names, 0);
}

// Windows refuses to replace a read-only file. Wine run as root lets its
// rename replace one (the host's root may), so the copy checks the attribute
// itself rather than leave the answer to the rename.
TEST(Win32CopyFile, ReadOnlyDestinationIsAccessDenied) {
  TempFolder tmp;
  tmp.Write("new.wav", "new");
  tmp.Write("old.wav", "old");
  ASSERT_TRUE(::SetFileAttributesW(tmp.FsPath("old.wav").c_str(), FILE_ATTRIBUTE_READONLY));
  // Overwriting is allowed here, so the read-only attribute is all that stands in the way.
  EXPECT_FALSE(CopyFile(tmp.Wide("new.wav"), tmp.Wide("old.wav"), false));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(tmp.Read("old.wav"), "old");
  ::SetFileAttributesW(tmp.FsPath("old.wav").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The copy in two steps, through a folder as the backup's walk makes it:
// nothing under the destination's name before the commit, nothing at all
// after a drop, and a new destination that turned up meanwhile kept.
TEST(Win32CopyFile, PreparedCopyShowsOnlyWhenCommitted) {
  TempFolder tmp;
  ASSERT_TRUE(ForceDirectories(tmp.Wide("src")));
  tmp.Write("src/a.wav", "recording");
  bool made = false;
  // Both folders are opened once and the copy is then given names relative to them. Force creates
  // the destination, which did not exist, and says so through made.
  const TFolder source(tmp.Wide("src"));
  const TFolder destination = TFolder::Force(tmp.Wide("dst"), made);
  ASSERT_TRUE(source);
  ASSERT_TRUE(destination);
  EXPECT_TRUE(made);
  // Lists the destination afresh at each call, without the dot entries. Temporary files would
  // appear in it, so it shows leftovers as well as finished copies.
  auto names = [&] {
    std::set<std::string> found;
    TFileSearch search;
    for (bool more = search.FindFirst(tmp.Wide("dst/*"), faAnyFile); more; more = search.FindNext())
      if (search.Rec().Name != u"." && search.Rec().Name != u"..") found.insert(ToNative(search.Rec().Name));
    return found;
  };

  TPreparedCopy prepared;
  ASSERT_TRUE(PrepareCopy(source, u"a.wav", destination, u"a.wav", true, prepared)) << GetLastError();
  TFileInfo info;
  EXPECT_FALSE(GetFileInfo(destination, u"a.wav", info));
  // Assigning an empty object drops the uncommitted copy held before, and its temporary file must
  // go with it.
  prepared = TPreparedCopy();
  EXPECT_EQ(names(), std::set<std::string>{});

  ASSERT_TRUE(PrepareCopy(source, u"a.wav", destination, u"a.wav", true, prepared));
  // The name was free when the copy was prepared and is taken before the commit. The "fail if
  // exists" given to PrepareCopy must therefore hold again at the commit, or this file would be
  // lost.
  tmp.Write("dst/a.wav", "someone else's");
  EXPECT_FALSE(CommitCopy(prepared));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(tmp.Read("dst/a.wav"), "someone else's");
  // Only the other file remains: a refused commit also clears away its temporary file.
  EXPECT_EQ(names(), std::set<std::string>{"a.wav"});

  // Prepared with false, the commit may replace the file that blocked the previous one.
  ASSERT_TRUE(PrepareCopy(source, u"a.wav", destination, u"a.wav", false, prepared));
  ASSERT_TRUE(CommitCopy(prepared)) << GetLastError();
  EXPECT_EQ(tmp.Read("dst/a.wav"), "recording");
  EXPECT_EQ(names(), std::set<std::string>{"a.wav"});
  ASSERT_TRUE(GetFileInfo(destination, u"a.wav", info));
  EXPECT_EQ(info.Size, 9);
}

TEST(Win32FileSystem, PathsBeyondMaxPath) {
  TempFolder tmp;
  std::u16string deep;
  // Each level adds 39 characters (6 + 1 + 1 + 30 + 1), so eight levels make 312. That is past
  // MAX_PATH, which is 260, even before the temporary folder's own path is put in front, while
  // each single name stays well within what a file system accepts.
  for (int level = 0; level < 8; ++level)
    deep += u"Kanal-" + IntToStr(level) + u"-" + std::u16string(30, u'x') + u"\\";
  const std::u16string folder = tmp.Wide(platform::ToNative(deep));
  ASSERT_GT(folder.size(), 300u);
  ASSERT_TRUE(ForceDirectories(folder)) << GetLastError();
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_TRUE(ForceDirectories(folder)) << "an existing folder is success";

  tmp.Write("src.wav", "data");
  // Relies on the backslash that ends the last level; without it the name would run into the
  // folder's.
  const std::u16string file = folder + u"093000.wav";
  ASSERT_TRUE(CopyFile(tmp.Wide("src.wav"), file, true)) << GetLastError();
  EXPECT_TRUE(FileExists(file));
  TFileInfo info;
  ASSERT_TRUE(GetFileInfo(file, info));
  EXPECT_EQ(info.Size, 4);

  TFileSearch search;
  // Taking faDirectory out of the mask also takes out "." and "..", so the one file comes first
  // and the search ends after it. The log is created only afterwards and does not disturb this.
  ASSERT_TRUE(search.FindFirst(folder + u"*", faAnyFile & ~faDirectory));
  EXPECT_EQ(search.Rec().Name, u"093000.wav");
  EXPECT_FALSE(search.FindNext());

  TAppendFile log(folder + u"run.log");
  ASSERT_TRUE(log);
  EXPECT_TRUE(log.Write("line\r\n"));
  log.Close();
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(FileExists(file));
}

TEST(Win32FileSystem, ExistenceAndNamesWithoutLetterCase) {
  TempFolder tmp;
  ASSERT_TRUE(ForceDirectories(tmp.Wide("Chan1/20241230")));
  tmp.Write("Chan1/20241230/093000.WAV", "x");
  EXPECT_TRUE(DirectoryExists(tmp.Wide("CHAN1/20241230")));
  EXPECT_TRUE(FileExists(tmp.Wide("chan1/20241230/093000.wav")));
  // A folder is not a file, and the reverse holds two checks below. In both cases the name exists,
  // yet the error reported is "not found", so callers need no separate case for the wrong kind.
  EXPECT_FALSE(FileExists(tmp.Wide("Chan1")));
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
  EXPECT_FALSE(DirectoryExists(tmp.Wide("Chan1/20241230/093000.wav")));
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
  // A file stands in the middle of the path, so no folder can be made beneath it.
  EXPECT_FALSE(ForceDirectories(tmp.Wide("Chan1/20241230/093000.wav/sub")));
}

TEST(Win32FileSearch, ListingGivesAttributesSizesAndTimes) {
  TempFolder tmp;
  ASSERT_TRUE(ForceDirectories(tmp.Wide("20241230")));
  tmp.Write("a.wav", "12345");
  tmp.Write("hidden.xml", "");
  ASSERT_TRUE(::SetFileAttributesW(tmp.FsPath("hidden.xml").c_str(), FILE_ATTRIBUTE_HIDDEN));
  tmp.Write("ro.wav", "");
  ASSERT_TRUE(::SetFileAttributesW(tmp.FsPath("ro.wav").c_str(), FILE_ATTRIBUTE_READONLY));
  const TFileTime written{1'700'000'000, 0};
  // Done last for this file, since writing its content would set the time anew.
  SetLastWrite(tmp.Wide("a.wav"), written);

  struct Row {
    const char* rule;
    int mask;
    std::u16string expected;  // the names found, sorted, separated by " "
  };
  // The masks only add to the plain files: hidden.xml needs faHidden, folders and the dot entries
  // need faDirectory. ro.wav is in every row, as being read-only never keeps a file out.
  const Row rows[] = {
      {"files only: no hidden, no folders", 0, u"a.wav ro.wav"},
      {"hidden asked for", faHidden, u"a.wav hidden.xml ro.wav"},
      {"folders asked for, dots included", faDirectory, u". .. 20241230 a.wav ro.wav"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    std::set<std::u16string> names;
    TFileSearch search;
    for (bool found = search.FindFirst(tmp.Wide("*"), row.mask); found; found = search.FindNext()) {
      names.insert(search.Rec().Name);
      if (search.Rec().Name == u"a.wav") {
        EXPECT_EQ(search.Rec().Size, 5);
        EXPECT_EQ(Nanoseconds(search.Rec().LastWriteTime), Nanoseconds(written));
        // A newly written file carries the archive attribute, and here nothing else may be set.
        EXPECT_EQ(search.Rec().Attr, faArchive);
      }
      if (search.Rec().Name == u"ro.wav") {
        EXPECT_EQ(search.Rec().Attr & faReadOnly, faReadOnly);
      }
      if (search.Rec().Name == u"20241230") {
        EXPECT_EQ(search.Rec().Attr & faDirectory, faDirectory);
      }
    }
    std::u16string joined;
    // The set has already sorted the names, so ". .. 20241230 a.wav ro.wav" comes out the same
    // whatever order the system lists them in.
    for (const std::u16string& name : names) joined += (joined.empty() ? u"" : u" ") + name;
    EXPECT_EQ(ToNative(joined), ToNative(row.expected));
  }

  TFileSearch exact;
  ASSERT_TRUE(exact.FindFirst(tmp.Wide("A.WAV"), 0));
  EXPECT_EQ(exact.Rec().Size, 5);
  // The file exists and is named exactly, but a mask of 0 still leaves it out. The search for a
  // missing folder uses faAnyFile, so there the mask cannot be the cause.
  EXPECT_FALSE(exact.FindFirst(tmp.Wide("hidden.xml"), 0));
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
  EXPECT_FALSE(exact.FindFirst(tmp.Wide("missing/*"), faAnyFile));
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
}

TEST(Win32FolderTimes, AllThreeTimesCarryOverCreationIncluded) {
  TempFolder tmp;
  ASSERT_TRUE(ForceDirectories(tmp.Wide("src")));
  ASSERT_TRUE(ForceDirectories(tmp.Wide("dst")));
  // Three different instants, so times put in each other's place would show. The fractions are
  // multiples of 100 ns, which FILETIME can hold without loss.
  const TFolderTimes wanted{{1'500'000'000, 100}, {1'700'000'000, 111'111'100}, {1'710'000'000, 987'654'300}};
  {
    // The block closes this handle before another one reads the times back, so the values come
    // from the folder and not from anything the writing object may have kept.
    TFolderHandle source(tmp.Wide("src"), TFolderHandle::Access::WriteTimes);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source.SetTimes(wanted));
  }
  TFolderTimes read;
  {
    TFolderHandle source(tmp.Wide("src"), TFolderHandle::Access::ReadTimes);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source.GetTimes(read));
  }
  // Wine keeps files on a Linux file system, where a creation time cannot be
  // set: it accepts one and reports another.
  const bool keepsCreation = !testing_support::UnderWine();
  if (keepsCreation) {
    EXPECT_EQ(Nanoseconds(read.Creation), Nanoseconds(wanted.Creation));
  }
  EXPECT_EQ(Nanoseconds(read.LastAccess), Nanoseconds(wanted.LastAccess));
  EXPECT_EQ(Nanoseconds(read.LastWrite), Nanoseconds(wanted.LastWrite));

  TFolderHandle destination(tmp.Wide("dst"), TFolderHandle::Access::WriteTimes);
  ASSERT_TRUE(destination);
  // Passes on what was read from the source, not the wanted values, as a real copy of a folder's
  // times would. Both directions of the conversion are thus tested together.
  ASSERT_TRUE(destination.SetTimes(read));
  // Closed first so that the check below opens the folder on its own.
  destination.Close();
  TFolderHandle check(tmp.Wide("dst"), TFolderHandle::Access::ReadTimes);
  TFolderTimes written;
  ASSERT_TRUE(check.GetTimes(written));
  if (keepsCreation) {
    EXPECT_EQ(Nanoseconds(written.Creation), Nanoseconds(wanted.Creation))
        << "Windows sets the creation time";
  }
  EXPECT_EQ(Nanoseconds(written.LastWrite), Nanoseconds(wanted.LastWrite));

  tmp.Write("file", "");
  TFolderHandle file(tmp.Wide("file"), TFolderHandle::Access::ReadTimes);
  // A file is refused even though it exists, and with an error of its own, which tells it apart
  // from the missing folder below.
  EXPECT_FALSE(file);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  TFolderHandle missing(tmp.Wide("missing"), TFolderHandle::Access::ReadTimes);
  EXPECT_FALSE(missing);
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
}

// A folder someone put at the temporary name: an empty one is cleared, one
// with anything in it is left and the next name taken.
TEST(Win32CopyFile, AFolderAtTheTemporaryNameDoesNotBlockTheCopy) {
  TempFolder tmp;
  tmp.Write("a.wav", "recording");
  // The temporary name is a dot, the destination's name and ".tvxpart". The first folder stays
  // empty; the second gets a file, which must not be deleted to make room.
  ASSERT_TRUE(ForceDirectories(tmp.Wide("dst/.a.wav.tvxpart")));
  ASSERT_TRUE(ForceDirectories(tmp.Wide("dst/.b.wav.tvxpart")));
  tmp.Write("dst/.b.wav.tvxpart/kept", "someone's");

  ASSERT_TRUE(CopyFile(tmp.Wide("a.wav"), tmp.Wide("dst/a.wav"), true)) << GetLastError();
  ASSERT_TRUE(CopyFile(tmp.Wide("a.wav"), tmp.Wide("dst/b.wav"), false)) << GetLastError();

  EXPECT_EQ(tmp.Read("dst/a.wav"), "recording");
  EXPECT_EQ(tmp.Read("dst/b.wav"), "recording");
  // The empty folder was removed and its name used for the temporary file, which the finished copy
  // then renamed away.
  EXPECT_FALSE(DirectoryExists(tmp.Wide("dst/.a.wav.tvxpart")));
  EXPECT_EQ(tmp.Read("dst/.b.wav.tvxpart/kept"), "someone's");
  // With the first name occupied, the copy for b.wav takes the one with "~1", and that too must be
  // gone once the copy is done.
  EXPECT_FALSE(FileExists(tmp.Wide("dst/.b.wav~1.tvxpart")));
}

// The log is appended to while others read it, as a person watching a run does.
TEST(Win32AppendFile, AppendsWhileOthersRead) {
  TempFolder tmp;
  {
    TAppendFile log(tmp.Wide("run.log"));
    ASSERT_TRUE(log);
    EXPECT_TRUE(log.Write("first\r\n"));
  }
  TAppendFile log(tmp.Wide("run.log"));
  // The file now exists with one line in it; opening it again must keep that line and write after
  // it.
  ASSERT_TRUE(log);
  EXPECT_TRUE(log.Write("second\r\n"));
  // The reader has to share writing, because the log is already open for that; the open succeeds
  // only if the log in turn shares reading.
  HANDLE reader = ::CreateFileW(tmp.FsPath("run.log").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE) << ::GetLastError();
  ::CloseHandle(reader);
  EXPECT_TRUE(log.Write("third\r\n"));
  log.Close();
  EXPECT_EQ(tmp.Read("run.log"), "first\r\nsecond\r\nthird\r\n");

  // The run holds the log to its end; it may still be moved meanwhile, and
  // is then written where it went.
  TAppendFile held(tmp.Wide("held.log"));
  ASSERT_TRUE(held);
  // Windows lets an open file be renamed only if its handle shares deletion, so this shows how the
  // log was opened. Later writes go through the handle and follow the file to its new name.
  ASSERT_TRUE(::MoveFileW(tmp.FsPath("held.log").c_str(), tmp.FsPath("held-moved.log").c_str()))
      << ::GetLastError();
  EXPECT_TRUE(held.Write("after the move\r\n"));
  held.Close();
  EXPECT_EQ(tmp.Read("held-moved.log"), "after the move\r\n");

  // Opening a log does not create the folders above it.
  TAppendFile nowhere(tmp.Wide("missing/run.log"));
  EXPECT_FALSE(nowhere);
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
}

}  // namespace
}  // namespace platform
