#pragma once
// The recorder simulator's recorder (recorder_sim.cpp has its command line):
// every 20 ms one block per channel (48 kHz, 24-bit, mono: 2,880 bytes) to
// <root>/RecNN/<yyyymmdd>/<hhmmss>.wav, one file per channel per part, named
// after the part's start. The sync pattern of a careful recorder: once a
// second it writes the sizes so far into each file's header and flushes the
// file's data to the disk, so that a power loss costs at most a second and
// leaves a readable file; at a new part it closes the old files after a last
// header and flush, and (on POSIX) syncs the day folder once the new files
// are there. The write is done from the thread that waits for the block, at
// the normal priority, as a recorder's disk thread is.
//
// Not part of the product: it stands beside the benchmark, so it makes its
// few system calls itself, for both systems, rather than through the
// product's platform layer.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/RecorderLateness.h"

namespace bench::recorder {

using Clock = std::chrono::steady_clock;

inline constexpr int kRate = 48000;
inline constexpr int kBytesPerSample = 3;
inline constexpr std::chrono::milliseconds kPeriod{20};
inline constexpr int kFramesPerBlock = kRate / 50;
inline constexpr int kBlockBytes = kFramesPerBlock * kBytesPerSample;
inline constexpr int kBlocksPerSync = 50;  // one second
inline constexpr std::chrono::milliseconds kBuffer{100};
inline constexpr int kHeaderBytes = 44;

inline void PutLe(unsigned char* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A PCM WAVE header for dataBytes of audio.
inline std::array<unsigned char, kHeaderBytes> Header(std::uint32_t dataBytes) {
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

[[noreturn]] inline void Fail(const std::string& what) {
#ifdef _WIN32
  throw std::runtime_error(what + ": error " + std::to_string(::GetLastError()));
#else
  throw std::runtime_error(what + ": " + std::strerror(errno));
#endif
}

inline void MakeFolder(const std::string& path) {
#ifdef _WIN32
  ::CreateDirectoryA(path.c_str(), nullptr);
#else
  ::mkdir(path.c_str(), 0755);
#endif
}

// One recording, written at offsets of its own (the header at 0, the audio
// at its end).
class TRecording {
 public:
  explicit TRecording(const std::string& path) {
#ifdef _WIN32
    handle_ = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) Fail(path);
#else
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) Fail(path);
#endif
  }
  ~TRecording() {
#ifdef _WIN32
    ::CloseHandle(handle_);
#else
    ::close(fd_);
#endif
  }
  TRecording(const TRecording&) = delete;
  TRecording& operator=(const TRecording&) = delete;

  void WriteAt(const void* data, std::size_t size, std::uint64_t at) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
#ifdef _WIN32
      OVERLAPPED where{};
      where.Offset = static_cast<DWORD>(at);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD written = 0;
      if (!::WriteFile(handle_, bytes, static_cast<DWORD>(size), &written, &where)) Fail("write");
#else
      const ssize_t written = ::pwrite(fd_, bytes, size, static_cast<off_t>(at));
      if (written < 0) {
        if (errno == EINTR) continue;
        Fail("write");
      }
#endif
      bytes += written;
      size -= static_cast<std::size_t>(written);
      at += static_cast<std::uint64_t>(written);
    }
  }

  // The data on the disk (the size too, at a part's end).
  void Flush(bool withSize) {
#ifdef _WIN32
    (void)withSize;
    ::FlushFileBuffers(handle_);
#else
    if (withSize)
      ::fsync(fd_);
    else
      ::fdatasync(fd_);
#endif
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
};

class TPart {
 public:
  TPart(const std::string& root, int channels) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    ::localtime_s(&local, &now);
    const char separator = '\\';
#else
    ::localtime_r(&now, &local);
    const char separator = '/';
#endif
    char day[16];
    char name[16];
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    std::strftime(name, sizeof name, "%H%M%S", &local);
    for (int c = 1; c <= channels; ++c) {
      char channel[16];
      std::snprintf(channel, sizeof channel, "Rec%02d", c);
      const std::string channelFolder = root + separator + channel;
      const std::string folder = channelFolder + separator + day;
      MakeFolder(channelFolder);
      MakeFolder(folder);
      files_.push_back(std::make_unique<TRecording>(folder + separator + name + ".wav"));
      const auto header = Header(0);
      files_.back()->WriteAt(header.data(), header.size(), 0);
      folders_.push_back(folder);
    }
#ifndef _WIN32
    // The new names last through a power loss only once their folders do.
    for (const std::string& folder : folders_) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) Fail(folder);
      ::fsync(fd);
      ::close(fd);
    }
#endif
  }

  ~TPart() {
    const auto header = Header(dataBytes_);
    for (const auto& file : files_) {
      file->WriteAt(header.data(), header.size(), 0);
      file->Flush(true);
    }
  }
  TPart(const TPart&) = delete;
  TPart& operator=(const TPart&) = delete;

  void WriteBlock(const unsigned char* block) {
    for (const auto& file : files_)
      file->WriteAt(block, kBlockBytes, kHeaderBytes + std::uint64_t{dataBytes_});
    dataBytes_ += kBlockBytes;
  }

  void Sync() {
    const auto header = Header(dataBytes_);
    for (const auto& file : files_) {
      file->WriteAt(header.data(), header.size(), 0);
      file->Flush(false);
    }
  }

  const std::vector<std::string>& Folders() const { return folders_; }

 private:
  std::vector<std::unique_ptr<TRecording>> files_;
  std::vector<std::string> folders_;
  std::uint32_t dataBytes_ = 0;
};

struct TOptions {
  std::string Root;
  int Channels = 8;
  long Seconds = 0;  // 0: until stopped
  long PartSeconds = 3600;
};

// Records until `stop` is set or the seconds are over; `restart` set starts
// the measurement afresh. Returns each block's lateness, in order.
inline std::vector<TNanoseconds> Record(const TOptions& options, const std::atomic<bool>& stop,
                                        std::atomic<bool>& restart) {
  MakeFolder(options.Root);
  // Audio that is not all zeros, as a file system may treat zeros apart.
  std::vector<unsigned char> block(kBlockBytes);
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<unsigned char>((i * 2654435761U) >> 13);

  const long blocksPerPart = options.PartSeconds * 50;
  const long lastBlock = options.Seconds > 0 ? options.Seconds * 50 : -1;
  std::vector<TNanoseconds> lateness;
  lateness.reserve(static_cast<std::size_t>(options.Seconds > 0 ? options.Seconds * 50 : 3600 * 50));

  const TNanoseconds origin = Clock::now().time_since_epoch();
  auto part = std::make_unique<TPart>(options.Root, options.Channels);
  for (long k = 0; !stop && k != lastBlock; ++k) {
    const TNanoseconds ready = BlockReady(origin, k, kPeriod);
    std::this_thread::sleep_until(Clock::time_point(std::chrono::duration_cast<Clock::duration>(ready)));
    if (restart.exchange(false)) lateness.clear();
    if (k > 0 && k % blocksPerPart == 0) part = std::make_unique<TPart>(options.Root, options.Channels);
    part->WriteBlock(block.data());
    if ((k + 1) % kBlocksPerSync == 0) part->Sync();
    lateness.push_back(Lateness(ready, Clock::now().time_since_epoch()));
  }
  return lateness;
}

}  // namespace bench::recorder
