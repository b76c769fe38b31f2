#include "platform/AppendFile.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/posix/FdIo.h"
#include "platform/posix/TrustedOpen.h"

namespace platform {

TAppendFile::TAppendFile(std::u16string_view path) {
  // Under the link rule: a link planted in the log's folder must not make a
  // backup run as root create or append to a file of the planter's choice.
  fd_ = posix::OpenTrusted(ToNative(path), O_WRONLY | O_APPEND | O_CREAT, 0666).Release();
}

TAppendFile::~TAppendFile() { Close(); }

bool TAppendFile::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (posix::WriteAll(fd_, bytes)) return true;
  SetLastError(errno);
  return false;
}

void TAppendFile::Close() { const posix::UniqueFd closing(std::exchange(fd_, -1)); }

}  // namespace platform
