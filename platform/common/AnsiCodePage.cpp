#include "platform/AnsiCodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {
namespace {

constexpr char kUnmappable = '?';

// Bytes 0x80-0x9F of Windows-1252, which hold typographic characters instead
// of the C1 controls of Latin-1. Zero marks the five bytes the code page
// leaves undefined.
constexpr std::array<char16_t, 32> kHighControlBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Base letters of Latin Extended-A (U+0100-U+017F), for the letters the code
// page does not hold itself. The two IJ ligatures are spelt out separately.
constexpr std::string_view kLatinExtendedABase =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi"  // 0100-0131
    "??JjKkk"                                             // 0132-0138
    "LlLlLlLlLlNnNnNnnNn"                                 // 0139-014B
    "OoOoOoOo"                                            // 014C-0153
    "RrRrRrSsSsSsSsTtTtTt"                                // 0154-0167
    "UuUuUuUuUuUuWwYyYZzZzZzs";                           // 0168-017F
static_assert(kLatinExtendedABase.size() == 0x80);

// The byte a code page character is written as, or -1 when it has none.
int CodePageByte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (std::size_t i = 0; i < kHighControlBlock.size(); ++i) {
    if (kHighControlBlock[i] == c) return static_cast<int>(0x80 + i);
  }
  return -1;
}

// The closest equivalent of a character the code page cannot hold; empty
// when there is none.
std::string_view BestFit(char16_t c) {
  static constexpr std::string_view kLetters = kLatinExtendedABase;
  if (c == 0x132) return "IJ";
  if (c == 0x133) return "ij";
  if (c >= 0x100 && c <= 0x17F) return kLetters.substr(c - 0x100u, 1);
  switch (c) {
    case 0x0218: return "S";  // Romanian letters with comma below
    case 0x0219: return "s";
    case 0x021A: return "T";
    case 0x021B: return "t";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2015:
    case 0x2043:
    case 0x2212: return "-";
    case 0x201B:
    case 0x2032: return "'";
    case 0x201F:
    case 0x2033: return "\"";
    case 0x2024: return ".";
    case 0x2044:
    case 0x2215: return "/";
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x202F:
    case 0x205F:
    case 0x3000: return " ";
    default: break;
  }
  // Full-width forms of the ASCII characters.
  static constexpr char FullWidthAscii[] =
      "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  if (c >= 0xFF01 && c <= 0xFF5E) return std::string_view(FullWidthAscii + (c - 0xFF01), 1);
  return {};
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string ToAnsiCodePage(std::u16string_view text) {
  // Nearly every line a run logs is plain ASCII, which maps to itself.
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
    return std::string(text.begin(), text.end());
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c)) {
      // A character beyond the BMP is one character: one substitute, however
      // many code units it takes.
      if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
      out += kUnmappable;
      continue;
    }
    if (c >= 0xDC80 && c <= 0xDCFF) {
      // A byte of a file name that was not valid UTF-8: the log shows the
      // name's own byte rather than a substitute.
      out += static_cast<char>(c - 0xDC00);
      continue;
    }
    if (const int byte = CodePageByte(c); byte >= 0) {
      out += static_cast<char>(byte);
      continue;
    }
    const std::string_view fit = BestFit(c);
    if (fit.empty()) {
      out += kUnmappable;
    } else {
      out += fit;
    }
  }
  return out;
}

}  // namespace platform
