#include "cli/Main.h"

namespace cli {

int Main(const std::vector<std::u16string>&) { return 0; }

}  // namespace cli
