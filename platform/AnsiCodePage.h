#pragma once
// The 8-bit code page of the run log (Windows-1252 on every platform).

#include <string>
#include <string_view>

namespace platform {

// Converts wide text to the log's 8-bit code page. A character the code page
// cannot hold becomes its closest equivalent (an accented letter its base
// letter, a typographic dash or quote its ASCII form) or "?".
std::string ToAnsiCodePage(std::u16string_view text);

}  // namespace platform
