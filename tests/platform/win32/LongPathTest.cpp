// Paths beyond MAX_PATH, which every file facility reaches in the extended
// form: making folders, the copy, a look at a file, a listing and the log.

#include <string>

#include <gtest/gtest.h>

#include "platform/AppendFile.h"
#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

TEST(Win32FileSystem, PathsBeyondMaxPath) {
  TempFolder tmp;
  std::u16string deep;
  for (int level = 0; level < 8; ++level)
    deep += u"Kanal-" + IntToStr(level) + u"-" + std::u16string(30, u'x') + u"\\";
  const std::u16string folder = tmp.Wide(platform::ToNative(deep));
  ASSERT_GT(folder.size(), 300u);
  ASSERT_TRUE(ForceDirectories(folder)) << GetLastError();
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_TRUE(ForceDirectories(folder)) << "an existing folder is success";

  tmp.Write("src.wav", "data");
  const std::u16string file = folder + u"093000.wav";
  ASSERT_TRUE(CopyFile(tmp.Wide("src.wav"), file, true)) << GetLastError();
  EXPECT_TRUE(FileExists(file));
  TFileInfo info;
  ASSERT_TRUE(GetFileInfo(file, info));
  EXPECT_EQ(info.Size, 4);

  TFileSearch search;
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

}  // namespace
}  // namespace platform
