#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

#include "platform/Text.h"
#include "platform/common/SystemCalls.h"

namespace platform {
namespace {
thread_local int lastError = 0;
}

bool IsNotFoundError(int code) { return code == ENOENT || code == ENOTDIR || code == EISDIR; }

int GetLastError() { return lastError; }

void SetLastError(int code) { lastError = code; }

std::u16string os::SystemMessage(int code) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not live in buffer.
  return FromNative(strerror_r(code, buffer, sizeof buffer));
}

}  // namespace platform
