// The listing's Windows attributes (hidden, read-only, archive) and what the
// search mask admits of them, with sizes and times, on real folders.

#include "platform/win32/WindowsApi.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

TEST(Win32FileSearch, ListingGivesAttributesSizesAndTimes) {
  TempFolder tmp;
  ASSERT_TRUE(ForceDirectories(tmp.Wide("20241230")));
  tmp.Write("a.wav", "12345");
  tmp.Write("hidden.xml", "");
  ASSERT_TRUE(::SetFileAttributesW(tmp.FsPath("hidden.xml").c_str(), FILE_ATTRIBUTE_HIDDEN));
  tmp.Write("ro.wav", "");
  ASSERT_TRUE(::SetFileAttributesW(tmp.FsPath("ro.wav").c_str(), FILE_ATTRIBUTE_READONLY));
  const TFileTime written{1'700'000'000, 0};
  // Set after the write, which would otherwise leave the current time on the file.
  tmp.SetTimes("a.wav", written, written);

  struct Row {
    const char* rule;
    int mask;
    std::u16string expected;  // the names found, sorted, separated by " "
  };
  // ro.wav is expected in every row although no mask names faReadOnly: that attribute is reported
  // but does not filter, unlike hidden and folder.
  const Row rows[] = {
      {"files only: no hidden, no folders", 0, u"a.wav ro.wav"},
      {"hidden asked for", faHidden, u"a.wav hidden.xml ro.wav"},
      {"folders asked for, dots included", faDirectory, u". .. 20241230 a.wav ro.wav"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    // The set puts names in code unit order, "." before digits before letters, so the joined text
    // does not depend on the order in which the file system lists them.
    std::set<std::u16string> names;
    TFileSearch search;
    for (bool found = search.FindFirst(tmp.Wide("*"), row.mask); found; found = search.FindNext()) {
      names.insert(search.Rec().Name);
      if (search.Rec().Name == u"a.wav") {
        EXPECT_EQ(search.Rec().Size, 5);
        EXPECT_EQ(Nanoseconds(search.Rec().LastWriteTime), Nanoseconds(written));
        // Compared whole, so a stray extra attribute fails; the two checks below look at a single
        // bit.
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
    for (const std::u16string& name : names) joined += (joined.empty() ? u"" : u" ") + name;
    EXPECT_EQ(ToNative(joined), ToNative(row.expected));
  }

  // One search object serves three searches, so a new FindFirst has to replace the one before it.
  // The upper-case pattern must find a.wav.
  TFileSearch exact;
  ASSERT_TRUE(exact.FindFirst(tmp.Wide("A.WAV"), 0));
  EXPECT_EQ(exact.Rec().Size, 5);
  // Naming a hidden file exactly does not get round the mask: it counts as not found, the same
  // error as for the missing folder below.
  EXPECT_FALSE(exact.FindFirst(tmp.Wide("hidden.xml"), 0));
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
  EXPECT_FALSE(exact.FindFirst(tmp.Wide("missing/*"), faAnyFile));
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
}

}  // namespace
}  // namespace platform
