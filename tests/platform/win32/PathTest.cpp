/*
 * Checks how Windows paths are split and joined as plain text, and what the program reports as its
 * own location. The first test runs a table of spellings through three functions, none of which
 * needs the path to exist. The second holds the executable's path and folder against each other.
 */
#include "platform/Path.h"

#include "platform/win32/WindowsApi.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace platform {
namespace {

// One input and the three results expected for it. The folder part runs up to and including the
// last backslash or colon, so C:backup.log gives C: and a bare name gives an empty string.
struct PathCase {
  const char16_t* path;
  const char16_t* folderPart;
  const char16_t* withDelimiter;
  const char16_t* withoutDelimiter;
};

TEST(PathSpelling, DriveLettersAndBackslashes) {
  const PathCase cases[] = {
      {u"C:\\rec\\Chan1\\093000.wav", u"C:\\rec\\Chan1\\", u"C:\\rec\\Chan1\\093000.wav\\",
       u"C:\\rec\\Chan1\\093000.wav"},
      {u"C:\\rec\\Chan1\\", u"C:\\rec\\Chan1\\", u"C:\\rec\\Chan1\\", u"C:\\rec\\Chan1"},
      {u"C:\\", u"C:\\", u"C:\\", u"C:"},
      {u"C:backup.log", u"C:", u"C:backup.log\\", u"C:backup.log"},
      {u"D:", u"D:", u"D:\\", u"D:"},
      {u"\\\\server\\share\\log.txt", u"\\\\server\\share\\", u"\\\\server\\share\\log.txt\\",
       u"\\\\server\\share\\log.txt"},
      {u"backup.log", u"", u"backup.log\\", u"backup.log"},
      // A slash is no separator in the product's sense, though Windows takes it in paths.
      {u"C:/logs/a.log", u"C:", u"C:/logs/a.log\\", u"C:/logs/a.log"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(ToNative(c.path));
    EXPECT_EQ(ExtractFolderPart(c.path), c.folderPart);
    EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.withDelimiter);
    EXPECT_EQ(ExcludeTrailingPathDelimiter(c.path), c.withoutDelimiter);
  }
  EXPECT_EQ(PathDelimiter(), u'\\');
  EXPECT_TRUE(IsFolderPartDelimiter(u':'));
  EXPECT_FALSE(IsFolderPartDelimiter(u'/'));
  EXPECT_FALSE(PathsAreCaseSensitive());
}

TEST(PathSpelling, ExecutablePathNamesThisProgram) {
  const std::u16string path = ExecutablePath();
  // Makes sure that the drive letter, colon and backslash are there before they are cut out.
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), u":\\");
  EXPECT_TRUE(path.ends_with(u"platform_tests.exe")) << ToNative(path);
  const std::u16string folder = ExecutableFolder();
  EXPECT_EQ(folder.back(), u'\\');
  EXPECT_EQ(path.substr(0, folder.size()), folder);
}

}  // namespace
}  // namespace platform
