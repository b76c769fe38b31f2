#pragma once
// What the settings store holds on every system: typed values in the
// registry's byte forms and what a typed read makes of them; and the
// registry-export text in which a system without a registry keeps them:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Velqor, Inc.\Tarnivox Backup]
//   "Source Path"="/data/rec"
//   "Maximum Days"=dword:0000000a
//   "Start Time"=hex:00,00,00,00,00,00,e0,3f
//
// The text may hold other keys and values, and lines a person typed; setting
// a value changes only that value's lines and keeps every other line byte for
// byte, including lines that do not parse (which read as absent values).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"

namespace platform::common {

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

struct TRegistryValue {
  std::uint32_t Type = 0;
  std::vector<std::uint8_t> Data;
};

// A key path relative to the root: no leading or trailing "\".
std::u16string NormalizeRegistryKey(std::u16string_view key);

// The typed reads of the value found under the name (none: it is missing),
// with the registry's failures (ERegistryException).
std::u16string RegistryString(std::u16string_view name, const std::optional<TRegistryValue>& value);
std::int32_t RegistryInteger(std::u16string_view name, const std::optional<TRegistryValue>& value);
TDateTime RegistryDateTime(std::u16string_view name, const std::optional<TRegistryValue>& value);

// Raises "Failed to set data for '%s'".
[[noreturn]] void RaiseRegistrySetFailure(std::u16string_view name);

// One logical line of the text as it stands there (physical lines of a
// continued hex list joined by "\n"), with what it says where it parses.
struct TExportEntry {
  enum class TKind { Other, Section, Value };
  std::string Raw;
  TKind Kind = TKind::Other;
  std::optional<std::u16string> Key;    // Section: the key below our root; none for other roots
  std::u16string Name;                  // Value: the value name ("" for "@")
  std::optional<TRegistryValue> Value;  // Value: none when the data does not parse
};

// The whole text, line by line; keys below the current user's root.
struct TExportDocument {
  std::vector<TExportEntry> Entries;

  static TExportDocument Parse(std::string_view content);
  std::string Render() const;

  bool HasKey(std::u16string_view key) const;
  void AddKey(std::u16string_view key);

  // The value as the registry would hold it after importing the text: the
  // last line of that name in any section of the key that parses.
  std::optional<TRegistryValue> Find(std::u16string_view key, std::u16string_view name) const;

  // Replaces every line of that name in the key, parsed or not, by one line
  // at the place of the first; a new name goes after the key's last value.
  void Set(std::u16string_view key, std::u16string_view name, const TRegistryValue& value);
};

}  // namespace platform::common
