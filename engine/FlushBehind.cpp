#include "engine/FlushBehind.h"

#include <memory>
#include <system_error>
#include <utility>

namespace engine {

void TFlushBehind::Flush(platform::TFolder folder) {
  Wait();
  auto held = std::make_shared<platform::TFolder>(std::move(folder));
  try {
    flushing_ = std::thread([held] { platform::FlushFileSystem(*held); });
  } catch (const std::system_error&) {
    platform::FlushFileSystem(*held);  // no thread to be had: the walk waits, as it once did
  }
}

void TFlushBehind::Wait() {
  if (flushing_.joinable()) flushing_.join();
}

}  // namespace engine
