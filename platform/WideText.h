#pragma once
// The program's UTF-16 texts as the Win32 W calls take them and give them
// back: the one pair of helpers for the platform layer and the Win32 window
// alike. Windows only, where wchar_t is 16 bits.

#include <cstddef>
#include <string>

namespace platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Win32 W calls take UTF-16");

inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}
// A text that ends at its first null.
inline std::u16string FromWide(const wchar_t* text) {
  return text == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(text));
}

}  // namespace platform
