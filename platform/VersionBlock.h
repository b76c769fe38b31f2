#pragma once
// Builds a version block in the standard VS_VERSIONINFO layout: the fixed
// file information, one or more string tables and the translation list.
// The build embeds the block it produces in the executable; tests craft
// blocks with it. Plain code without any system call, so it builds anywhere.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Four 16-bit numbers, most significant first: 1.4.2.17 is {1, 4, 2, 17}.
using TVersionNumbers = std::array<std::uint16_t, 4>;

struct TVersionStringTable {
  std::u16string Name;  // language and code page as eight hex digits, "040904E4"
  std::vector<std::pair<std::u16string, std::u16string>> Strings;  // key, value
};

struct TVersionInfoFields {
  TVersionNumbers FileVersion{};
  TVersionNumbers ProductVersion{};
  std::vector<TVersionStringTable> StringTables;
  // Language identifier and code page, in the order the block lists them.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Translations;
};

// The string table name for a translation: four upper-case hex digits of the
// language, then four of the code page.
std::u16string VersionStringTableName(std::uint16_t language, std::uint16_t codePage);

// The block's bytes. Throws std::length_error when the block or one of its
// parts would not fit the 16-bit lengths of the layout.
std::vector<std::uint8_t> BuildVersionBlock(const TVersionInfoFields& fields);

}  // namespace platform
