#include "platform/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace platform {
namespace {

// Names straight from the file system: every one must come back byte for byte.
TEST(NativeText, BytesSurviveTheRoundTrip) {
  const std::string names[] = {
      "plain.wav",
      "caf\xC3\xA9 \xE2\x82\xAC.wav",  // valid UTF-8
      "\xF0\x9D\x84\x9E",              // beyond the BMP
      "caf\xE9.wav",                   // a Latin-1 name
      "\xFF\xFE\x80",                  // bytes that never start a sequence
      "\xE2\x82",                      // a sequence cut short at the end
      "\xE2\x82x",                     // ... and in the middle
      "\xC0\xAF",                      // overlong '/'
      "\xED\xA0\x80\xED\xB0\x80",      // an encoded surrogate pair
      "\xF4\x90\x80\x80",              // above U+10FFFF
      std::string("a\0b", 3),
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(ToNative(FromNative(name)), name);
  }
}

TEST(NativeText, DecodesValidAndEscapesInvalidBytes) {
  EXPECT_EQ(FromNative("caf\xC3\xA9"), u"caf\u00E9");
  EXPECT_EQ(FromNative("\xF0\x9D\x84\x9E"), u"\xD834\xDD1E");
  EXPECT_EQ(FromNative("caf\xE9.wav"), u"caf\xDCE9.wav");
  EXPECT_EQ(FromNative("\xE2\x82x"), u"\xDCE2\xDC82x");
  EXPECT_EQ(FromNative("\xED\xA0\x80"), u"\xDCED\xDCA0\xDC80");
}

TEST(NativeText, EncodesSurrogates) {
  EXPECT_EQ(ToNative(u"\xD834\xDD1E"), "\xF0\x9D\x84\x9E");
  // A pair whose low half lies in the escape range is still a pair.
  EXPECT_EQ(ToNative(u"\xD800\xDC80"), "\xF0\x90\x82\x80");
  EXPECT_EQ(ToNative(u"a\xDCFF"), "a\xFF");
  // Lone surrogates that carry no byte cannot be written as UTF-8.
  EXPECT_EQ(ToNative(u"\xD834"), "\xEF\xBF\xBD");
  EXPECT_EQ(ToNative(u"\xD834x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(ToNative(u"\xDC41"), "\xEF\xBF\xBD");
}

TEST(IntToStr, PlainDecimal) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-5), u"-5");
  EXPECT_EQ(IntToStr(1234567), u"1234567");
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(IntToStr(INT64_MAX), u"9223372036854775807");
}

struct IntCase {
  const char16_t* text;
  bool ok;
  std::int32_t value;
};

TEST(TryStrToInt, AcceptsOnlyWholeNumbersThatFit) {
  const IntCase cases[] = {
      {u"12", true, 12},
      {u" 12", true, 12},
      {u"-5", true, -5},
      {u"+7", true, 7},
      {u"-0", true, 0},
      {u"007", true, 7},
      {u"$1F", true, 31},
      {u"x1f", true, 31},
      {u"0X10", true, 16},
      {u"0x10", true, 16},
      {u"-$10", true, -16},
      {u"2147483647", true, INT32_MAX},
      {u"-2147483648", true, INT32_MIN},
      {u"", false, 0},
      {u" ", false, 0},
      {u"12a", false, 0},
      {u"1 ", false, 0},
      {u"1 2", false, 0},
      {u"- 5", false, 0},
      {u"--5", false, 0},
      {u"+", false, 0},
      {u"$", false, 0},
      {u"0x", false, 0},
      {u"$1G", false, 0},
      {u"1.5", false, 0},
      {u"2147483648", false, 0},
      {u"-2147483649", false, 0},
      {u"99999999999999999999", false, 0},
      {u"$100000000", false, 0},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(ToNative(c.text)));
    std::int32_t value = 42;
    EXPECT_EQ(TryStrToInt(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(SameTextAscii, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(SameTextAscii(u"Help", u"hELP"));
  EXPECT_TRUE(SameTextAscii(u"", u""));
  EXPECT_FALSE(SameTextAscii(u"Help", u"Hel"));
  EXPECT_FALSE(SameTextAscii(u"\u00E9", u"\u00C9"));
  EXPECT_FALSE(SameTextAscii(u"@", u"`"));  // differ by 0x20 but are not letters
  EXPECT_FALSE(SameTextAscii(u"[", u"{"));
}

}  // namespace
}  // namespace platform
