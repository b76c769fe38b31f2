/*
 * Converts between byte strings and UTF-16, reads and writes integers as text, and compares texts
 * without regard to case. FromNative and ToNative are a matched pair: bytes that are not UTF-8
 * travel as lone low surrogates, so a byte string comes back unchanged. There are two foldings:
 * SameTextAscii uses FoldAscii, which touches only a to z, while SamePathText uses FoldCase, which
 * also covers Latin, Greek and Cyrillic letters. Nothing here depends on the locale.
 */
#include "platform/Text.h"

#include <charconv>

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kRawByteBase = 0xDC00;  // a raw byte b >= 0x80 is carried as U+DC00 + b

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at text[0], and its code point; 0 when the
// bytes there are not valid UTF-8 (overlong forms and encoded surrogates included).
std::size_t DecodeOne(std::string_view text, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    // minimum is the smallest code point that needs this length; a smaller result is an overlong
    // form, such as C0 80 for 0.
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, so FromNative carries its bytes
  // one by one.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsContinuation(byte)) return 0;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::u16string FromNative(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t codePoint = 0;
    const std::size_t length = DecodeOne(bytes, codePoint);
    if (length == 0) {
      // Not UTF-8: keep the byte itself so the name can be handed back unchanged.
      out += static_cast<char16_t>(kRawByteBase + static_cast<unsigned char>(bytes[0]));
      bytes.remove_prefix(1);
      continue;
    }
    if (codePoint >= 0x10000) {
      codePoint -= 0x10000;
      // U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
      out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
      out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
      out += static_cast<char16_t>(codePoint);
    }
    bytes.remove_prefix(length);
  }
  return out;
}

std::string ToNative(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Pairs are tested before raw bytes, because a pair's second half may itself lie in U+DC80 to
    // U+DCFF.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF) {
      out += static_cast<char>(c - kRawByteBase);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate that is neither paired nor a raw byte has no UTF-8 form; EF BF BD is written
      // instead.
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::u16string IntToStr(std::int64_t value) {
  // The longest result, "-9223372036854775808", has 20 characters, so the conversion cannot run
  // out of room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::u16string(buffer, result.ptr);
}

// Accepts leading blanks, one sign, then decimal digits, or hexadecimal ones after "$", "x" or
// "0x". Anything behind the digits, even a blank, makes it fail, and value is written only on
// success.
bool TryStrToInt(std::u16string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int base = 10;
  if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    base = 16, ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16, i += 2;
  }
  // No digits are left: an empty text, a lone sign or a bare prefix.
  if (i == text.size()) return false;
  // Hexadecimal texts may spell all 32 bits ("$FFFFFFFF" is -1); decimal ones must fit the signed range.
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return false;
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // Checked after each digit, so magnitude is at most 0xFFFFFFFF before the next step and cannot
    // overflow 64 bits.
    if (magnitude > limit) return false;
  }
  // Negating in unsigned arithmetic lets "-2147483648" through as 0x80000000, whose magnitude does
  // not fit a signed 32-bit integer.
  const auto bits = static_cast<std::uint32_t>(negative ? (0 - magnitude) : magnitude);
  value = static_cast<std::int32_t>(bits);
  return true;
}

bool SameTextAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// Simple (one-to-one) upper-case mapping.
char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // 0xF7 is the division sign, which sits among the letters but has no case.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;  // y with diaeresis
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131) return u'I';  // dotless i
    if (c == 0x17F) return u'S';  // long s
    // These are kept out of the pair rule below; 0x149 would otherwise turn into 0x148.
    if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178) return c;
    // Pairs are upper-case first, except in two runs where the odd code point is.
    const bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // 0x101 goes to 0x100, and in the odd runs 0x13A goes to 0x139.
    const bool isLower = oddIsUpper ? (c % 2 == 0) : (c % 2 == 1);
    return isLower ? static_cast<char16_t>(c - 1) : c;
  }
  // Final sigma 0x3C2 shares the capital 0x3A3 with 0x3C3; plain subtraction would give 0x3A2,
  // which is no letter.
  if (c >= 0x3B1 && c <= 0x3C9)
    return c == 0x3C2 ? char16_t{0x3A3} : static_cast<char16_t>(c - 0x20);  // Greek
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);     // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

// Sizes can be compared first because FoldCase maps one code unit to one; surrogates are compared
// as they stand.
bool SamePathText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

}  // namespace platform
