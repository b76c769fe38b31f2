/*
 * Computes SHA-256 digests through Windows' CNG calls, for data handed over in pieces and for
 * whole files. A TSha256 holds one live hash object: Update feeds it, and Final takes the digest
 * and puts a new object in its place, so that the same TSha256 can start on the next message.
 * HashFile runs a file through a TSha256 of its own in 2 MiB pieces and gives out size and
 * last-write time with the digest. File errors come back as false, while a hash object that cannot
 * be made raises std::bad_alloc.
 */
#include "platform/Sha256.h"

#include "platform/win32/WindowsApi.h"

#include <bcrypt.h>

#include <chrono>
#include <new>
#include <thread>

#include "platform/SystemError.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32Path.h"

namespace platform {

struct TSha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash != nullptr) ::BCryptDestroyHash(hash);
  }
};

namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

// Opened once for the process; Windows 7 has neither the algorithms'
// pseudo-handles nor reusable hash objects, so each message gets its own.
BCRYPT_ALG_HANDLE Algorithm() {
  // The static's initializer runs once, even when several threads get here first. A failed open is
  // kept as null too, which NewHash turns into its exception.
  static const BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    return Succeeded(::BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ? opened
                                                                                                  : nullptr;
  }();
  return algorithm;
}

// A hash object that cannot be had is memory that cannot be had.
BCRYPT_HASH_HANDLE NewHash() {
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (Algorithm() == nullptr || !Succeeded(::BCryptCreateHash(Algorithm(), &hash, nullptr, 0, nullptr, 0, 0)))
    throw std::bad_alloc();
  return hash;
}

bool Fail(DWORD error) {
  ::SetLastError(error);
  return false;
}

// A multiple of every sector size, as reads without the cache need.
constexpr DWORD kReadPiece = DWORD{2} << 20;

// Page-aligned, as reads without the cache need.
struct TAlignedBuffer {
  void* data = ::VirtualAlloc(nullptr, kReadPiece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ~TAlignedBuffer() {
    if (data != nullptr) ::VirtualFree(data, 0, MEM_RELEASE);
  }
};

}  // namespace

// If NewHash throws, state_ is already built and is released with its hash still null, so nothing
// is destroyed that was never created.
TSha256::TSha256() : state_(std::make_unique<State>()) { state_->hash = NewHash(); }

TSha256::~TSha256() = default;

void TSha256::Update(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const UCHAR*>(data);
  while (size > 0) {
    // BCryptHashData takes a 32-bit length, so larger input goes in parts of at most 1 GiB: 2.5
    // GiB becomes 1, 1 and 0.5 GiB.
    const ULONG part = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    ::BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), part, 0);
    bytes += part;
    size -= part;
  }
}

TSha256Digest TSha256::Final() {
  TSha256Digest digest{};
  ::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  ::BCryptDestroyHash(state_->hash);
  // Cleared before NewHash, which may throw: the destructor would otherwise destroy the old handle
  // a second time.
  state_->hash = nullptr;
  state_->hash = NewHash();
  return digest;
}

bool HashFile(std::u16string_view path, TReadFrom from, TCopyPacing pacing, TSha256Digest& digest,
              TFileInfo& info) {
  const std::u16string extended = win32::ExtendedPath(path);
  if (extended.empty() || !win32::MayFollow(extended)) return false;
  const DWORD flags =
      FILE_FLAG_SEQUENTIAL_SCAN | (from == TReadFrom::kDisk ? FILE_FLAG_NO_BUFFERING : DWORD{0});
  const win32::TUniqueHandle file(::CreateFileW(Wide(extended), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file) return false;
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) return Fail(static_cast<DWORD>(kErrorNotRegularFile));
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!::GetFileInformationByHandle(file.Get(), &opened)) return false;
  if ((opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Fail(ERROR_ACCESS_DENIED);
  info.Size = static_cast<std::int64_t>((static_cast<std::uint64_t>(opened.nFileSizeHigh) << 32) |
                                        opened.nFileSizeLow);
  info.LastWriteTime = win32::FromFileTime(opened.ftLastWriteTime);
  TAlignedBuffer buffer;
  if (buffer.data == nullptr) return false;
  TSha256 hash;
  for (;;) {
    const auto begun = std::chrono::steady_clock::now();
    DWORD got = 0;
    if (!::ReadFile(file.Get(), buffer.data, kReadPiece, &got, nullptr)) return false;
    hash.Update(buffer.data, got);
    if (got == 0) break;
    // Rests as long as reading and hashing this piece took: 10 ms of work is followed by about 10
    // ms of sleep, which roughly halves the load.
    if (pacing == TCopyPacing::kBackground)
      std::this_thread::sleep_for(std::chrono::steady_clock::now() - begun);
  }
  // What the file is now that it has been read: a recording still being
  // written has grown meanwhile.
  BY_HANDLE_FILE_INFORMATION read{};
  if (!::GetFileInformationByHandle(file.Get(), &read)) return false;
  info.Size =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(read.nFileSizeHigh) << 32) | read.nFileSizeLow);
  info.LastWriteTime = win32::FromFileTime(read.ftLastWriteTime);
  // Set only here, so a failed run leaves the caller's digest as it was, though info may already
  // be filled.
  digest = hash.Final();
  return true;
}

}  // namespace platform
