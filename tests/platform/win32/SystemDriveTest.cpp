#include "platform/SystemDrive.h"

#include "platform/win32/WindowsApi.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace platform {
namespace {

// The system names its drive in the environment as well ("C:"), which is
// where a program that did not ask would look.
TEST(SystemDriveTest, IsTheRootOfTheDriveTheSystemNames) {
  const std::u16string root = SystemDriveRoot();
  wchar_t drive[8] = {};
  ASSERT_EQ(::GetEnvironmentVariableW(L"SystemDrive", drive, 8), 2u);
  EXPECT_EQ(::CompareStringOrdinal(reinterpret_cast<const wchar_t*>(root.c_str()), -1,
                                   (std::wstring(drive) + L"\\").c_str(), -1, TRUE),
            CSTR_EQUAL)
      << ToNative(root);
  EXPECT_TRUE(DirectoryExists(root));
}

}  // namespace
}  // namespace platform
