// The checksum list's lines, as coreutils' sha256sum writes and reads them.

#include <gtest/gtest.h>

#include "engine/ChecksumList.h"

namespace {

// The digest is in lower case, and that matters below: the second test feeds the parser an
// upper-case spelling and expects this one back.
const std::string kDigest = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

TEST(ChecksumList, LinesRoundTripWithSha256sumsEscapes) {
  const struct {
    std::string Name;
    std::string Line;
  } kCases[] = {
      {"Chan1/20241230/100000.wav", kDigest + "  Chan1/20241230/100000.wav\n"},
      {"Chan1/20241230/a\\b", "\\" + kDigest + "  Chan1/20241230/a\\\\b\n"},
      {"Chan1/20241230/a\nb\r", "\\" + kDigest + "  Chan1/20241230/a\\nb\\r\n"},
  };
  // Each row runs both ways: the name is formatted into the line, then that same line is parsed
  // back into the name.
  for (const auto& c : kCases) {
    EXPECT_EQ(engine::ChecksumLine({kDigest, c.Name}), c.Line);
    const engine::TChecksumList list = engine::ParseChecksumList(c.Line);
    // An assertion that ends the test, because the next check reads element 0.
    ASSERT_EQ(list.Entries.size(), 1U) << c.Line;
    EXPECT_EQ(list.Entries[0].Name, c.Name);
    EXPECT_TRUE(list.BadLines.empty());
  }
}

TEST(ChecksumList, BadLinesAreNamedAndTheRestKept) {
  std::string upper = kDigest;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string text = kDigest + "  a\n" +            // 1
                           "garbage\n" +                  // 2
                           kDigest.substr(1) + "  b\n" +  // 3: short
                           upper + " *c\r\n" +            // 4: binary mode, upper case, CR LF
                           kDigest + "  a\n" +            // 5: a second time
                           "\\" + kDigest + "  d\\q\n" +  // 6: no such escape
                           "\n";                          // 7: blank
  const engine::TChecksumList list = engine::ParseChecksumList(text);
  ASSERT_EQ(list.Entries.size(), 2U);
  EXPECT_EQ(list.Entries[1].Name, "c");
  EXPECT_EQ(list.Entries[1].Digest, kDigest);
  EXPECT_EQ(list.BadLines, (std::vector<std::size_t>{2, 3, 5, 6, 7}));
}

}  // namespace
