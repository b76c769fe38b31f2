// The event source as the installer registers it: the key under the
// Application log, whose EventMessageFile names the program, and in that
// program a message for every kind of entry, found by its event ID with the
// entry's text put in, as Event Viewer shows it.

#include "platform/SystemLog.h"

#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

// The program's path, when the build has it; else this test program, which
// carries the same table beside the same version block.
std::wstring MessageFile() {
#ifdef TARNIVOX_PROGRAM
  std::string unix = TARNIVOX_PROGRAM;
  std::replace(unix.begin(), unix.end(), '/', '\\');
  return L"Z:" + std::wstring(unix.begin(), unix.end());
#else
  wchar_t path[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return std::wstring(path, length);
#endif
}

// A source of its own per process under the machine's key (the test's Wine
// prefix, or an administrator's Windows), removed at the end.
class EventSource : public testing::Test {
 protected:
  void SetUp() override {
    key_ = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Tarnivox Backup Test " +
           std::to_wstring(::GetCurrentProcessId());
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
      GTEST_SKIP() << "the machine's event log key cannot be written by this account";
    const std::wstring file = MessageFile();
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    EXPECT_EQ(::RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                               reinterpret_cast<const BYTE*>(file.c_str()),
                               static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types),
                               sizeof types),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
  void TearDown() override { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str()); }

  // What Event Viewer does: the source's message file as registered, its
  // environment variables expanded, opened for its resources alone.
  HMODULE OpenMessageFile() const {
    wchar_t value[MAX_PATH * 4];
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key_.c_str(), L"EventMessageFile", RRF_RT_REG_SZ, nullptr, value,
                       &size) != ERROR_SUCCESS)
      return nullptr;
    return ::LoadLibraryExW(value, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  }

  std::wstring key_;
};

std::wstring Format(HMODULE module, DWORD id, const wchar_t* insert) {
  DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(insert)};
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER, module,
      id, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), reinterpret_cast<wchar_t*>(&text), 0,
      reinterpret_cast<va_list*>(arguments));
  if (length == 0)
    return L"<no message " + std::to_wstring(id) + L", error " + std::to_wstring(::GetLastError()) + L">";
  std::wstring result(text, length);
  ::LocalFree(text);
  return result;
}

TEST_F(EventSource, RegisteredMessageFileHoldsEveryKindsMessage) {
  const HMODULE module = OpenMessageFile();
  ASSERT_NE(module, nullptr) << "cannot open "
                             << testing::PrintToString(
                                    std::u16string(reinterpret_cast<const char16_t*>(MessageFile().c_str())));
  struct Row {
    TSystemLogEvent Event;
    const wchar_t* Heading;  // the line before the text; none for a notice
  };
  const Row rows[] = {
      {TSystemLogEvent::kRunCompleted, L"The backup completed.\r\n"},
      {TSystemLogEvent::kRunCompletedWithErrors, L"The backup completed with errors.\r\n"},
      {TSystemLogEvent::kRunNotRun, L"The backup could not run.\r\n"},
      {TSystemLogEvent::kRunStopped, L"The backup was stopped before its end.\r\n"},
      {TSystemLogEvent::kNotice, L""},
      {TSystemLogEvent::kWarning, L""},
      {TSystemLogEvent::kError, L""},
  };
  ASSERT_EQ(std::size(rows), kSystemLogEvents.size()) << "a kind without a row";
  const wchar_t* insert = L"Source: D:\\Recorder 100% (a %1 stays as it is)";
  for (const Row& row : rows) {
    const DWORD id = static_cast<DWORD>(row.Event);
    EXPECT_EQ(Format(module, id, insert), std::wstring(row.Heading) + insert) << id;
  }
  ::FreeLibrary(module);
}

}  // namespace
}  // namespace platform
