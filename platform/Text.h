#pragma once
// Wide text and its boundary with the operating system.
//
// Text in memory is UTF-16 (std::u16string), as the window toolkit holds it.
// Names handed to or received from the system are bytes; on POSIX they are
// UTF-8 by convention but nothing guarantees it, so the conversion is
// lossless: every byte that is not part of valid UTF-8 becomes a lone
// surrogate U+DC80..U+DCFF and turns back into the same byte on the way out.
// A file the system allows is therefore never unreachable.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// System bytes (UTF-8 where valid) to UTF-16; invalid bytes map to U+DC80+byte.
std::u16string FromNative(std::string_view bytes);

// UTF-16 to system bytes; lone surrogates U+DC80..U+DCFF become their byte again,
// any other lone surrogate becomes U+FFFD.
std::string ToNative(std::u16string_view text);

// Decimal text of an integer, no padding, no group separators.
std::u16string IntToStr(std::int64_t value);

// Strict integer conversion: optional leading blanks or tabs, optional sign,
// then decimal digits, or hexadecimal digits after "$", "x" or "0x" (either
// case), and nothing after them. A decimal value must fit 32 bits signed; a
// hexadecimal one may spell all 32 bits ("$FFFFFFFF" is -1).
bool TryStrToInt(std::u16string_view text, std::int32_t& value);

// ASCII letters compared without regard to case; every other code unit exactly.
bool SameTextAscii(std::u16string_view a, std::u16string_view b);

// A code unit's upper case, for the scripts that folder names of our users
// are written in (ASCII, Latin-1, Latin Extended-A, basic Greek and
// Cyrillic): fixed rather than the C library's, so that no comparison
// depends on the locale the program runs in.
char16_t FoldCase(char16_t c);
// Equal but for letter case, as FoldCase sees it.
bool SamePathText(std::u16string_view a, std::u16string_view b);

}  // namespace platform
