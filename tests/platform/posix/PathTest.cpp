/*
 * Checks how paths are split and how a trailing delimiter is added or removed, then that the path
 * reported for the running program leads to that program. The spelling checks are driven by a
 * table and touch no file, while the second test compares the reported path with the live process
 * through stat.
 */
#include "platform/Path.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>

#include "platform/Text.h"

namespace platform {
namespace {

struct PathCase {
  const char16_t* path;
  const char16_t* folderPart;
  const char16_t* withDelimiter;
  const char16_t* withoutDelimiter;
};

TEST(PathSpelling, FolderPartAndTrailingDelimiter) {
  // Excluding drops one delimiter at most, so "/a//" gives "/a/", and the root "/" becomes empty.
  // Including turns an empty path into "/".
  const PathCase cases[] = {
      {u"/rec/Chan1/093000.wav", u"/rec/Chan1/", u"/rec/Chan1/093000.wav/", u"/rec/Chan1/093000.wav"},
      {u"/rec/Chan1/", u"/rec/Chan1/", u"/rec/Chan1/", u"/rec/Chan1"},
      {u"backup.log", u"", u"backup.log/", u"backup.log"},
      {u"/", u"/", u"/", u""},
      {u"", u"", u"/", u""},
      {u"/a//", u"/a//", u"/a//", u"/a/"},
      // Neither ':' nor '\' delimits anything on this platform.
      {u"C:backup.log", u"", u"C:backup.log/", u"C:backup.log"},
      {u"C:\\Logs\\backup.log", u"", u"C:\\Logs\\backup.log/", u"C:\\Logs\\backup.log"},
      {u"/logs/a:b\\c", u"/logs/", u"/logs/a:b\\c/", u"/logs/a:b\\c"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(ToNative(c.path));
    EXPECT_EQ(ExtractFolderPart(c.path), c.folderPart);
    EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.withDelimiter);
    EXPECT_EQ(ExcludeTrailingPathDelimiter(c.path), c.withoutDelimiter);
  }
  EXPECT_EQ(PathDelimiter(), u'/');
  EXPECT_TRUE(IsFolderPartDelimiter(u'/'));
  EXPECT_FALSE(IsFolderPartDelimiter(u':'));
  EXPECT_FALSE(IsFolderPartDelimiter(u'\\'));
  EXPECT_TRUE(PathsAreCaseSensitive());
}

TEST(PathSpelling, ExecutablePathNamesThisProgram) {
  const std::u16string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), u'/');

  struct stat named {
  }, running{};
  // Device and inode together identify a file, so the match does not depend on how either path is
  // spelled.
  ASSERT_EQ(stat(ToNative(path).c_str(), &named), 0);
  ASSERT_EQ(stat("/proc/self/exe", &running), 0);
  EXPECT_EQ(named.st_dev, running.st_dev);
  EXPECT_EQ(named.st_ino, running.st_ino);

  const std::u16string folder = ExecutableFolder();
  EXPECT_EQ(folder.back(), u'/');
  EXPECT_EQ(path.substr(0, folder.size()), folder);
  // No '/' may follow the folder prefix, so the folder must reach to the last delimiter.
  EXPECT_EQ(path.find(u'/', folder.size()), std::u16string::npos);
}

}  // namespace
}  // namespace platform
