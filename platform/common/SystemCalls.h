#pragma once
// The calls that the portable code of the platform layer makes into the
// system. The folder of each system (platform/posix, platform/win32) defines
// them, beside the facilities of the public headers.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SystemLog.h"

namespace platform::os {

// The system's own text for an error code, untrimmed.
std::u16string SystemMessage(int code);

// The local date and time of the system clock, as the calendar shows it. The
// second may be 60 during a leap second. None when the clock cannot be read.
struct TLocalTime {
  int Year = 0;
  unsigned Month = 0;
  unsigned Day = 0;
  unsigned Hour = 0;
  unsigned Minute = 0;
  unsigned Second = 0;
  unsigned Millisecond = 0;
};
std::optional<TLocalTime> LocalNow();

// Seconds on a clock that never jumps, from an arbitrary start.
double SteadySeconds();

// Seconds east of universal time that local time stood at, at the instant
// given in seconds since 1970 (universal time); 0 when the system cannot say.
long UtcOffsetAt(std::time_t instant);

// One entry in the system's log; failures are silent.
void SendToSystemLog(TSystemLogEvent event, TSystemLogLevel level, std::u16string_view text);

}  // namespace platform::os
