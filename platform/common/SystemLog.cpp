#include "platform/SystemLog.h"

#include <mutex>
#include <utility>

#include "platform/common/SystemCalls.h"

namespace platform {
namespace {

std::mutex writerLock;
TSystemLogEventWriter replacement;

}  // namespace

TSystemLogLevel SystemLogLevel(TSystemLogEvent event) {
  switch (event) {
    case TSystemLogEvent::kRunCompleted:
    case TSystemLogEvent::kNotice: return TSystemLogLevel::kInformation;
    case TSystemLogEvent::kRunStopped:
    case TSystemLogEvent::kWarning: return TSystemLogLevel::kWarning;
    case TSystemLogEvent::kRunCompletedWithErrors:
    case TSystemLogEvent::kRunNotRun:
    case TSystemLogEvent::kError: break;
  }
  return TSystemLogLevel::kError;
}

TSystemLogEvent SystemLogNotice(TSystemLogLevel level) {
  switch (level) {
    case TSystemLogLevel::kInformation: return TSystemLogEvent::kNotice;
    case TSystemLogLevel::kWarning: return TSystemLogEvent::kWarning;
    case TSystemLogLevel::kError: break;
  }
  return TSystemLogEvent::kError;
}

void SetSystemLogWriter(TSystemLogWriter writer) {
  if (!writer) {
    SetSystemLogEventWriter({});
    return;
  }
  SetSystemLogEventWriter([writer = std::move(writer)](TSystemLogEvent, TSystemLogLevel level,
                                                       std::u16string_view text) { writer(level, text); });
}

void SetSystemLogEventWriter(TSystemLogEventWriter writer) {
  const std::lock_guard lock(writerLock);
  replacement = std::move(writer);
}

void WriteSystemLog(TSystemLogEvent event, std::u16string_view text) {
  const TSystemLogLevel level = SystemLogLevel(event);
  {
    const std::lock_guard lock(writerLock);
    if (replacement) {
      replacement(event, level, text);
      return;
    }
  }
  os::SendToSystemLog(event, level, text);
}

void WriteSystemLog(TSystemLogLevel level, std::u16string_view text) {
  WriteSystemLog(SystemLogNotice(level), text);
}

}  // namespace platform
