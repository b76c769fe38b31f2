/*
 * Passes log entries to a replacement writer while one is set, and otherwise to the system's log.
 */
#include "platform/SystemLog.h"

#include <mutex>
#include <utility>

#include "platform/common/SystemCalls.h"

namespace platform {
namespace {

std::mutex writerLock;
TSystemLogWriter replacement;

}  // namespace

void SetSystemLogWriter(TSystemLogWriter writer) {
  const std::lock_guard lock(writerLock);
  replacement = std::move(writer);
}

void WriteSystemLog(TSystemLogLevel level, std::u16string_view text) {
  {
    const std::lock_guard lock(writerLock);
    if (replacement) {
      // Runs under the lock, so once SetSystemLogWriter returns, the former writer is no longer
      // running.
      replacement(level, text);
      return;
    }
  }
  os::SendToSystemLog(level, text);
}

}  // namespace platform
