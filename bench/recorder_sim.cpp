// A multi-channel audio recorder, for the benchmark: it writes what such a
// recorder writes, when it writes it, and measures how late each write
// finished. Not part of the product.
//
//   recorder_sim <root> [--channels 8] [--seconds 0] [--part-seconds 3600]
//
// Every 20 ms it writes one block per channel (48 kHz, 24-bit, mono: 2,880
// bytes) to <root>/RecNN/<yyyymmdd>/<hhmmss>.wav, one file per channel per
// part, named after the part's start. The sync pattern of a careful recorder:
// once a second it writes the sizes so far into each file's header and
// fdatasync()s the file, so that a power loss costs at most a second and
// leaves a readable file; at a new part it closes the old files after a last
// header and fsync(), and fsync()s the day folder once the new files are
// there. The write is done from the thread that waits for the block, at the
// normal priority, as a recorder's disk thread is.
//
// SIGUSR1 starts the measurement afresh (the benchmark sends it when the
// backup starts); SIGTERM or SIGINT, or the end of --seconds, stops it, and
// it prints one line:
//   blocks=<n> max_ms=<x> p999_ms=<y> over_100ms=<z>
//
// Build: c++ -std=c++20 -O2 -I. bench/recorder_sim.cpp -o recorder_sim

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/RecorderLateness.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr int kBytesPerSample = 3;
constexpr auto kPeriod = 20ms;
constexpr int kFramesPerBlock = kRate / 50;
constexpr int kBlockBytes = kFramesPerBlock * kBytesPerSample;
constexpr int kBlocksPerSync = 50;  // one second
constexpr auto kBuffer = 100ms;
constexpr int kHeaderBytes = 44;

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t restartRequested = 0;

void OnStop(int) { stopRequested = 1; }
void OnRestart(int) { restartRequested = 1; }

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "recorder_sim: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void PutLe(unsigned char* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A PCM WAVE header for dataBytes of audio.
std::array<unsigned char, kHeaderBytes> Header(std::uint32_t dataBytes) {
  std::array<unsigned char, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  PutLe(&h[4], 36 + dataBytes, 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  PutLe(&h[16], 16, 4);
  PutLe(&h[20], 1, 2);  // PCM
  PutLe(&h[22], 1, 2);  // one channel per file
  PutLe(&h[24], kRate, 4);
  PutLe(&h[28], kRate * kBytesPerSample, 4);
  PutLe(&h[32], kBytesPerSample, 2);
  PutLe(&h[34], 8 * kBytesPerSample, 2);
  std::memcpy(&h[36], "data", 4);
  PutLe(&h[40], dataBytes, 4);
  return h;
}

void WriteAll(int fd, const void* data, std::size_t size, off_t at) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = at >= 0 ? ::pwrite(fd, bytes, size, at) : ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail("write");
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    if (at >= 0) at += written;
  }
}

class Part {
 public:
  Part(const std::string& root, int channels) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char day[16];
    char name[16];
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    std::strftime(name, sizeof name, "%H%M%S", &local);
    for (int c = 1; c <= channels; ++c) {
      char channel[16];
      std::snprintf(channel, sizeof channel, "Rec%02d", c);
      const std::string channelFolder = root + "/" + channel;
      const std::string folder = channelFolder + "/" + day;
      ::mkdir(channelFolder.c_str(), 0755);
      ::mkdir(folder.c_str(), 0755);
      const std::string file = folder + "/" + name + ".wav";
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) Fail(file);
      const auto header = Header(0);
      WriteAll(fd, header.data(), header.size(), -1);
      files_.push_back(fd);
      folders_.push_back(folder);
    }
    // The new names last through a power loss only once their folders do.
    for (const std::string& folder : folders_) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) Fail(folder);
      ::fsync(fd);
      ::close(fd);
    }
  }

  ~Part() {
    for (const int fd : files_) {
      const auto header = Header(dataBytes_);
      WriteAll(fd, header.data(), header.size(), 0);
      ::fsync(fd);
      ::close(fd);
    }
  }

  void WriteBlock(const unsigned char* block) {
    for (const int fd : files_) WriteAll(fd, block, kBlockBytes, -1);
    dataBytes_ += kBlockBytes;
  }

  void Sync() {
    const auto header = Header(dataBytes_);
    for (const int fd : files_) {
      WriteAll(fd, header.data(), header.size(), 0);
      ::fdatasync(fd);
    }
  }

 private:
  std::vector<int> files_;
  std::vector<std::string> folders_;
  std::uint32_t dataBytes_ = 0;
};

void Print(const std::vector<bench::TNanoseconds>& lateness) {
  const bench::TLatenessSummary s = bench::Summarize(lateness, kBuffer);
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
  const std::string root = argv[1];
  int channels = 8;
  long seconds = 0;  // 0: until stopped
  long partSeconds = 3600;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (option == "--channels")
      channels = static_cast<int>(value);
    else if (option == "--seconds")
      seconds = value;
    else if (option == "--part-seconds")
      partSeconds = value;
    else {
      std::fprintf(stderr, "recorder_sim: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (channels < 1 || partSeconds < 1 || seconds < 0) {
    std::fprintf(stderr, "recorder_sim: bad value\n");
    return 2;
  }
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  ::sigaction(SIGTERM, &stop, nullptr);
  ::sigaction(SIGINT, &stop, nullptr);
  struct sigaction restart {};
  restart.sa_handler = OnRestart;
  ::sigaction(SIGUSR1, &restart, nullptr);
  ::mkdir(root.c_str(), 0755);

  // Audio that is not all zeros, as a file system may treat zeros apart.
  std::vector<unsigned char> block(kBlockBytes);
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<unsigned char>((i * 2654435761U) >> 13);

  const long blocksPerPart = partSeconds * 50;
  const long lastBlock = seconds > 0 ? seconds * 50 : -1;
  std::vector<bench::TNanoseconds> lateness;
  lateness.reserve(static_cast<std::size_t>(seconds > 0 ? seconds * 50 : 3600 * 50));

  const auto start = Clock::now();
  const bench::TNanoseconds origin = start.time_since_epoch();
  auto part = std::make_unique<Part>(root, channels);
  for (long k = 0; !stopRequested && k != lastBlock; ++k) {
    const bench::TNanoseconds ready = bench::BlockReady(origin, k, kPeriod);
    std::this_thread::sleep_until(Clock::time_point(ready));
    if (restartRequested) {
      restartRequested = 0;
      lateness.clear();
    }
    if (k > 0 && k % blocksPerPart == 0) part = std::make_unique<Part>(root, channels);
    part->WriteBlock(block.data());
    if ((k + 1) % kBlocksPerSync == 0) part->Sync();
    lateness.push_back(bench::Lateness(ready, Clock::now().time_since_epoch()));
  }
  part.reset();
  Print(lateness);
  return 0;
}
