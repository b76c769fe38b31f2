#pragma once
// Reading and writing through a file descriptor, resumed after a signal.
//
// A signal that arrives during a read or write may cut it short (EINTR, or
// fewer bytes than asked for); every reader and writer of the layer goes
// through these, so none of them can take an interruption for an error or
// lose the rest of its bytes.

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace platform::posix {

// read(2), called again when a signal interrupts it before any byte arrives.
// The count read, 0 at the end, or -1 with errno set.
ssize_t ReadSome(int fd, void* buffer, std::size_t size);

// Writes every byte, whatever the number of calls it takes. False with errno
// set when a write fails; a write that takes no byte at all fails with EIO
// rather than being tried for ever.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform::posix
