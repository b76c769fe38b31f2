#include "platform/SystemLog.h"

#include <syslog.h>

#include <mutex>
#include <string>
#include <utility>

#include "platform/Text.h"

namespace platform {

namespace {

std::mutex writerLock;
TSystemLogWriter replacement;

int Priority(TSystemLogLevel level) {
  switch (level) {
    case TSystemLogLevel::kInformation:
      return LOG_INFO;
    case TSystemLogLevel::kWarning:
      return LOG_WARNING;
    case TSystemLogLevel::kError:
      break;
  }
  return LOG_ERR;
}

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
  // The program's own name as the tag, whatever the executable was called;
  // the process id tells two overlapping runs apart.
  const std::string line = ToNative(text);
  ::openlog("TarnivoxBackup", LOG_PID, LOG_USER);
  ::syslog(Priority(level), "%s", line.c_str());
  ::closelog();
}

}  // namespace platform
