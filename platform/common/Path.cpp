/*
 * Cuts paths to their folder part and adds or drops one trailing delimiter, working on the text
 * alone.
 */
#include "platform/Path.h"

#include <string>

namespace platform {

// Searches back for the last delimiter and keeps it; without one the result is empty.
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
  // At most one delimiter goes, so two at the end leave one.
  if (!path.empty() && path.back() == PathDelimiter()) path.remove_suffix(1);
  return std::u16string(path);
}

std::u16string ExecutableFolder() { return ExtractFolderPart(ExecutablePath()); }

}  // namespace platform
