// The settings store as the window uses it, on either system's store (the
// registry of the test's own key on Windows, a file in a temporary
// configuration home on POSIX): keys open only when they exist or may be
// made, values come back with their types, and every failure raises the
// registry's message. Each store's own forms: posix/RegistryFileStoreTest.cpp,
// win32/RegistryValueTypesTest.cpp.

#include "platform/Registry.h"

#ifdef _WIN32
#include "platform/win32/WindowsApi.h"
#endif

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "platform/Text.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

// A store of the test's own. On Windows the key is the process's own: ctest
// runs each case as a process of its own, several at once, and a shared key
// would be removed under a case that is still using it.
class RegistryTest : public testing::Test {
 protected:
#ifdef _WIN32
  void SetUp() override {
    key_ = L"Software\\Tarnivox Tests\\Registry-" + std::to_wstring(::GetCurrentProcessId());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
  }
  void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
  std::u16string Key() const { return reinterpret_cast<const char16_t*>(key_.c_str()); }
  std::wstring key_;
#else
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
      if (const char* old = std::getenv(name)) saved_.emplace_back(name, old);
    ::setenv("HOME", temp_.Path("home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", temp_.Path("config").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::u16string Key() const { return u"Software\\Tarnivox Tests\\Registry"; }
  TempFolder temp_;
  std::vector<std::pair<std::string, std::string> > saved_;
#endif
};

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ERegistryException& e) {
    return ToNative(e.Message());
  }
  return "(no failure)";
}

TEST_F(RegistryTest, AKeyOpensOnlyWhenItExistsOrMayBeMade) {
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKey(Key(), false)) << "not there yet";
  ASSERT_TRUE(registry.OpenKey(u"\\" + Key() + u"\\", true));
  EXPECT_EQ(registry.ReadString(u"Source Path"), u"");
  registry.CloseKey();
  EXPECT_TRUE(registry.OpenKey(Key(), false));
  registry.CloseKey();

  // Key names compare without regard to case, as the registry's do.
  std::u16string upper = Key();
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  EXPECT_TRUE(registry.OpenKey(upper, false));
  EXPECT_FALSE(registry.OpenKey(Key() + u"\\Other", false));
}

TEST_F(RegistryTest, ValuesRoundTripWithTheirTypes) {
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key(), true));
    TRegistryBatch batch;
    batch.WriteString(u"Source Path", u"C:\\Aufnahmen\\Kan\u00e4le \"A\"");
    batch.WriteInteger(u"Maximum Days", -10);
    batch.WriteBool(u"Auto Start", true);
    batch.WriteDateTime(u"Start Time", 0.5);
    registry.Write(batch);
    registry.WriteString(u"", u"default");
    registry.WriteString(u"Log File", u"");
    registry.WriteInteger(u"Days", 10);
    registry.WriteBool(u"Preview", false);
    registry.WriteString(u"Source Path", u"/d/\u00e9\U0001F600");  // replaces the first
  }
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(Key(), false));
  EXPECT_EQ(registry.ReadString(u"Source Path"), u"/d/\u00e9\U0001F600");
  EXPECT_EQ(registry.ReadInteger(u"Maximum Days"), -10);
  EXPECT_TRUE(registry.ReadBool(u"Auto Start"));
  EXPECT_EQ(registry.ReadDateTime(u"Start Time"), 0.5);
  EXPECT_EQ(registry.ReadString(u""), u"default");
  EXPECT_EQ(registry.ReadString(u"Log File"), u"");
  EXPECT_EQ(registry.ReadInteger(u"Days"), 10);
  EXPECT_FALSE(registry.ReadBool(u"Preview"));
  EXPECT_EQ(registry.ReadString(u"Missing"), u"");
}

TEST_F(RegistryTest, ReadsOfTheWrongTypeOrOfNothingRaise) {
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key(), true));
    registry.WriteString(u"Text", u"noon");
    registry.WriteInteger(u"Number", 7);
  }
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(Key(), false));
  struct Row {
    const char* rule;
    std::function<void()> read;
    const char* message;  // null: any message
  };
  const Row rows[] = {
      {"a missing integer", [&] { registry.ReadInteger(u"Missing"); }, "Failed to get data for 'Missing'"},
      {"a text read as an integer", [&] { registry.ReadInteger(u"Text"); }, nullptr},
      {"a text read as a time", [&] { registry.ReadDateTime(u"Text"); }, nullptr},
      {"an integer read as a text", [&] { registry.ReadString(u"Number"); },
       "Invalid data type for 'Number'"},
      {"an integer read as a time", [&] { registry.ReadDateTime(u"Number"); }, nullptr},
      {"a missing time", [&] { registry.ReadDateTime(u"Missing"); }, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const std::string message = MessageOf(row.read);
    EXPECT_NE(message, "(no failure)");
    if (row.message != nullptr) {
      EXPECT_EQ(message, row.message);
    }
  }
}

TEST_F(RegistryTest, WritesToAClosedKeyFail) {
  TRegistry registry;
  EXPECT_EQ(MessageOf([&] { registry.WriteInteger(u"Maximum Days", 1); }),
            "Failed to set data for 'Maximum Days'");
  TRegistryBatch batch;
  batch.WriteString(u"Source Path", u"x");
  EXPECT_EQ(MessageOf([&] { registry.Write(batch); }), "Failed to set data for 'Source Path'");
}

}  // namespace
}  // namespace platform
