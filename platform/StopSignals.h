#pragma once
// The system's requests that a program stop (a service manager's stop, a
// shutdown, Ctrl+C, a closed terminal), heard while an object of this type
// lives: the first asks the run to stop through its stop source, so that it
// ends as a Stop button ends it; a second ends the process at once, as it
// would without us. POSIX: SIGTERM, SIGINT and SIGHUP. Windows: the
// console's Ctrl+C, Ctrl+Break, close, log-off and shut-down events, where
// the process has a console to receive them.

#include <stop_token>

namespace platform {

class TStopSignals {
 public:
  // One at a time in a process.
  explicit TStopSignals(std::stop_source stop);
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;
};

}  // namespace platform
