#pragma once
// The unattended command line: what a program does when it is given two
// folders (or asked for its help or version without a display). No window,
// no toolkit: both programs (the window's and the server's) end here.

#include <string>
#include <vector>

namespace cli {

// Which program asks: the window's takes fewer than two arguments as its
// own business (here: nothing to do, exit 0); the server's has no window
// and says how to call it.
enum class TProgram { kWindow, kServer };

// A POSIX program's arguments as the system gave them, its name not counted,
// decoded losslessly, so that a folder whose name is not valid UTF-8 can
// still be named.
std::vector<std::u16string> Arguments(int argc, const char* const* argv);

// The arguments, the program's name not counted. Returns the exit status.
int Main(const std::vector<std::u16string>& arguments, TProgram program = TProgram::kServer);

}  // namespace cli
