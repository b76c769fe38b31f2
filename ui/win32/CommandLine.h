#pragma once
// The program's arguments from its command line. Blanks and tabs separate
// them and double quotes group them; a backslash is a path separator and
// nothing more, so that a quoted folder ending in one ("D:\Recorder\") stays
// one argument. The system's own splitting takes a backslash before a quote
// for an escape and would merge it with the next argument, and the run would
// then not start.

#include <string>
#include <string_view>
#include <vector>

namespace ui::win32 {

// The arguments, the program's name (the first item) left out. An argument
// given as "" is kept, empty.
std::vector<std::u16string> CommandLineArguments(std::u16string_view commandLine);

}  // namespace ui::win32
