// Folder search: what each mask admits, an exact path's size, time and
// attributes, and the last error when nothing is found. Hidden means a
// leading "." on POSIX and the attribute on Windows; only POSIX has the
// fifos, links and names that are not UTF-8 of its own section.

#include "platform/FileSearch.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "tests/platform/TempFolder.h"

using namespace platform;
using platform::testing_support::NotAFolderError;

namespace {

using Listing = std::map<std::string, int>;  // name -> attributes

// Runs one search to its end and returns each name with its attributes. A FindFirst that fails
// gives an empty listing, so a caller comparing whole maps also notices a search that never
// started.
Listing List(const std::u16string& pattern, int mask) {
  Listing found;
  TFileSearch search;
  for (bool more = search.FindFirst(pattern, mask); more; more = search.FindNext()) {
    // A map drops a repeated key silently; the second value emplace returns is what exposes an
    // entry reported twice.
    EXPECT_TRUE(found.emplace(ToNative(search.Rec().Name), search.Rec().Attr).second) << "listed twice";
  }
  return found;
}

// One entry of every kind the walks meet on the system.
void MakeMixedFolder(const TempFolder& tmp) {
  tmp.Write("a.wav", "audio");
  tmp.Write(".hidden", "");
  // The leading dot hides the entry on POSIX, MakeHidden sets what Windows goes by, so one
  // expected table serves both systems.
  tmp.MakeHidden(".hidden");
  tmp.MakeFolder("sub");
  tmp.MakeFolder(".hdir");
  tmp.MakeHidden(".hdir");
#ifndef _WIN32
  // ASSERT_EQ needs a function returning void, and on failure it leaves this helper only, not the
  // test that called it.
  ASSERT_EQ(mkfifo(tmp.Path("pipe").c_str(), 0644), 0);
  // A relative link target is resolved from the link's own folder, so "sub" is the folder made
  // above whatever the working folder is.
  ASSERT_EQ(symlink("sub", tmp.Path("linkdir").c_str()), 0);
  ASSERT_EQ(symlink("a.wav", tmp.Path("linkfile").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", tmp.Path("dangling").c_str()), 0);
#endif
}

TEST(FileSearch, ListingReturnsWhatTheMaskAdmits) {
  TempFolder tmp;
  MakeMixedFolder(tmp);
  const int dir = faDirectory, file = faArchive, hidden = faHidden;
  struct Row {
    const char* rule;
    int mask;
    Listing expected;
  };
  // Not const, because the POSIX section below adds its own entries to these rows.
  Row rows[] = {
      {"no bits: plain files only", 0, {{"a.wav", file}}},
      {"folders: dot entries too, no hidden entry",
       faDirectory,
       {{".", dir}, {"..", dir}, {"sub", dir}, {"a.wav", file}}},
      {"hidden: hidden files, no folders", faHidden, {{"a.wav", file}, {".hidden", file | hidden}}},
      {"any file",
       faAnyFile,
       {{".", dir},
        {"..", dir},
        {"sub", dir},
        {".hdir", dir | hidden},
        {"a.wav", file},
        {".hidden", file | hidden}}},
  };
#ifndef _WIN32
  // Links to files are files, links to folders folders; a fifo and a
  // dangling link are system entries.
  const int sys = faSysFile;
  // A link to a file shows up under every mask here, a link to a folder only where the mask has
  // the folder bit: the second and the last row.
  for (Row& row : rows) {
    row.expected["linkfile"] = file;
    if (row.mask & faDirectory) row.expected["linkdir"] = dir;
  }
  // Index 3 is the "any file" row, the only one whose mask admits system entries. Rows added or
  // moved above it shift this index.
  rows[3].expected["pipe"] = sys;
  rows[3].expected["dangling"] = sys;
#endif
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    // Whole maps are compared, so an entry too many fails just as a missing one or a wrong
    // attribute does.
    EXPECT_EQ(List(tmp.Wide("*"), row.mask), row.expected);
  }
}

#ifdef _WIN32
// Windows gives what its directory holds with every entry of a listing.
TEST(FileSearch, WindowsListingGivesSizesTimesAndReadOnly) {
  TempFolder tmp;
  tmp.Write("a.wav", "12345");
  tmp.SetTimes("a.wav", {1'700'000'000, 0}, {1'700'000'000, 0});
  tmp.Write("ro.wav", "");
  tmp.MakeReadOnly("ro.wav");
  TFileSearch search;
  Listing found;
  for (bool more = search.FindFirst(tmp.Wide("*"), 0); more; more = search.FindNext()) {
    found[ToNative(search.Rec().Name)] = search.Rec().Attr;
    if (search.Rec().Name == u"a.wav") {
      EXPECT_EQ(search.Rec().Size, 5);
      EXPECT_EQ(Nanoseconds(search.Rec().LastWriteTime), 1'700'000'000'000'000'000LL);
    }
  }
  // The mask was 0, yet ro.wav is listed: read-only needs no bit of its own to be admitted.
  EXPECT_EQ(found, (Listing{{"a.wav", faArchive}, {"ro.wav", faArchive | faReadOnly}}));
}
#endif

TEST(FileSearch, TrailingStarAfterAPrefixListsMatchingNames) {
  TempFolder tmp;
  tmp.Write("100000.wav", "");
  tmp.Write("100500.wav", "");
  tmp.Write("110000.wav", "");
  // "100*" takes 100000 and 100500; 110000 already differs at its second character.
  EXPECT_EQ(List(tmp.Wide("100*"), faAnyFile),
            (Listing{{"100000.wav", faArchive}, {"100500.wav", faArchive}}));
}

TEST(FileSearch, ExactPathGivesSizeTimeAndAttributes) {
  TempFolder tmp;
  tmp.Write("rec.wav", std::string(12345, 'x'));
  // Set after the write, which would otherwise move the time. The second value is the last-write
  // time, and it differs from the first so that a mix-up shows: 1710000000 s and 123456700 ns make
  // 1710000000123456700 below.
  tmp.SetTimes("rec.wav", {1700000000, 500}, {1710000000, 123456700});  // Windows keeps 100 ns
  tmp.Write(".ro.wav", "abc");
  tmp.MakeReadOnly(".ro.wav");
  tmp.MakeHidden(".ro.wav");
  tmp.MakeFolder("day");

  TFileSearch search;
  ASSERT_TRUE(search.FindFirst(tmp.Wide("rec.wav"), faAnyFile));
  EXPECT_EQ(search.Rec().Name, u"rec.wav");
  EXPECT_EQ(search.Rec().Attr, faArchive);
  EXPECT_EQ(search.Rec().Size, 12345);
  EXPECT_EQ(Nanoseconds(search.Rec().LastWriteTime), 1710000000123456700LL);

  // The same object starts a new search without a Close in between, and its record must describe
  // the new entry.
  ASSERT_TRUE(search.FindFirst(tmp.Wide(".ro.wav"), faAnyFile));
  EXPECT_EQ(search.Rec().Attr, faArchive | faHidden | faReadOnly);
  EXPECT_EQ(search.Rec().Size, 3);

  ASSERT_TRUE(search.FindFirst(tmp.Wide("day"), faDirectory));
  EXPECT_EQ(search.Rec().Name, u"day");
  EXPECT_EQ(search.Rec().Attr, faDirectory);

  if (!PathsAreCaseSensitive()) {
    // Only the size is compared, which leaves open whether the name comes back as asked for or as
    // stored.
    ASSERT_TRUE(search.FindFirst(tmp.Wide("REC.WAV"), 0));
    EXPECT_EQ(search.Rec().Size, 12345);
  }
}

TEST(FileSearch, NothingFoundSetsTheLastError) {
  TempFolder tmp;
  // With this hidden file and the folder "day" as the only entries, "*" under mask 0 has something
  // to read but nothing to admit, and that must count as not found.
  tmp.Write(".only-hidden", "");
  tmp.MakeHidden(".only-hidden");
  tmp.MakeFolder("day");
  struct Row {
    const char* rule;
    std::string pattern;
    int mask;
    int notAFolder;  // the error, when it is not one of the not-found codes
  };
  const Row rows[] = {
      {"missing folder", "missing/*", faAnyFile, 0},
      {"a file is not a folder to list", ".only-hidden/*", faAnyFile, NotAFolderError()},
      {"listing with nothing the mask admits", "*", 0, 0},
      {"missing exact path", "missing.wav", faAnyFile, 0},
      {"exact path of a hidden file, hidden not asked for", ".only-hidden", faArchive, 0},
      {"exact path of a folder, folders not asked for", "day", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    TFileSearch search;
    // Cleared for each row, so that a code left by the row before cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(search.FindFirst(tmp.Wide(row.pattern), row.mask));
    if (row.notAFolder != 0) {
#ifdef _WIN32
      // The system's own code: ERROR_DIRECTORY on Windows, ERROR_INVALID_NAME under Wine.
      EXPECT_NE(GetLastError(), 0);
#else
      EXPECT_EQ(GetLastError(), row.notAFolder);
#endif
    } else {
      EXPECT_TRUE(IsNotFoundError(GetLastError())) << GetLastError();
    }
    // A search that failed to start has nothing to go on with.
    EXPECT_FALSE(search.FindNext());
  }
}

TEST(FileSearch, ListingEndsAndCanStartAgain) {
  TempFolder tmp;
  tmp.Write("a.wav", "");
  TFileSearch search;
  ASSERT_TRUE(search.FindFirst(tmp.Wide("*"), 0));
  EXPECT_EQ(search.Rec().Name, u"a.wav");
  // The only file was already returned, so this call reaches the end and sets the error checked
  // next; another call before that check could replace it.
  EXPECT_FALSE(search.FindNext());
#ifdef _WIN32
  EXPECT_EQ(GetLastError(), 18) << "ERROR_NO_MORE_FILES";
#else
  EXPECT_EQ(GetLastError(), ENOENT);
#endif
  EXPECT_FALSE(search.FindNext());

  // A listing that ran out does not use up the object: FindFirst begins again from the first
  // entry.
  ASSERT_TRUE(search.FindFirst(tmp.Wide("*"), 0));
  EXPECT_EQ(search.Rec().Name, u"a.wav");
  search.Close();
  EXPECT_FALSE(search.FindNext());
}

TEST(FileSearch, NamesBeyondAsciiSurviveTheRoundTrip) {
  TempFolder tmp;
  std::vector<std::string> names = {"Kan\xC3\xA4le-caf\xC3\xA9.wav"};  // UTF-8
#ifndef _WIN32
  names.push_back("caf\xE9_\xFF.wav");  // Latin-1 bytes, invalid as UTF-8, which POSIX names may be
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    tmp.Write(name, "data");
    // Cutting off the folder's wide prefix leaves the name alone, in the wide form the search is
    // expected to report.
    const std::u16string wide = tmp.Wide(name).substr(tmp.Wide("").size());
    // The listing's key went from native to wide and back, so bytes that are not valid UTF-8 must
    // survive both conversions.
    EXPECT_EQ(List(tmp.Wide("*"), 0), (Listing{{ToNative(wide), faArchive}}));
    TFileSearch search;
    ASSERT_TRUE(search.FindFirst(tmp.Wide(name), faAnyFile));
    EXPECT_EQ(search.Rec().Name, wide);
    EXPECT_EQ(search.Rec().Size, 4);
    // Removing the file keeps the next name's listing down to one entry, and shows that the wide
    // path still leads to the file.
    ASSERT_TRUE(DeleteFile(tmp.Wide(name)));
  }
}

}  // namespace
