/*
 * Stateless retry loops over read(2) and write(2), which block the caller for as long as the
 * descriptor does.
 */
#include "platform/posix/FdIo.h"

#include <unistd.h>

#include <cerrno>

namespace platform::posix {

ssize_t ReadSome(int fd, void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    // errno is meaningful only after a negative result, so the count is tested first.
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = EIO;
      return false;
    }
    // After 3 of 10 bytes are taken, the next pass offers the remaining 7.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace platform::posix
