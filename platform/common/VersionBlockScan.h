#pragma once
// Finding a version block among a file's bytes and looking up its parts, as
// the POSIX version reader does: the system has no calls for them there, so
// they are portable code that the system's side feeds with the file's bytes.
// Windows has the system's own (GetFileVersionInfoW, VerQueryValueW).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::common {

// Reads the file's next bytes into buffer: how many, 0 at its end, or a
// negative count on a read error.
using TReadChunk = std::function<std::ptrdiff_t(std::uint8_t* buffer, std::size_t size)>;

// The first well-formed version block in the bytes that read gives, read in
// chunks from the start; none when there is none or a read fails.
std::optional<std::vector<std::uint8_t>> FindVersionBlock(const TReadChunk& read);

// VerQueryValue (see VersionResource.h) by parsing the block.
bool QueryVersionBlock(const void* block, std::u16string_view subBlock, const void** value,
                       std::uint32_t* length);

}  // namespace platform::common
