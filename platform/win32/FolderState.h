#pragma once
// What an opened folder (TFolder) holds on Windows, for the platform's files
// that act on it.

#include <string>

#include "platform/FileSystem.h"

namespace platform {

struct TFolder::State {
  std::u16string path;
  bool isFolder = false;
  bool made = false;  // by Force, just now
};

}  // namespace platform
