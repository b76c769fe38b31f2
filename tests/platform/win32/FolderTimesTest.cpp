// A folder's three times on Windows, the creation time among them, which
// only Windows lets a copy carry over.

#include "platform/win32/WindowsApi.h"

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/FolderTimes.h"
#include "platform/SystemError.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

TEST(Win32FolderTimes, AllThreeTimesCarryOverCreationIncluded) {
  TempFolder tmp;
  ASSERT_TRUE(ForceDirectories(tmp.Wide("src")));
  ASSERT_TRUE(ForceDirectories(tmp.Wide("dst")));
  const TFolderTimes wanted{{1'500'000'000, 100}, {1'700'000'000, 111'111'100}, {1'710'000'000, 987'654'300}};
  {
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
  ASSERT_TRUE(destination.SetTimes(read));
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
  EXPECT_FALSE(file);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  TFolderHandle missing(tmp.Wide("missing"), TFolderHandle::Access::ReadTimes);
  EXPECT_FALSE(missing);
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
}

}  // namespace
}  // namespace platform
