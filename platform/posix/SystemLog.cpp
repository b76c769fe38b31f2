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

// The kind shows only as its level: syslog has no event IDs, and a line's
// text says what happened. An entry of several lines becomes one, as a
// syslog daemon would otherwise show its line feeds as escapes.
void SendToSystemLog(TSystemLogEvent, TSystemLogLevel level, std::u16string_view text) {
  // The program's own name as the tag, whatever the executable was called;
  // the process id tells two overlapping runs apart.
  std::u16string joined;
  for (const char16_t c : text) {
    if (c == u'\n')
      joined += u"; ";
    else
      joined += c;
  }
  const std::string line = ToNative(joined);
  ::openlog("TarnivoxBackup", LOG_PID, LOG_USER);
  ::syslog(Priority(level), "%s", line.c_str());
  ::closelog();
}

}  // namespace platform::os
