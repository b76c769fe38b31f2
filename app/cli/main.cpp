// The server's program, tarnivox-backup: the unattended command line alone,
// with no toolkit linked, for a machine that has no desktop.

#include <string>
#include <vector>

#include "cli/Main.h"
#include "platform/Text.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::FromNative(argv[i]));
  return cli::Main(arguments);
}
