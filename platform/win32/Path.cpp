#include "platform/Path.h"

#include "platform/win32/WindowsApi.h"

#include <string>

#include "platform/win32/Win32Path.h"

namespace platform {

char16_t PathDelimiter() { return u'\\'; }

// "C:" ends a folder part too: the folder part of "C:name" is "C:".
bool IsFolderPartDelimiter(char16_t c) { return c == u'\\' || c == u':'; }

bool PathsAreCaseSensitive() { return false; }

std::u16string ExecutablePath() {
  // GetModuleFileNameW truncates silently (in older systems without an
  // error), so grow until the path fits with room to spare.
  std::u16string buffer(MAX_PATH, u'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer.data()),
                                              static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string ExpandFileName(std::u16string_view name) {
  if (name.empty()) return {};
  const std::u16string given(name);
  std::u16string buffer(MAX_PATH, u'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(reinterpret_cast<const wchar_t*>(given.c_str()), static_cast<DWORD>(buffer.size()),
                           reinterpret_cast<wchar_t*>(buffer.data()), nullptr);
    if (length == 0) return given;
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length + 1);
  }
}

}  // namespace platform
