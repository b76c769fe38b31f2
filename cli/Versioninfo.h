#pragma once
// Reads string values from a program file's version block.

#include <string>
#include <string_view>

namespace cli {

// The value of key in the string table of the block's first translation, at
// most 20 characters; empty on any failure.
std::u16string GetVersionInfoValue(std::u16string_view fileName, std::u16string_view key);

// "FileVersion" cut before its third "."; with fewer dots, the whole value
// without leading and trailing blanks and control characters.
std::u16string GetShortFileVersion(std::u16string_view fileName);

}  // namespace cli
