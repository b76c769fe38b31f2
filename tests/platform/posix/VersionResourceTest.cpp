// The version-resource primitives over blocks made by the builder and
// embedded in files among other bytes, as an executable holds them.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/VersionBlock.h"
#include "platform/VersionResource.h"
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

std::string AsText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Bytes an executable might hold before its block: the key itself, as code
// that looks for it would carry it, without a block around it.
std::string DecoyKey() {
  std::string decoy = "\x01\x02\x03";
  for (char c : std::string_view("VS_VERSION_INFO")) decoy += std::string{c, '\0'};
  return decoy + std::string(2, '\0') + "junk";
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

TEST(VersionBlockTest, TableNamesAreUpperCaseHex) {
  EXPECT_EQ(platform::VersionStringTableName(0x0409, 0x04E4), u"040904E4");
  EXPECT_EQ(platform::VersionStringTableName(0xABCD, 0x00EF), u"ABCD00EF");
}

TEST(VersionResourceTest, FindsTheBlockAmongOtherBytesAndQueriesItsParts) {
  TempFolder temp;
  const Bytes block = platform::BuildVersionBlock(SampleFields());
  temp.Write("program", DecoyKey() + AsText(block) + "trailing bytes");
  const std::u16string file = temp.Wide("program");

  ASSERT_EQ(platform::GetFileVersionInfoSize(file), block.size());
  Bytes copy(block.size() + 8, 0xAA);
  ASSERT_TRUE(platform::GetFileVersionInfo(file, static_cast<std::uint32_t>(copy.size()), copy.data()));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), copy.begin()));

  const void* value = nullptr;
  std::uint32_t length = 0;
  ASSERT_TRUE(platform::VerQueryValue(copy.data(), u"\\", &value, &length));
  ASSERT_EQ(length, 52u);
  const auto* fixed = static_cast<const std::uint8_t*>(value);
  EXPECT_EQ(Word(fixed) | static_cast<std::uint32_t>(Word(fixed + 2)) << 16, 0xFEEF04BDu);
  EXPECT_EQ(Word(fixed + 10), 1);  // file version, most significant word first
  EXPECT_EQ(Word(fixed + 8), 4);
  EXPECT_EQ(Word(fixed + 14), 2);
  EXPECT_EQ(Word(fixed + 12), 17);

  ASSERT_TRUE(platform::VerQueryValue(copy.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 8u);
  const auto* pairs = static_cast<const char*>(value);
  EXPECT_EQ(Word(pairs), 0x0409);
  EXPECT_EQ(Word(pairs + 2), 0x04E4);
  EXPECT_EQ(Word(pairs + 4), 0x0407);
  EXPECT_EQ(Word(pairs + 6), 0x04B0);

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
                         Query{u"\\StringFileInfo\\040904e4\\FileVersion", false, u""},
                         Query{u"\\StringFileInfo\\040904E4\\FileVersion\\Deeper", false, u""}}) {
    SCOPED_TRACE(std::string(q.path, q.path + std::char_traits<char16_t>::length(q.path)));
    ASSERT_EQ(platform::VerQueryValue(copy.data(), q.path, &value, &length), q.found);
    if (q.found) {
      EXPECT_EQ(TextAt(value, length), q.text);
    }
  }
}

TEST(VersionResourceTest, FindsABlockThatStraddlesTheReadChunks) {
  TempFolder temp;
  const Bytes block = platform::BuildVersionBlock(SampleFields());
  // The reader goes through the file 64 KiB at a time. Here the first chunk
  // ends one byte before the end of the key, so the block's header and all
  // but one byte of its key must be carried over to the next read; and a
  // block far into the file is found after many reads.
  for (const std::size_t before : {(std::size_t{64} << 10) - 37, (std::size_t{1} << 20) - 37}) {
    temp.Write("program", std::string(before, 'x') + AsText(block));
    EXPECT_EQ(platform::GetFileVersionInfoSize(temp.Wide("program")), block.size()) << before;
  }
}

TEST(VersionResourceTest, NoBlockMeansSizeZeroAndNoCopy) {
  TempFolder temp;
  const Bytes block = platform::BuildVersionBlock(SampleFields());
  temp.Write("plain", "no version here" + DecoyKey());
  temp.Write("program", AsText(block));
  temp.MakeFolder("folder");
  Bytes buffer(block.size());
  for (const std::u16string& file :
       {temp.Wide("plain"), temp.Wide("missing"), temp.Wide("folder"), std::u16string()}) {
    EXPECT_EQ(platform::GetFileVersionInfoSize(file), 0u);
    EXPECT_FALSE(
        platform::GetFileVersionInfo(file, static_cast<std::uint32_t>(buffer.size()), buffer.data()));
  }
  // A buffer too small for the block receives nothing rather than a cut-off block.
  buffer.assign(block.size(), 0);
  EXPECT_FALSE(platform::GetFileVersionInfo(temp.Wide("program"),
                                            static_cast<std::uint32_t>(block.size() - 1), buffer.data()));
  EXPECT_EQ(buffer, Bytes(block.size(), 0));
}

// Blocks whose lengths do not nest, or that lack what every version block has.
TEST(VersionResourceTest, MalformedBlocksCountAsNone) {
  struct Case {
    const char* rule;
    std::function<void(Bytes&)> damage;
  };
  const auto setWord = [](Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  constexpr std::size_t kFirstChild = 92;  // after the root's header, key and fixed information
  const Case cases[] = {
      {"cut off before its stated length", [](Bytes& b) { b.resize(b.size() / 2); }},
      {"root length shorter than its fixed information", [&](Bytes& b) { setWord(b, 0, 60); }},
      {"child longer than its parent", [&](Bytes& b) { setWord(b, kFirstChild, Word(b.data()) + 4); }},
      {"child shorter than its own key", [&](Bytes& b) { setWord(b, kFirstChild, 10); }},
      {"child of an unknown type", [&](Bytes& b) { setWord(b, kFirstChild + 4, 7); }},
      {"value longer than its part", [&](Bytes& b) { setWord(b, kFirstChild + 2, 0x7000); }},
      {"wrong signature", [](Bytes& b) { b[40] ^= 0xFF; }},
  };
  TempFolder temp;
  const Bytes good = platform::BuildVersionBlock(SampleFields());
  ASSERT_EQ(Word(good.data() + kFirstChild + 6), u'S') << "first child is StringFileInfo";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    Bytes block = good;
    c.damage(block);
    temp.Write("program", "head" + AsText(block));
    EXPECT_EQ(platform::GetFileVersionInfoSize(temp.Wide("program")), 0u);
  }
}

TEST(VersionResourceTest, QueriesNeverReadPastTheStatedLength) {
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

}  // namespace
