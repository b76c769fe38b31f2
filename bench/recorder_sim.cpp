// A multi-channel audio recorder, for the benchmark: it writes what such a
// recorder writes, when it writes it, and measures how late each write
// finished (RecorderSim.h). Not part of the product.
//
//   recorder_sim <root> [--channels 8] [--seconds 0] [--part-seconds 3600]
//
// SIGUSR1 (POSIX) starts the measurement afresh (the benchmark sends it when
// the backup starts); SIGTERM or SIGINT (Ctrl+C), or the end of --seconds,
// stops it, and it prints one line:
//   blocks=<n> max_ms=<x> p999_ms=<y> over_100ms=<z>
//
// Build: c++ -std=c++20 -O2 -I. bench/recorder_sim.cpp -o recorder_sim
// (for Windows: x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -I. -static ...)

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/RecorderSim.h"

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<bool> restartRequested{false};

extern "C" void OnStop(int) { stopRequested = true; }
#ifdef SIGUSR1
extern "C" void OnRestart(int) { restartRequested = true; }
#endif

void Print(const std::vector<bench::TNanoseconds>& lateness) {
  const bench::TLatenessSummary s = bench::Summarize(lateness, bench::recorder::kBuffer);
  const auto ms = [](bench::TNanoseconds t) { return std::chrono::duration<double, std::milli>(t).count(); };
  std::printf("blocks=%zu max_ms=%.1f p999_ms=%.1f over_100ms=%zu\n", s.Blocks, ms(s.Max), ms(s.P999),
              s.OverBuffer);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: recorder_sim <root> [--channels 8] [--seconds 0] [--part-seconds 3600]\n");
    return 2;
  }
  bench::recorder::TOptions options;
  options.Root = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (option == "--channels")
      options.Channels = static_cast<int>(value);
    else if (option == "--seconds")
      options.Seconds = value;
    else if (option == "--part-seconds")
      options.PartSeconds = value;
    else {
      std::fprintf(stderr, "recorder_sim: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (options.Channels < 1 || options.PartSeconds < 1 || options.Seconds < 0) {
    std::fprintf(stderr, "recorder_sim: bad value\n");
    return 2;
  }
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);
#ifdef SIGUSR1
  std::signal(SIGUSR1, OnRestart);
#endif
  try {
    Print(bench::recorder::Record(options, stopRequested, restartRequested));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "recorder_sim: %s\n", error.what());
    return 1;
  }
  return 0;
}
