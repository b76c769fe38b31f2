#pragma once
// The unattended command line: what the program does when it is given two
// folders (or asked for its help or version without a display). No window,
// no toolkit: both programs (the window's and the server's) end here.

#include <string>
#include <vector>

namespace cli {

// The arguments, the program's name not counted. Returns the exit status.
int Main(const std::vector<std::u16string>& arguments);

}  // namespace cli
