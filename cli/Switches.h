#pragma once
// Which argument is a switch, and what value a switch carries. Switches
// begin with "/" or "-"; names match by prefix, their letters in either
// case; a value follows the name (one ":" between them is dropped) or is the
// next argument when that is no switch.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

using TArguments = std::vector<std::u16string>;

// On POSIX every absolute path begins with "/", the switch character: an
// argument beginning with "/" is a switch only when no further "/" stands
// before its first ":" (or anywhere, when it has none), so that /Logs/rec is
// a folder while /Log:/var/log/b.log is a switch.
bool IsSwitch(std::u16string_view argument);

// The first argument that is the switch name (a prefix match), with its
// value (empty when it has none); none when no argument is.
std::optional<std::u16string> FindSwitch(const TArguments& arguments, std::u16string_view name);

// A switch without a value, named in full: /Background, -background.
bool HasFlag(const TArguments& arguments, std::u16string_view name);

// Whether an argument is one of the program's own switches, named in full,
// with or without its value: /CatchUp, -catchup, /Maxage:3. Such an
// argument in a folder's place means the folder was left out.
bool IsOwnSwitch(std::u16string_view argument);

}  // namespace cli
