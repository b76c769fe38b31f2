#include "platform/SystemLog.h"

#include "platform/win32/WindowsApi.h"

#include <mutex>
#include <string>
#include <utility>

#include "platform/win32/Win32Path.h"

namespace platform {

namespace {

std::mutex writerLock;
TSystemLogWriter replacement;

WORD EventType(TSystemLogLevel level) {
  switch (level) {
    case TSystemLogLevel::kInformation:
      return EVENTLOG_INFORMATION_TYPE;
    case TSystemLogLevel::kWarning:
      return EVENTLOG_WARNING_TYPE;
    case TSystemLogLevel::kError:
      break;
  }
  return EVENTLOG_ERROR_TYPE;
}

// One event id for every entry: the text is the whole message. No message
// file is registered for the source, so the event viewer shows the text
// after its note that the description was not found.
constexpr DWORD kEventId = 1;

}  // namespace

void SetSystemLogWriter(TSystemLogWriter writer) {
  const std::lock_guard lock(writerLock);
  replacement = std::move(writer);
}

void WriteSystemLog(TSystemLogLevel level, std::u16string_view text) {
  {
    const std::lock_guard lock(writerLock);
    if (replacement) {
      replacement(level, text);
      return;
    }
  }
  const HANDLE source = ::RegisterEventSourceW(nullptr, L"Tarnivox Backup");
  if (source == nullptr) return;
  const std::u16string message(text);
  const wchar_t* strings[] = {win32::Wide(message)};
  ::ReportEventW(source, EventType(level), 0, kEventId, nullptr, 1, 0, strings, nullptr);
  ::DeregisterEventSource(source);
}

}  // namespace platform
