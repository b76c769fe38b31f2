#include "platform/FolderTimes.h"

#include <cerrno>
#include <utility>

#include <gtest/gtest.h>

#include "tests/platform/TempFolder.h"
#include "platform/SystemError.h"

using namespace platform;

namespace {

TEST(FolderTimes, TimesCarryOverWithNanoseconds) {
  TempFolder tmp;
  tmp.MakeFolder("src");
  tmp.MakeFolder("dst");
  tmp.SetTimes("src", {1700000000, 111111111}, {1710000000, 987654321});

  TFolderTimes read;
  {
    TFolderHandle source(tmp.Wide("src"), TFolderHandle::Access::ReadTimes);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source.GetTimes(read));
  }
  EXPECT_EQ(Nanoseconds(read.LastAccess), 1700000000111111111LL);
  EXPECT_EQ(Nanoseconds(read.LastWrite), 1710000000987654321LL);

  TFolderHandle destination(tmp.Wide("dst"), TFolderHandle::Access::WriteTimes);
  ASSERT_TRUE(destination);
  TFolderTimes own;
  ASSERT_TRUE(destination.GetTimes(own));
  ASSERT_TRUE(destination.SetTimes(read));
  TFolderTimes written;
  ASSERT_TRUE(destination.GetTimes(written));
  EXPECT_EQ(Nanoseconds(written.LastAccess), Nanoseconds(read.LastAccess));
  EXPECT_EQ(Nanoseconds(written.LastWrite), Nanoseconds(read.LastWrite));
  EXPECT_EQ(Nanoseconds(written.Creation), Nanoseconds(own.Creation)) << "the birth time cannot be set";
}

TEST(FolderTimes, OpeningFailsOnWhatIsNoFolder) {
  TempFolder tmp;
  tmp.Write("file", "");
  struct Row {
    const char* rule;
    std::u16string path;
    int error;
  };
  const Row rows[] = {
      {"missing folder", tmp.Wide("missing"), ENOENT},
      {"empty path", u"", ENOENT},
      {"a file", tmp.Wide("file"), ENOTDIR},
  };
  for (const Row& row : rows) {
    for (auto access : {TFolderHandle::Access::ReadTimes, TFolderHandle::Access::WriteTimes}) {
      SCOPED_TRACE(row.rule);
      SetLastError(0);
      TFolderHandle handle(row.path, access);
      EXPECT_FALSE(handle);
      EXPECT_EQ(GetLastError(), row.error);
      TFolderTimes times;
      EXPECT_FALSE(handle.GetTimes(times));
      EXPECT_FALSE(handle.SetTimes(times));
    }
  }
}

TEST(FolderTimes, HandleMovesAndCloses) {
  TempFolder tmp;
  TFolderHandle first(tmp.Wide(""), TFolderHandle::Access::ReadTimes);
  ASSERT_TRUE(first);
  TFolderHandle second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  first = std::move(second);
  EXPECT_TRUE(first);
  TFolderTimes times;
  EXPECT_TRUE(first.GetTimes(times));
  first.Close();
  EXPECT_FALSE(first);
  EXPECT_FALSE(first.GetTimes(times));
}

}  // namespace
