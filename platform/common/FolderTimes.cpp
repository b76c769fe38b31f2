#include "platform/FolderTimes.h"

#include <utility>

// The handle's ownership, the same on both systems: only opening, closing and
// the times themselves are the system's.

namespace platform {

TFolderHandle::~TFolderHandle() { Close(); }

TFolderHandle::TFolderHandle(TFolderHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)) {}

TFolderHandle& TFolderHandle::operator=(TFolderHandle&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

}  // namespace platform
