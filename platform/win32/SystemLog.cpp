#include "platform/SystemLog.h"

#include "platform/win32/WindowsApi.h"

#include <string>

#include "platform/common/SystemCalls.h"
#include "platform/win32/Win32Path.h"

namespace platform::os {

namespace {

WORD EventType(TSystemLogLevel level) {
  switch (level) {
    case TSystemLogLevel::kInformation: return EVENTLOG_INFORMATION_TYPE;
    case TSystemLogLevel::kWarning: return EVENTLOG_WARNING_TYPE;
    case TSystemLogLevel::kError: break;
  }
  return EVENTLOG_ERROR_TYPE;
}

// One event id for every entry: the text is the whole message. No message
// file is registered for the source, so the event viewer shows the text
// after its note that the description was not found.
constexpr DWORD kEventId = 1;

}  // namespace

void SendToSystemLog(TSystemLogLevel level, std::u16string_view text) {
  const HANDLE source = ::RegisterEventSourceW(nullptr, L"Tarnivox Backup");
  if (source == nullptr) return;
  const std::u16string message(text);
  const wchar_t* strings[] = {Wide(message)};
  ::ReportEventW(source, EventType(level), 0, kEventId, nullptr, 1, 0, strings, nullptr);
  ::DeregisterEventSource(source);
}

}  // namespace platform::os
