/*
 * Checks the platform layer's error texts, last-error access and not-found test against Windows
 * itself. The expected text is fetched at run time through FormatMessageText, so the cases hold
 * under whatever wording the system uses.
 */
#include "platform/SystemError.h"

#include "platform/win32/WindowsApi.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace platform {
namespace {

std::u16string FormatMessageText(DWORD code) {
  wchar_t buffer[512] = {};
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, buffer, 512, nullptr);
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

// FormatMessageW ends its texts with ".\r\n" (Windows: "The system cannot
// find the file specified.", Wine: "File not found.\r\n"), which the product
// cuts; the words are the system's own, whichever it is.
TEST(SystemError, TheSystemsTextTrimmed) {
  for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL}) {
    const std::u16string raw = FormatMessageText(code);
    const std::u16string trimmed = SysErrorMessage(static_cast<int>(code));
    ASSERT_FALSE(trimmed.empty()) << code;
    EXPECT_TRUE(raw.starts_with(trimmed)) << ToNative(raw);
    // A last character above the blank also rules out a leftover carriage return or line feed.
    EXPECT_NE(trimmed.back(), u'.');
    EXPECT_GT(trimmed.back(), u' ');
    // Past the trimmed part only dots, line ends and blanks may follow, so no word was cut.
    EXPECT_EQ(raw.find_first_not_of(u".\r\n ", trimmed.size()), std::u16string::npos) << ToNative(raw);
  }
  EXPECT_EQ(SysErrorMessage(kErrorLinkNotFollowed), u"Not followed: a link owned by another account");
  // 0x20000000 is 536870912 and 0xABCD is 43981, giving 536914893; Windows reserves that high bit
  // for applications, so it has no text.
  EXPECT_EQ(SysErrorMessage(0x2000ABCD), u"Unknown error 536914893");
}

// Unqualified calls reach the platform's functions and :: the Windows ones, so each direction is
// checked against the other.
TEST(SystemError, LastErrorIsTheSystemsOwn) {
  SetLastError(ERROR_SHARING_VIOLATION);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  ::SetLastError(ERROR_DISK_FULL);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
}

TEST(SystemError, NotFoundCodes) {
  for (int code : std::initializer_list<int>{ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_DRIVE,
                                             ERROR_DIRECTORY})
    EXPECT_TRUE(IsNotFoundError(code)) << code;
  // Success, 0, must not count as not found.
  for (int code :
       std::initializer_list<int>{ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, kErrorLinkNotFollowed, 0})
    EXPECT_FALSE(IsNotFoundError(code)) << code;
}

}  // namespace
}  // namespace platform
