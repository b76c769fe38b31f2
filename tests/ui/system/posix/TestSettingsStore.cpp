// On POSIX the store is a file below $XDG_CONFIG_HOME: each test points it
// into its own folder.

#include <cstdlib>

#include "../../UiTestSupport.h"

void UseTestSettingsStore(const std::filesystem::path& testFolder) {
  ::setenv("XDG_CONFIG_HOME", (testFolder / "config").c_str(), 1);
}

void DropTestSettingsStore() {}
