/*
 * Tells TUniqueResource how to recognise and close a descriptor, either reporting a failed close
 * or hiding it.
 */
#pragma once
// The owner of a POSIX file descriptor.

#include <unistd.h>

#include <cerrno>

#include "platform/UniqueResource.h"

namespace platform::posix {

struct TFdTraits {
  using THandle = int;
  static int None() { return -1; }
  static bool IsValid(int fd) { return fd >= 0; }
  static bool Close(int fd) { return ::close(fd) == 0; }
  static void Discard(int fd) {
    // A failing close would overwrite the error a caller may still need to read.
    const int error = errno;
    ::close(fd);
    errno = error;
  }
};

using TUniqueFd = TUniqueResource<TFdTraits>;

}  // namespace platform::posix
