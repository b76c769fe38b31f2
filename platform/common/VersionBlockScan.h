#pragma once
// Finding a version block among a file's bytes, as the POSIX version reader
// does: the system has no call for it there, so the scan is portable code
// that the system's side feeds with the file's bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform::common {

// Reads the file's next bytes into buffer: how many, 0 at its end, or a
// negative count on a read error.
using TReadChunk = std::function<std::ptrdiff_t(std::uint8_t* buffer, std::size_t size)>;

// The first well-formed version block in the bytes that read gives, read in
// chunks from the start; none when there is none or a read fails.
std::optional<std::vector<std::uint8_t>> FindVersionBlock(const TReadChunk& read);

}  // namespace platform::common
