// Opening a folder for its times: what is no folder fails with the system's
// reason, and a handle moves and closes. The times themselves are each
// system's own (nanoseconds here, the creation time there): posix/, win32/.

#include "platform/FolderTimes.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/SystemError.h"
#include "tests/platform/SystemHelpers.h"
#include "tests/platform/TempFolder.h"

using namespace platform;
using platform::testing_support::NotAFolderError;
using platform::testing_support::NotFoundError;

namespace {

TEST(FolderTimes, OpeningFailsOnWhatIsNoFolder) {
  TempFolder tmp;
  tmp.Write("file", "");
  struct Row {
    const char* rule;
    std::u16string path;
    int error;
  };
  const Row rows[] = {
      {"missing folder", tmp.Wide("missing"), NotFoundError()},
      {"a file", tmp.Wide("file"), NotAFolderError()},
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
