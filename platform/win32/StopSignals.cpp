#include "platform/StopSignals.h"

#include "platform/win32/WindowsApi.h"

#include <atomic>
#include <optional>

namespace platform {

namespace {

std::optional<std::stop_source> source;
std::atomic<int> received{0};

// Runs on a thread of its own that the system starts. FALSE hands the event
// on to the default handler, which ends the process.
BOOL WINAPI OnControl(DWORD) {
  if (received.fetch_add(1) >= 1 || !source) return FALSE;
  source->request_stop();
  return TRUE;
}

}  // namespace

TStopSignals::TStopSignals(std::stop_source stop) {
  received = 0;
  source = std::move(stop);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

TStopSignals::~TStopSignals() {
  ::SetConsoleCtrlHandler(OnControl, FALSE);
  source.reset();
}

}  // namespace platform
