#include "platform/Path.h"

#include <unistd.h>
#include <string>

#include "platform/Text.h"

namespace platform {

char16_t PathDelimiter() { return u'/'; }

// POSIX has no drive delimiter: a ':' is an ordinary character of a name.
bool IsFolderPartDelimiter(char16_t c) { return c == u'/'; }

std::u16string ExtractFolderPart(std::u16string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsFolderPartDelimiter(path[i - 1])) return std::u16string(path.substr(0, i));
  }
  return {};
}

std::u16string IncludeTrailingPathDelimiter(std::u16string_view path) {
  std::u16string result(path);
  if (result.empty() || result.back() != PathDelimiter()) result += PathDelimiter();
  return result;
}

std::u16string ExcludeTrailingPathDelimiter(std::u16string_view path) {
  if (!path.empty() && path.back() == PathDelimiter()) path.remove_suffix(1);
  return std::u16string(path);
}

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

std::u16string ExecutableFolder() { return ExtractFolderPart(ExecutablePath()); }

}  // namespace platform
