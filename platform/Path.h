#pragma once
// Path spelling of the platform: its separator, its drive delimiter (if any)
// and how two paths compare.

#include <string>
#include <string_view>

namespace platform {

// The separator the product writes wherever it speaks of a backslash.
char16_t PathDelimiter();

// True for the separator, and for the drive delimiter on platforms that have one.
bool IsFolderPartDelimiter(char16_t c);

// Everything up to and including the last separator or drive delimiter; empty when none.
std::u16string ExtractFolderPart(std::u16string_view path);

// The path with exactly one separator appended when its last character is not one.
std::u16string IncludeTrailingPathDelimiter(std::u16string_view path);

// The path without its last character when that is a separator.
std::u16string ExcludeTrailingPathDelimiter(std::u16string_view path);

// Whether the file system tells apart names that differ only in letter case.
bool PathsAreCaseSensitive();

// The full path of the running executable, and its folder with a trailing separator.
std::u16string ExecutablePath();
// A name as a full path: one given relative to the working folder (under a
// scheduler, often a system folder) gets that folder in front, so that the
// file written and the name the log shows are the same. Nothing is looked up
// but the working folder: links stay as they are. Empty stays empty.
std::u16string ExpandFileName(std::u16string_view name);
std::u16string ExecutableFolder();

}  // namespace platform
