#include "platform/Sha256.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/posix/FdIo.h"
#include "platform/posix/TrustedOpen.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

struct TSha256::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

namespace {

// A context that cannot be had is memory that cannot be had.
EVP_MD_CTX* NewContext() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
  return context;
}

bool Fail(int error) {
  SetLastError(error);
  return false;
}

// Large enough that the calls cost nothing beside the disk; the same piece
// as a background copy's, so that a paced read rests as often.
constexpr std::size_t kReadPiece = std::size_t{2} << 20;

}  // namespace

TSha256::TSha256() : state_(std::make_unique<State>()) { state_->context = NewContext(); }

TSha256::~TSha256() = default;

void TSha256::Update(const void* data, std::size_t size) {
  if (size > 0) EVP_DigestUpdate(state_->context, data, size);
}

TSha256Digest TSha256::Final() {
  TSha256Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest.data(), &length);
  EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr);
  return digest;
}

bool HashFile(std::u16string_view path, TReadFrom from, TCopyPacing pacing, TSha256Digest& digest,
              TFileInfo& info) {
  const posix::TUniqueFd file = posix::OpenRegularTrusted(ToNative(path), O_RDONLY);
  if (!file) return false;
  const int fd = file.Get();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(errno);
  info.Size = static_cast<std::int64_t>(st.st_size);
  info.LastWriteTime = st.st_mtim;
  if (from == TReadFrom::kDisk) {
    // Only clean pages can be dropped: whatever is still to be written goes
    // first (nothing, after the folder's flush). Written out, not made
    // durable: a clean page is all the drop needs, and a sync per file made
    // the disk flush its cache for each of thousands of small recordings.
    if (::sync_file_range(fd, 0, 0,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) !=
            0 &&
        errno != EINVAL && errno != ESPIPE)
      return Fail(errno);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // As large as the file (and one byte to see its end) up to a piece, and
  // never cleared: a fresh 2 MiB of zeros for every recording of a few KiB
  // was most of a verify run's processor time.
  const std::size_t piece = static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)) + 1, kReadPiece));
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(piece);
  TSha256 hash;
  for (;;) {
    const auto begun = std::chrono::steady_clock::now();
    std::size_t filled = 0;
    while (filled < piece) {
      const ssize_t got = posix::ReadSome(fd, buffer.get() + filled, piece - filled);
      if (got < 0) return Fail(errno);
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    hash.Update(buffer.get(), filled);
    if (filled < piece) break;
    if (pacing == TCopyPacing::kBackground)
      std::this_thread::sleep_for(std::chrono::steady_clock::now() - begun);
  }
  // The archive read is not kept in memory at others' cost.
  if (from == TReadFrom::kDisk) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  // What the file is now that it has been read: a recording still being
  // written has grown meanwhile.
  if (::fstat(fd, &st) != 0) return Fail(errno);
  info.Size = static_cast<std::int64_t>(st.st_size);
  info.LastWriteTime = st.st_mtim;
  digest = hash.Final();
  return true;
}

}  // namespace platform
