/*
 * Checks how UTF-16 text becomes Windows-1252 bytes: exact matches, best-fit substitutes, "?"
 * where nothing fits, and surrogates that carry a raw byte. A table of texts and expected bytes
 * goes through ToAnsiCodePage in one loop. A second test puts FromNative in front of it, so that
 * the two must agree on how undecodable bytes are carried.
 */
#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"

namespace platform {
namespace {

struct CodePageCase {
  const char* rule;
  std::u16string text;
  // A string object rather than a pointer, so that the row with an embedded NUL keeps all of its
  // three characters.
  std::string bytes;
};

TEST(AnsiCodePage, ConvertsToWindows1252WithBestFit) {
  const CodePageCase cases[] = {
      {"ASCII is unchanged", u"D:/Backup/Chan1/ 093000.wav\r\n", "D:/Backup/Chan1/ 093000.wav\r\n"},
      {"Latin-1 letters are their own byte", u"\u00E9\u00C9\u00FF\u00A0", "\xE9\xC9\xFF\xA0"},
      {"euro sign", u"\u20AC", "\x80"},
      {"the typographic block 0x80-0x9F",
       u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D"
       u"\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178",
       "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"
       "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
      {"the code page's undefined bytes keep their control characters", u"\u0081\u008D\u008F\u0090\u009D",
       "\x81\x8D\x8F\x90\x9D"},
      {"other C1 controls have no byte", u"\u0080\u0085", "??"},
      {"accented letters beyond Latin-1 become base letters",
       u"\u0151\u0150\u0141\u0142\u010D\u011F\u0130\u0131\u0218\u021B", "oOLlcgIiSt"},
      {"ligature IJ is spelt out", u"\u0132\u0133", "IJij"},
      {"other typographic punctuation", u"\u2010\u2212\u2032\u2033\u2009\u2044", "--'\" /"},
      {"full-width ASCII", u"\uFF21\uFF42\uFF10", "Ab0"},
      {"a character with no equivalent", u"\u4E2D\u6587", "??"},
      {"a character beyond the BMP is one character", u"a\U0001F600b", "a?b"},
      {"a lone high surrogate", u"\xD83Dz", "?z"},
      {"escaped name bytes are written back", u"caf\xDCE9 \xDCFF\xDC80", "caf\xE9 \xFF\x80"},
      {"a lone low surrogate that carries no byte", u"\xDC41", "?"},
      {"an embedded NUL is kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const CodePageCase& c : cases) {
    // Names the row in any failure of this pass, since all rows share the one check below.
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(ToAnsiCodePage(c.text), c.bytes);
  }
}

// A file name that is not UTF-8 appears in the log as the name's own bytes.
TEST(AnsiCodePage, LogShowsTheBytesOfANameThatIsNotUtf8) {
  // Neither byte is valid UTF-8 here: E9 would need two continuation bytes after it, and B5 is one
  // without a lead. The blank and the full stop also end the hex escapes.
  const std::string latin1Name = "caf\xE9 \xB5.wav";
  EXPECT_EQ(ToAnsiCodePage(FromNative(latin1Name)), latin1Name);
}

}  // namespace
}  // namespace platform
