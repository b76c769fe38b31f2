#include "platform/Path.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Text.h"

namespace platform {

char16_t PathDelimiter() { return u'/'; }

// POSIX has no drive delimiter: a ':' is an ordinary character of a name.
bool IsFolderPartDelimiter(char16_t c) { return c == u'/'; }

bool PathsAreCaseSensitive() { return true; }

std::u16string ExecutablePath() {
  // readlink does not say whether it truncated, so grow until the link fits
  // with room to spare.
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return FromNative(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string ExpandFileName(std::u16string_view name) {
  if (name.empty() || name.front() == u'/') return std::u16string(name);
  std::string folder(256, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return std::u16string(name);  // no working folder to put in front
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::char_traits<char>::length(folder.c_str()));
  return IncludeTrailingPathDelimiter(FromNative(folder)) + std::u16string(name);
}

}  // namespace platform
