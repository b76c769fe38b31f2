#include "platform/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A handler may do little: it counts, hands the signal to the watcher
// through a pipe and, on the second, gives the signal its default action.
std::atomic<int> received{0};
int pipeEnds[2] = {-1, -1};
std::thread watcher;
struct sigaction previous[3];

void OnSignal(int number) {
  const int saved = errno;
  if (received.fetch_add(1) >= 1) {
    ::signal(number, SIG_DFL);
    ::raise(number);
  }
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
  errno = saved;
}

}  // namespace

TStopSignals::TStopSignals(std::stop_source stop) {
  received = 0;
  if (::pipe(pipeEnds) != 0) return;
  ::fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
  watcher = std::thread([stop]() mutable {
    char byte = 0;
    for (;;) {
      const ssize_t got = ::read(pipeEnds[0], &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      // 0 (the end of the pipe) or a byte of 0: this object goes away.
      if (got <= 0 || byte == 0) return;
      stop.request_stop();
    }
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // The run's own calls go on where a signal meets them.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous[i]);
}

TStopSignals::~TStopSignals() {
  if (pipeEnds[1] < 0) return;
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
  watcher.join();
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

}  // namespace platform
