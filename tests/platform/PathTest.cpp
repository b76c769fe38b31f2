// Path spelling: the rules are the same on every system, with its own
// separator; only Windows has a drive delimiter, and only POSIX tells names
// apart by letter case.

#include "platform/Path.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace platform {
namespace {

struct PathCase {
  std::u16string path;
  std::u16string folderPart;
  std::u16string withDelimiter;
  std::u16string withoutDelimiter;
};

// The case written with "/" for the system's separator.
PathCase Native(PathCase c) {
  for (std::u16string* text : {&c.path, &c.folderPart, &c.withDelimiter, &c.withoutDelimiter})
    for (char16_t& ch : *text)
      if (ch == u'/') ch = PathDelimiter();
  return c;
}

std::vector<PathCase> Cases() {
  std::vector<PathCase> cases = {
      Native({u"/rec/Chan1/093000.wav", u"/rec/Chan1/", u"/rec/Chan1/093000.wav/", u"/rec/Chan1/093000.wav"}),
      Native({u"/rec/Chan1/", u"/rec/Chan1/", u"/rec/Chan1/", u"/rec/Chan1"}),
      Native({u"backup.log", u"", u"backup.log/", u"backup.log"}),
      Native({u"/", u"/", u"/", u""}),
      Native({u"", u"", u"/", u""}),
      Native({u"/a//", u"/a//", u"/a//", u"/a/"}),
  };
#ifdef _WIN32
  const std::vector<PathCase> own = {
      {u"C:\\rec\\Chan1\\093000.wav", u"C:\\rec\\Chan1\\", u"C:\\rec\\Chan1\\093000.wav\\",
       u"C:\\rec\\Chan1\\093000.wav"},
      {u"C:\\rec\\Chan1\\", u"C:\\rec\\Chan1\\", u"C:\\rec\\Chan1\\", u"C:\\rec\\Chan1"},
      {u"C:\\", u"C:\\", u"C:\\", u"C:"},
      {u"C:backup.log", u"C:", u"C:backup.log\\", u"C:backup.log"},
      {u"D:", u"D:", u"D:\\", u"D:"},
      {u"\\\\server\\share\\log.txt", u"\\\\server\\share\\", u"\\\\server\\share\\log.txt\\",
       u"\\\\server\\share\\log.txt"},
      // A slash is no separator in the product's sense, though Windows takes it in paths.
      {u"C:/logs/a.log", u"C:", u"C:/logs/a.log\\", u"C:/logs/a.log"},
  };
#else
  // Neither ':' nor '\' delimits anything here.
  const std::vector<PathCase> own = {
      {u"C:backup.log", u"", u"C:backup.log/", u"C:backup.log"},
      {u"C:\\Logs\\backup.log", u"", u"C:\\Logs\\backup.log/", u"C:\\Logs\\backup.log"},
      {u"/logs/a:b\\c", u"/logs/", u"/logs/a:b\\c/", u"/logs/a:b\\c"},
  };
#endif
  cases.insert(cases.end(), own.begin(), own.end());
  return cases;
}

TEST(PathSpelling, FolderPartAndTrailingDelimiter) {
  for (const PathCase& c : Cases()) {
    SCOPED_TRACE(ToNative(c.path));
    EXPECT_EQ(ExtractFolderPart(c.path), c.folderPart);
    EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.withDelimiter);
    EXPECT_EQ(ExcludeTrailingPathDelimiter(c.path), c.withoutDelimiter);
  }
}

TEST(PathSpelling, TheSystemsDelimitersAndLetterCase) {
#ifdef _WIN32
  const char16_t separator = u'\\', other = u'/';
  const bool driveDelimiter = true, caseSensitive = false;
#else
  const char16_t separator = u'/', other = u'\\';
  const bool driveDelimiter = false, caseSensitive = true;
#endif
  EXPECT_EQ(PathDelimiter(), separator);
  EXPECT_TRUE(IsFolderPartDelimiter(separator));
  EXPECT_FALSE(IsFolderPartDelimiter(other));
  EXPECT_EQ(IsFolderPartDelimiter(u':'), driveDelimiter);
  EXPECT_FALSE(IsFolderPartDelimiter(u'a'));
  EXPECT_EQ(PathsAreCaseSensitive(), caseSensitive);
}

TEST(PathSpelling, ExecutablePathNamesThisProgram) {
  const std::u16string path = ExecutablePath();
  ASSERT_GE(path.size(), 3u);
#ifdef _WIN32
  EXPECT_EQ(path.substr(1, 2), u":\\");
  EXPECT_TRUE(path.ends_with(u"platform_tests.exe")) << ToNative(path);
#else
  EXPECT_EQ(path.front(), u'/');
  struct stat named {
  }, running{};
  ASSERT_EQ(stat(ToNative(path).c_str(), &named), 0);
  ASSERT_EQ(stat("/proc/self/exe", &running), 0);
  EXPECT_EQ(named.st_dev, running.st_dev);
  EXPECT_EQ(named.st_ino, running.st_ino);
#endif
  EXPECT_TRUE(FileExists(path)) << ToNative(path);

  const std::u16string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), PathDelimiter());
  EXPECT_EQ(path.substr(0, folder.size()), folder);
  EXPECT_EQ(path.find(PathDelimiter(), folder.size()), std::u16string::npos);
  EXPECT_TRUE(DirectoryExists(folder));
}

// A relative name gets the working folder in front, so that the file
// written and the name the log shows are one; a full path stays as it is.
TEST(PathSpelling, ExpandFileNamePutsTheWorkingFolderInFrontOfARelativeName) {
  const std::u16string working = FromNative(std::filesystem::current_path().string());
  const std::u16string expanded = ExpandFileName(u"report.json");
  EXPECT_EQ(expanded, IncludeTrailingPathDelimiter(working) + u"report.json") << ToNative(expanded);
  EXPECT_EQ(ExpandFileName(u""), u"");
  const std::u16string full = IncludeTrailingPathDelimiter(working) + u"sub" + PathDelimiter() + u"m.prom";
  EXPECT_EQ(ExpandFileName(full), full);
}

}  // namespace
}  // namespace platform
