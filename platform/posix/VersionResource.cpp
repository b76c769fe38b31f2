#include "platform/VersionResource.h"

#include <fcntl.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "platform/common/VersionBlockScan.h"
#include "platform/posix/FdIo.h"
#include "platform/posix/TrustedOpen.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

namespace {

// POSIX has no version resources of its own: the block is looked for in the
// file's bytes, where the build embedded it.
std::optional<std::vector<std::uint8_t>> FindVersionBlock(std::u16string_view fileName) {
  if (fileName.empty()) return std::nullopt;
  // Without waiting on a fifo put at the name; only a regular file is read.
  const posix::TUniqueFd file = posix::OpenRegular(ToNative(fileName), O_RDONLY);
  if (!file) return std::nullopt;
  return common::FindVersionBlock([&](std::uint8_t* buffer, std::size_t size) -> std::ptrdiff_t {
    return posix::ReadSome(file.Get(), buffer, size);
  });
}

}  // namespace

std::uint32_t GetFileVersionInfoSize(std::u16string_view fileName) {
  const std::optional<std::vector<std::uint8_t>> block = FindVersionBlock(fileName);
  return block ? static_cast<std::uint32_t>(block->size()) : 0;
}

bool GetFileVersionInfo(std::u16string_view fileName, std::uint32_t size, void* buffer) {
  if (buffer == nullptr) return false;
  const std::optional<std::vector<std::uint8_t>> block = FindVersionBlock(fileName);
  if (!block || block->size() > size) return false;
  std::memcpy(buffer, block->data(), block->size());
  return true;
}

bool VerQueryValue(const void* block, std::u16string_view subBlock, const void** value,
                   std::uint32_t* length) {
  return common::QueryVersionBlock(block, subBlock, value, length);
}

}  // namespace platform
