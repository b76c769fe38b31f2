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
  handle_ = posix::OpenRegularTrusted(ToNative(path), O_WRONLY | O_APPEND | O_CREAT, 0666).Release();
}

TAppendFile::~TAppendFile() { Close(); }

bool TAppendFile::Write(std::string_view bytes) {
  if (handle_ == kNoHandle) return false;
  if (posix::WriteAll(static_cast<int>(handle_), bytes)) return true;
  SetLastError(errno);
  return false;
}

void TAppendFile::Close() {
  const posix::TUniqueFd closing(static_cast<int>(std::exchange(handle_, kNoHandle)));
}

}  // namespace platform
