#include "platform/SystemLog.h"

#include <syslog.h>

#include <string>

#include "platform/Text.h"
#include "platform/common/SystemCalls.h"

namespace platform::os {

namespace {

int Priority(TSystemLogLevel level) {
  switch (level) {
    case TSystemLogLevel::kInformation: return LOG_INFO;
    case TSystemLogLevel::kWarning: return LOG_WARNING;
    case TSystemLogLevel::kError: break;
  }
  return LOG_ERR;
}

}  // namespace

void SendToSystemLog(TSystemLogLevel level, std::u16string_view text) {
  // The program's own name as the tag, whatever the executable was called;
  // the process id tells two overlapping runs apart.
  const std::string line = ToNative(text);
  ::openlog("TarnivoxBackup", LOG_PID, LOG_USER);
  ::syslog(Priority(level), "%s", line.c_str());
  ::closelog();
}

}  // namespace platform::os
