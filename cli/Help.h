#pragma once
// What the program says of itself: its help text (the help window shows the
// same lines) and its version line.

#include <string>
#include <string_view>

namespace cli {

// The prefix of every line the program writes to its standard streams.
inline constexpr std::u16string_view kProgramTitle = u"Tarnivox Backup";

// The lines of the help window, joined by line feeds.
std::u16string HelpText();

// "Tarnivox Backup v<version>", the version from the running program's
// embedded version block.
std::u16string VersionText();

}  // namespace cli
