#include "cli/Main.h"

#include <clocale>
#include <cstdio>

#include "cli/Command.h"
#include "cli/Help.h"
#include "cli/Run.h"
#include "cli/Streams.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

namespace cli {

std::vector<std::u16string> Arguments(int argc, const char* const* argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::FromNative(argv[i]));
  return arguments;
}

int Main(const std::vector<std::u16string>& arguments, TProgram program) {
  // The window's toolkit takes the user's locale at its start; so does a run
  // without it, so that the system's texts in the log read the same.
  std::setlocale(LC_ALL, "");
  const TCommand command = ParseCommand(arguments, platform::Date());
  switch (command.Kind) {
    case TCommandKind::kUnattended: return RunUnattended(command.Run);
    case TCommandKind::kHelp: PrintText(HelpText()); return 0;
    case TCommandKind::kVersion: PrintText(VersionText()); return 0;
    case TCommandKind::kWindow: break;
  }
  if (program == TProgram::kWindow) return 0;
  std::fprintf(stderr, "%s\n",
               "Tarnivox Backup: give a source and a destination folder; --help shows the command line");
  return 2;
}

}  // namespace cli
