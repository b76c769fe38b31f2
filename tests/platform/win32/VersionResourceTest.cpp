/*
 * Reads the version resource of the running test program and compares its text, its numbers and
 * its language table with the version set at build time. The size query comes first, because the
 * block must be allocated before it can be filled and then searched.
 */
#include "platform/VersionResource.h"

#include "platform/win32/WindowsApi.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Path.h"
#include "platform/Text.h"

namespace platform {
namespace {

// The test program carries the resource windres compiled from the project's
// version, as the program does; the system's calls find it.
TEST(VersionResource, ReadsTheProgramsOwnResource) {
  const std::u16string self = ExecutablePath();
  const std::uint32_t size = GetFileVersionInfoSize(self);
  ASSERT_GT(size, 0u);
  std::vector<std::uint8_t> block(size);
  EXPECT_FALSE(GetFileVersionInfo(self, size - 1, block.data())) << "a short buffer gets nothing";
  ASSERT_TRUE(GetFileVersionInfo(self, size, block.data()));

  const void* value = nullptr;
  std::uint32_t length = 0;
  // The key joins language 0409 and code page 04E4, which is 1252, the same pair the translation
  // table must list below.
  ASSERT_TRUE(VerQueryValue(block.data(), u"\\StringFileInfo\\040904E4\\FileVersion", &value, &length));
  // The value points into block, so it is copied while block lives.
  const std::u16string version(static_cast<const char16_t*>(value));
  EXPECT_EQ(ToNative(version), TARNIVOX_EMBEDDED_VERSION);

  // The fixed file information carries the same version in numbers.
  ASSERT_TRUE(VerQueryValue(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  // Copying avoids relying on the alignment of a pointer into a byte vector.
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  // Each 32-bit half holds two parts: 0x00010002 reads as "1.2".
  EXPECT_EQ(std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." +
                std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
                std::to_string(HIWORD(fixed.dwFileVersionLS)) + "." +
                std::to_string(LOWORD(fixed.dwFileVersionLS)),
            TARNIVOX_EMBEDDED_VERSION);

  ASSERT_TRUE(VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  // Four bytes make one language and code page pair.
  ASSERT_EQ(length, 4u);
  std::uint16_t translation[2];
  std::memcpy(translation, value, sizeof translation);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1252);
}

TEST(VersionResource, NoResourceMeansSizeZero) {
  EXPECT_EQ(GetFileVersionInfoSize(u"C:\\no\\such\\file.exe"), 0u);
  EXPECT_EQ(GetFileVersionInfoSize(u""), 0u);
  std::uint8_t buffer[16];
  EXPECT_FALSE(GetFileVersionInfo(u"C:\\no\\such\\file.exe", sizeof buffer, buffer));
}

}  // namespace
}  // namespace platform
