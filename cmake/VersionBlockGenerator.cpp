// Writes a C++ source holding the program's version block, built from the
// project's version ("1.0.0.1"; missing numbers count as 0).
//
// Usage: tarnivox_version_block_generator <output.cpp> <version>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/VersionBlock.h"

namespace {

bool ParseVersion(std::string_view text, platform::TVersionNumbers& numbers) {
  numbers = {};
  std::size_t index = 0;
  while (true) {
    if (index == numbers.size()) return false;
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), numbers[index]);
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) return false;
    ++index;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

std::u16string Widen(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <output.cpp> <version>\n";
    return 2;
  }
  const std::string version = argv[2];
  platform::TVersionNumbers numbers;
  if (!ParseVersion(version, numbers)) {
    std::cerr << "not a version of up to four numbers 0-65535: '" << version << "'\n";
    return 1;
  }
  std::string fullVersion;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) fullVersion += '.';
    fullVersion += std::to_string(numbers[i]);
  }

  constexpr std::uint16_t kEnglishUnitedStates = 0x0409;
  constexpr std::uint16_t kWesternEuropeanCodePage = 0x04E4;  // 1252
  platform::TVersionInfoFields fields;
  fields.FileVersion = numbers;
  fields.ProductVersion = numbers;
  fields.Translations = {{kEnglishUnitedStates, kWesternEuropeanCodePage}};
  fields.StringTables = {{platform::VersionStringTableName(kEnglishUnitedStates, kWesternEuropeanCodePage),
                          {{u"CompanyName", u"Velqor, Inc."},
                           {u"FileDescription", u"Tarnivox Backup"},
                           {u"FileVersion", Widen(fullVersion)},
                           {u"LegalCopyright", u"Copyright (C) 2026 Velqor, Inc."},
                           {u"ProductName", u"Tarnivox Backup"},
                           {u"ProductVersion", Widen(fullVersion)}}}};

  std::ostringstream source;
  source << "// Generated from the project's version " << fullVersion << "; do not edit.\n"
         << "// The block sits in a section of its own and is marked used and retained,\n"
         << "// so that neither the compiler nor the linker drops it although no code\n"
         << "// refers to it: the program finds it by reading its own file.\n\n"
         << "extern const unsigned char TarnivoxVersionBlock[];\n"
         << "[[gnu::used, gnu::retain, gnu::section(\".tarnivox_version\")]]\n"
         << "alignas(4) const unsigned char TarnivoxVersionBlock[] = {";
  const std::vector<std::uint8_t> block = platform::BuildVersionBlock(fields);
  for (std::size_t i = 0; i < block.size(); ++i) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02x,", block[i]);
    source << (i % 12 == 0 ? "\n   " : "") << ' ' << byte;
  }
  source << "\n};\n";

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << source.str();
  out.close();
  if (!out) {
    std::cerr << "cannot write '" << argv[1] << "'\n";
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
