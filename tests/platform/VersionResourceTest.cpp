// The version-resource primitives: a file that carries a block gives it whole
// (the program's own resource on Windows, a block among other bytes on
// POSIX), a short buffer gets nothing, and the block's parts are found by
// their paths in any block, one the builder made included.

#include "platform/VersionResource.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/VersionBlock.h"
#include "tests/platform/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

platform::TVersionInfoFields SampleFields() {
  platform::TVersionInfoFields fields;
  fields.FileVersion = {1, 4, 2, 17};
  fields.ProductVersion = {1, 4, 0, 0};
  fields.Translations = {{0x0409, 0x04E4}, {0x0407, 0x04B0}};
  fields.StringTables = {{u"040904E4", {{u"FileVersion", u"1.4.2.17"}, {u"CompanyName", u"Velqor, Inc."}}},
                         {u"040704B0", {{u"FileVersion", u"9.9"}, {u"Empty", u""}}}};
  return fields;
}

std::uint16_t Word(const void* at) {
  const auto* b = static_cast<const std::uint8_t*>(at);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::u16string TextAt(const void* at, std::uint32_t chars) {
  std::u16string text;
  for (std::uint32_t i = 0; i + 1 < chars; ++i)
    text += static_cast<char16_t>(Word(static_cast<const char*>(at) + 2 * i));
  return text;
}

std::string VersionText(const platform::TVersionNumbers& v) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

// A file that carries a block, and what the block holds.
struct TCarrier {
  std::u16string File;
  std::string FileVersion;  // the text and the fixed information's numbers alike
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Translations;
};

TCarrier MakeCarrier(const TempFolder& temp) {
#ifdef _WIN32
  // The test program carries the resource windres compiled from the
  // project's version, as the program does; the system's calls find it.
  (void)temp;
  return {platform::ExecutablePath(), TARNIVOX_EMBEDDED_VERSION, {{0x0409, 1252}}};
#else
  const Bytes block = platform::BuildVersionBlock(SampleFields());
  temp.Write("program", "head bytes" + std::string(block.begin(), block.end()) + "trailing bytes");
  return {temp.Wide("program"), VersionText(SampleFields().FileVersion), SampleFields().Translations};
#endif
}

TEST(VersionResource, ACarriedBlockIsCopiedWholeAndAShortBufferGetsNothing) {
  TempFolder temp;
  const TCarrier carrier = MakeCarrier(temp);
  const std::uint32_t size = platform::GetFileVersionInfoSize(carrier.File);
  ASSERT_GT(size, 0u);
  Bytes block(size, 0);
  EXPECT_FALSE(platform::GetFileVersionInfo(carrier.File, size - 1, block.data()));
  EXPECT_EQ(block, Bytes(size, 0)) << "a short buffer gets nothing, never a cut-off block";
  ASSERT_TRUE(platform::GetFileVersionInfo(carrier.File, size, block.data()));

  const void* value = nullptr;
  std::uint32_t length = 0;
  ASSERT_TRUE(
      platform::VerQueryValue(block.data(), u"\\StringFileInfo\\040904E4\\FileVersion", &value, &length));
  EXPECT_EQ(platform::ToNative(TextAt(value, length)), carrier.FileVersion);

  // The fixed file information carries the same version in numbers, most
  // significant word first.
  ASSERT_TRUE(platform::VerQueryValue(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, 52u);
  const auto* fixed = static_cast<const std::uint8_t*>(value);
  EXPECT_EQ(Word(fixed) | static_cast<std::uint32_t>(Word(fixed + 2)) << 16, 0xFEEF04BDu);
  EXPECT_EQ(VersionText({Word(fixed + 10), Word(fixed + 8), Word(fixed + 14), Word(fixed + 12)}),
            carrier.FileVersion);

  ASSERT_TRUE(platform::VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4 * carrier.Translations.size());
  for (std::size_t i = 0; i < carrier.Translations.size(); ++i) {
    EXPECT_EQ(Word(static_cast<const char*>(value) + 4 * i), carrier.Translations[i].first) << i;
    EXPECT_EQ(Word(static_cast<const char*>(value) + 4 * i + 2), carrier.Translations[i].second) << i;
  }
}

TEST(VersionResource, NoBlockMeansSizeZeroAndNoCopy) {
  TempFolder temp;
  temp.Write("plain", "no version here");
  temp.MakeFolder("folder");
  Bytes buffer(4096);
  for (const std::u16string& file :
       {temp.Wide("plain"), temp.Wide("missing"), temp.Wide("folder"), std::u16string()}) {
    SCOPED_TRACE(platform::ToNative(file));
    EXPECT_EQ(platform::GetFileVersionInfoSize(file), 0u);
    EXPECT_FALSE(
        platform::GetFileVersionInfo(file, static_cast<std::uint32_t>(buffer.size()), buffer.data()));
  }
}

TEST(VersionResource, PartsAreFoundByTheirPathsInABuiltBlock) {
  const Bytes block = platform::BuildVersionBlock(SampleFields());
  const void* value = nullptr;
  std::uint32_t length = 0;
  ASSERT_TRUE(platform::VerQueryValue(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, 52u);
  EXPECT_EQ(
      VersionText({Word(static_cast<const char*>(value) + 10), Word(static_cast<const char*>(value) + 8),
                   Word(static_cast<const char*>(value) + 14), Word(static_cast<const char*>(value) + 12)}),
      "1.4.2.17");
  ASSERT_TRUE(platform::VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 8u);
  const auto* pairs = static_cast<const char*>(value);
  EXPECT_EQ(Word(pairs), 0x0409);
  EXPECT_EQ(Word(pairs + 2), 0x04E4);
  EXPECT_EQ(Word(pairs + 4), 0x0407);
  EXPECT_EQ(Word(pairs + 6), 0x04B0);

  // Keys match exactly on POSIX; the Windows system ignores letter case.
#ifdef _WIN32
  const bool anyCase = true;
#else
  const bool anyCase = false;
#endif
  struct Query {
    const char16_t* path;
    bool found;
    const char16_t* text;
  };
  for (const Query& q : {Query{u"\\StringFileInfo\\040904E4\\FileVersion", true, u"1.4.2.17"},
                         Query{u"\\StringFileInfo\\040904E4\\CompanyName", true, u"Velqor, Inc."},
                         Query{u"\\StringFileInfo\\040704B0\\FileVersion", true, u"9.9"},
                         Query{u"\\StringFileInfo\\040704B0\\Empty", true, u""},
                         Query{u"\\StringFileInfo\\040904E4\\ProductName", false, u""},
                         Query{u"\\StringFileInfo\\040904e4\\FileVersion", anyCase, u"1.4.2.17"},
                         Query{u"\\StringFileInfo\\040904E4\\FileVersion\\Deeper", false, u""}}) {
    SCOPED_TRACE(platform::ToNative(q.path));
    ASSERT_EQ(platform::VerQueryValue(block.data(), q.path, &value, &length), q.found);
    if (q.found) {
      EXPECT_EQ(TextAt(value, length), q.text);
    }
  }
}

TEST(VersionResource, QueriesNeverReadPastTheStatedLength) {
  Bytes block = platform::BuildVersionBlock(SampleFields());
  // The root now ends inside StringFileInfo: its children no longer fit, so
  // nothing below the root can be found, and nothing past it is read.
  const std::size_t stated = 120;
  block[0] = static_cast<std::uint8_t>(stated);
  block[1] = 0;
  Bytes exact(block.begin(), block.begin() + stated);
  const void* value = nullptr;
  std::uint32_t length = 0;
  EXPECT_FALSE(
      platform::VerQueryValue(exact.data(), u"\\StringFileInfo\\040904E4\\FileVersion", &value, &length));
  EXPECT_TRUE(platform::VerQueryValue(exact.data(), u"\\", &value, &length));
  EXPECT_EQ(length, 52u);
}

TEST(VersionBlockTest, TableNamesAreUpperCaseHex) {
  EXPECT_EQ(platform::VersionStringTableName(0x0409, 0x04E4), u"040904E4");
  EXPECT_EQ(platform::VersionStringTableName(0xABCD, 0x00EF), u"ABCD00EF");
}

}  // namespace
