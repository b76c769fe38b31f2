// Finding a version block in a file's bytes, as POSIX does (Windows leaves
// that to the system, which reads only a program's resource): a block
// among other bytes, across the reader's chunks, and damaged blocks.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/VersionBlock.h"
#include "platform/VersionResource.h"
#include "tests/platform/TempFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

platform::TVersionInfoFields Fields() {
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

TEST(VersionBlockScan, FindsTheBlockAmongOtherBytesAndCopiesItWhole) {
  TempFolder temp;
  const Bytes block = platform::BuildVersionBlock(Fields());
  temp.Write("program", DecoyKey() + AsText(block) + "trailing bytes");
  const std::u16string file = temp.Wide("program");

  ASSERT_EQ(platform::GetFileVersionInfoSize(file), block.size());
  Bytes copy(block.size() + 8, 0xAA);
  ASSERT_TRUE(platform::GetFileVersionInfo(file, static_cast<std::uint32_t>(copy.size()), copy.data()));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), copy.begin()));
  EXPECT_EQ(copy.back(), 0xAA) << "nothing written past the block";
}

TEST(VersionBlockScan, FindsABlockThatStraddlesTheReadChunks) {
  TempFolder temp;
  const Bytes block = platform::BuildVersionBlock(Fields());
  // The reader goes through the file 64 KiB at a time. Here the first chunk
  // ends one byte before the end of the key, so the block's header and all
  // but one byte of its key must be carried over to the next read; and a
  // block far into the file is found after many reads.
  for (const std::size_t before : {(std::size_t{64} << 10) - 37, (std::size_t{1} << 20) - 37}) {
    temp.Write("program", std::string(before, 'x') + AsText(block));
    EXPECT_EQ(platform::GetFileVersionInfoSize(temp.Wide("program")), block.size()) << before;
  }
}

// Blocks whose lengths do not nest, or that lack what every version block has.
TEST(VersionBlockScan, MalformedBlocksCountAsNone) {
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
  const Bytes good = platform::BuildVersionBlock(Fields());
  ASSERT_EQ(Word(good.data() + kFirstChild + 6), u'S') << "first child is StringFileInfo";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    Bytes block = good;
    c.damage(block);
    temp.Write("program", "head" + AsText(block));
    EXPECT_EQ(platform::GetFileVersionInfoSize(temp.Wide("program")), 0u);
  }
}

}  // namespace
