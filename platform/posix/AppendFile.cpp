#include "platform/AppendFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/SystemError.h"
#include "platform/Text.h"

namespace platform {

TAppendFile::TAppendFile(std::u16string_view path) {
  const std::string native = ToNative(path);
  // A NUL inside the name would silently cut it and open another file.
  if (native.find('\0') != std::string::npos) {
    SetLastError(EINVAL);
    return;
  }
  do {
    fd_ = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) SetLastError(errno);
}

TAppendFile::~TAppendFile() { Close(); }

bool TAppendFile::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      SetLastError(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void TAppendFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace platform
