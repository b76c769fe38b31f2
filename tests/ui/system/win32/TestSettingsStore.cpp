// On Windows the store is the registry, which every test of a run shares:
// each test gets a key of its own, removed after it.

#include "platform/win32/WindowsApi.h"

#include <string>

#include "../../UiTestSupport.h"
#include "settings/Settings.h"

namespace {

std::u16string testKey;

}  // namespace

void UseTestSettingsStore(const std::filesystem::path& testFolder) {
  testKey = u"Software\\Velqor, Inc.\\Tarnivox Backup Tests\\" + testFolder.filename().u16string();
  settings::SetKey(testKey);
}

void DropTestSettingsStore() {
  ::RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(testKey.c_str()));
  settings::SetKey({});
}
