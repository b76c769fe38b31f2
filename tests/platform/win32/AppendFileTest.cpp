#include "platform/win32/WindowsApi.h"

#include <gtest/gtest.h>

#include "platform/AppendFile.h"
#include "platform/SystemError.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

// The log is appended to while others read it, as a person watching a run does.
TEST(Win32AppendFile, AppendsWhileOthersRead) {
  TempFolder tmp;
  {
    TAppendFile log(tmp.Wide("run.log"));
    ASSERT_TRUE(log);
    EXPECT_TRUE(log.Write("first\r\n"));
  }
  TAppendFile log(tmp.Wide("run.log"));
  ASSERT_TRUE(log);
  EXPECT_TRUE(log.Write("second\r\n"));
  HANDLE reader = ::CreateFileW(tmp.FsPath("run.log").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE) << ::GetLastError();
  ::CloseHandle(reader);
  EXPECT_TRUE(log.Write("third\r\n"));
  log.Close();
  EXPECT_EQ(tmp.Read("run.log"), "first\r\nsecond\r\nthird\r\n");

  // The run holds the log to its end; it may still be moved meanwhile, and
  // is then written where it went.
  TAppendFile held(tmp.Wide("held.log"));
  ASSERT_TRUE(held);
  ASSERT_TRUE(::MoveFileW(tmp.FsPath("held.log").c_str(), tmp.FsPath("held-moved.log").c_str()))
      << ::GetLastError();
  EXPECT_TRUE(held.Write("after the move\r\n"));
  held.Close();
  EXPECT_EQ(tmp.Read("held-moved.log"), "after the move\r\n");

  TAppendFile nowhere(tmp.Wide("missing/run.log"));
  EXPECT_FALSE(nowhere);
  EXPECT_TRUE(IsNotFoundError(GetLastError()));
}

}  // namespace
}  // namespace platform
