/*
 * Runs TFileSearch against real entries in a fresh temporary folder and checks which names,
 * attributes, sizes and times come back. A search starts with FindFirst, which takes a pattern and
 * an attribute mask; the current entry is then read through Rec, and FindNext moves on until it
 * returns false. Patterns ending in a star go through the List helper, which gathers a whole walk
 * into a map, while exact paths are checked on the search object itself. Failures are told apart
 * by the last error.
 */
#include "platform/FileSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include <gtest/gtest.h>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "tests/platform/TempFolder.h"

using namespace platform;

namespace {

using Listing = std::map<std::string, int>;  // native name -> attributes

Listing List(const std::u16string& pattern, int mask) {
  Listing found;
  TFileSearch search;
  // FindFirst already stands on the first match, so the body reads Rec before FindNext is called.
  // The map would silently merge a repeated name, hence the check on what emplace returns.
  for (bool more = search.FindFirst(pattern, mask); more; more = search.FindNext()) {
    EXPECT_TRUE(found.emplace(ToNative(search.Rec().Name), search.Rec().Attr).second) << "listed twice";
  }
  return found;
}

// One entry of every kind the walks meet.
void MakeMixedFolder(const TempFolder& tmp) {
  tmp.Write("a.wav", "audio");
  tmp.Write(".hidden", "");
  tmp.MakeFolder("sub");
  tmp.MakeFolder(".hdir");
  ASSERT_EQ(mkfifo(tmp.Path("pipe").c_str(), 0644), 0);
  // Link targets are relative to the folder holding the link, so "sub" resolves inside the
  // temporary folder whatever the working directory is.
  ASSERT_EQ(symlink("sub", tmp.Path("linkdir").c_str()), 0);
  ASSERT_EQ(symlink("a.wav", tmp.Path("linkfile").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", tmp.Path("dangling").c_str()), 0);
}

TEST(FileSearch, ListingReturnsWhatTheMaskAdmits) {
  TempFolder tmp;
  MakeMixedFolder(tmp);
  const int dir = faDirectory, file = faArchive, hidden = faHidden, sys = faSysFile;
  struct Row {
    const char* rule;
    int mask;
    Listing expected;
  };
  // Plain files come back even with mask 0; the bits admit further kinds. An entry needs all its
  // special bits admitted: .hdir is both folder and hidden, so faDirectory alone leaves it out.
  const Row rows[] = {
      {"no bits: plain files only, links to files included", 0, {{"a.wav", file}, {"linkfile", file}}},
      {"folders: dot entries and links to folders too, no hidden or system entry",
       faDirectory,
       {{".", dir}, {"..", dir}, {"sub", dir}, {"linkdir", dir}, {"a.wav", file}, {"linkfile", file}}},
      {"any file: fifo and dangling link are system, dot names hidden",
       faAnyFile,
       {{".", dir},
        {"..", dir},
        {"sub", dir},
        {"linkdir", dir},
        {".hdir", dir | hidden},
        {"a.wav", file},
        {"linkfile", file},
        {".hidden", file | hidden},
        {"pipe", sys},
        {"dangling", sys}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(List(tmp.Wide("*"), row.mask), row.expected);
  }
}

TEST(FileSearch, TrailingStarAfterAPrefixListsMatchingNames) {
  TempFolder tmp;
  tmp.Write("100000.wav", "");
  tmp.Write("100500.wav", "");
  tmp.Write("110000.wav", "");
  EXPECT_EQ(List(tmp.Wide("100*"), faAnyFile),
            (Listing{{"100000.wav", faArchive}, {"100500.wav", faArchive}}));
}

TEST(FileSearch, ExactPathGivesSizeTimeAndAttributes) {
  TempFolder tmp;
  tmp.Write("rec.wav", std::string(12345, 'x'));
  // The two times differ so that a mix-up shows: the expected value is the second one, 1710000000
  // s * 10^9 + 123456789 ns.
  tmp.SetTimes("rec.wav", {1700000000, 5}, {1710000000, 123456789});
  tmp.Write(".ro.wav", "abc");
  ASSERT_EQ(chmod(tmp.Path(".ro.wav").c_str(), 0444), 0);
  tmp.MakeFolder("day");

  TFileSearch search;
  ASSERT_TRUE(search.FindFirst(tmp.Wide("rec.wav"), faAnyFile));
  EXPECT_EQ(search.Rec().Name, u"rec.wav");
  EXPECT_EQ(search.Rec().Attr, faArchive);
  EXPECT_EQ(search.Rec().Size, 12345);
  EXPECT_EQ(Nanoseconds(search.Rec().LastWriteTime), 1710000000123456789LL);

  // The same object starts a new search without Close in between.
  ASSERT_TRUE(search.FindFirst(tmp.Wide(".ro.wav"), faAnyFile));
  EXPECT_EQ(search.Rec().Attr, faArchive | faHidden | faReadOnly);
  EXPECT_EQ(search.Rec().Size, 3);

  ASSERT_TRUE(search.FindFirst(tmp.Wide("day"), faDirectory));
  EXPECT_EQ(search.Rec().Name, u"day");
  EXPECT_EQ(search.Rec().Attr, faDirectory);
}

TEST(FileSearch, NothingFoundSetsTheLastError) {
  TempFolder tmp;
  tmp.Write(".only-hidden", "");
  tmp.MakeFolder("day");
  struct Row {
    const char* rule;
    std::string pattern;
    int mask;
    int error;
  };
  // The third row's folder does hold entries, a hidden file and a folder, but mask 0 admits
  // neither, and that ends in the same ENOENT as a missing path.
  const Row rows[] = {
      {"missing folder", "missing/*", faAnyFile, ENOENT},
      {"a file is not a folder to list", ".only-hidden/*", faAnyFile, ENOTDIR},
      {"listing with nothing the mask admits", "*", 0, ENOENT},
      {"missing exact path", "missing.wav", faAnyFile, ENOENT},
      {"exact path of a hidden file, hidden not asked for", ".only-hidden", faArchive, ENOENT},
      {"exact path of a folder, folders not asked for", "day", 0, ENOENT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    TFileSearch search;
    // Cleared so that an error left by the previous row cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(search.FindFirst(tmp.Wide(row.pattern), row.mask));
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_FALSE(search.FindNext());
  }
}

TEST(FileSearch, ListingEndsAndCanStartAgain) {
  TempFolder tmp;
  tmp.Write("a.wav", "");
  TFileSearch search;
  ASSERT_TRUE(search.FindFirst(tmp.Wide("*"), 0));
  EXPECT_EQ(search.Rec().Name, u"a.wav");
  EXPECT_FALSE(search.FindNext());
  // The end of a listing is reported as ENOENT too, and asking again past the end still gives
  // false.
  EXPECT_EQ(GetLastError(), ENOENT);
  EXPECT_FALSE(search.FindNext());

  ASSERT_TRUE(search.FindFirst(tmp.Wide("*"), 0));
  EXPECT_EQ(search.Rec().Name, u"a.wav");
  search.Close();
  EXPECT_FALSE(search.FindNext());
}

TEST(FileSearch, NameThatIsNotUtf8SurvivesTheRoundTrip) {
  TempFolder tmp;
  const std::string raw = "caf\xE9_\xFF.wav";  // Latin-1 bytes, invalid as UTF-8
  tmp.Write(raw, "data");

  // List converts names back to native bytes, so the key matches only if both odd bytes survived
  // the way to UTF-16 and back.
  EXPECT_EQ(List(tmp.Wide("*"), 0), (Listing{{raw, faArchive}}));

  TFileSearch search;
  ASSERT_TRUE(search.FindFirst(tmp.Wide(raw), faAnyFile));
  EXPECT_EQ(ToNative(search.Rec().Name), raw);
  EXPECT_EQ(search.Rec().Size, 4);
}

}  // namespace
