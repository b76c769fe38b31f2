/*
 * Turns an error code into message text: two codes get fixed wording, the others the system's text
 * without trailing dots, blanks and control characters.
 */
#include "platform/SystemError.h"

#include "platform/common/SystemCalls.h"

namespace platform {

std::u16string SysErrorMessage(int code) {
  if (code == kErrorLinkNotFollowed) return u"Not followed: a link owned by another account";
  if (code == kErrorNotRegularFile) return u"Not a regular file (a pipe, socket or device)";
  std::u16string text = os::SystemMessage(code);
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  return text;
}

}  // namespace platform
