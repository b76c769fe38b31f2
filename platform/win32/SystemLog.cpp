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

}  // namespace

// The kind is the event ID, whose message in the program's table (the
// source's EventMessageFile, registered by the installer) puts the text in.
void SendToSystemLog(TSystemLogEvent event, TSystemLogLevel level, std::u16string_view text) {
  const HANDLE source = ::RegisterEventSourceW(nullptr, L"Tarnivox Backup");
  if (source == nullptr) return;
  // Event Viewer shows a line feed as a new line only after a carriage return.
  std::u16string message;
  for (const char16_t c : text) {
    if (c == u'\n' && (message.empty() || message.back() != u'\r')) message += u'\r';
    message += c;
  }
  const wchar_t* strings[] = {Wide(message)};
  ::ReportEventW(source, EventType(level), 0, static_cast<DWORD>(event), nullptr, 1, 0, strings, nullptr);
  ::DeregisterEventSource(source);
}

}  // namespace platform::os
