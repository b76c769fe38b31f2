#pragma once
// What an opened folder (TFolder) holds on Windows, for the platform's files
// that act on it.

#include <string>

#include "platform/FileSystem.h"

namespace platform {

// Windows gives no cheaper way to many names in one folder than their full
// paths, so a folder is its path, and whether it is there.
struct TFolder::State {
  std::u16string path;
  bool isFolder = false;
  bool made = false;  // by Force, just now
};

}  // namespace platform
