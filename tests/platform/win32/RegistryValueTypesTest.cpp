// What only the Windows registry has: the types another program sees, and
// values another program wrote with the wrong size or type.

#include "platform/Registry.h"

#include "platform/win32/WindowsApi.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "platform/Text.h"

namespace platform {
namespace {

// The real registry of the test's own Wine prefix (or of the test account),
// under a key of its own that the test removes. The key is the process's own:
// ctest runs each case as a process of its own, several at once, and a
// shared key would be removed under a case that is still using it.
class RegistryValueTypes : public testing::Test {
 protected:
  void SetUp() override {
    key_ = L"Software\\Tarnivox Tests\\Registry-" + std::to_wstring(::GetCurrentProcessId());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
  }
  void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
  std::u16string Key() const { return reinterpret_cast<const char16_t*>(key_.c_str()); }

  void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) const {
    HKEY key = nullptr;
    ASSERT_EQ(
        ::RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    ::RegCloseKey(key);
  }

  std::wstring key_;
};

// The types a person looking with the registry editor sees.
TEST_F(RegistryValueTypes, AreTheRegistrysOwn) {
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"\\" + Key() + u"\\", true));
    registry.WriteString(u"Source Path", u"C:\\Aufnahmen");
    registry.WriteInteger(u"Maximum Days", -10);
    registry.WriteDateTime(u"Start Time", 0.5);
  }
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(::RegQueryValueExW(key, L"Source Path", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(::RegQueryValueExW(key, L"Maximum Days", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(::RegQueryValueExW(key, L"Start Time", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  ::RegCloseKey(key);
}

TEST_F(RegistryValueTypes, DamagedValuesFailAsTheRegistrySays) {
  const std::uint16_t shortDword = 7;
  SetRaw(L"Maximum Days", REG_DWORD, &shortDword, sizeof shortDword);
  SetRaw(L"Source Path", REG_DWORD, &shortDword, sizeof shortDword);
  SetRaw(L"Start Time", REG_SZ, L"noon", 10);
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(Key(), false));
  EXPECT_THROW(registry.ReadInteger(u"Maximum Days"), ERegistryException);
  EXPECT_THROW(registry.ReadString(u"Source Path"), ERegistryException);
  EXPECT_THROW(registry.ReadDateTime(u"Start Time"), ERegistryException);
  try {
    registry.ReadInteger(u"Missing");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(ToNative(e.Message()), "Failed to get data for 'Missing'");
  }
}

}  // namespace
}  // namespace platform
