#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

#include "platform/Text.h"

namespace platform {
namespace {
thread_local int lastError = 0;
}

int GetLastError() { return lastError; }

void SetLastError(int code) { lastError = code; }

std::u16string SysErrorMessage(int code) {
  if (code == kErrorLinkNotFollowed) return u"Not followed: a link owned by another account";
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not live in buffer.
  std::string text = strerror_r(code, buffer, sizeof buffer);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
    text.pop_back();
  return FromNative(text);
}

}  // namespace platform
