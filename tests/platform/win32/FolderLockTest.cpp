#include "platform/FolderLock.h"

#include "platform/win32/WindowsApi.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace platform {
namespace {

// The lock's mutexes are made for this account alone; a system that could
// not give them those rights would leave every run unlocked, and the
// engine's lock tests would skip. So this one must not.
TEST(FolderLockTest, TakesTheAccountsOwnMutexesAndKeepsASecondRunOut) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / (L"tvx-FolderLockTest-" + std::to_wstring(::GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::u16string path(reinterpret_cast<const char16_t*>(folder.wstring().c_str()));
  {
    TFolderLock first;
    TFolderLock second;
    EXPECT_EQ(first.TryLock(path), TFolderLock::Result::kLocked);
    EXPECT_EQ(second.TryLock(path), TFolderLock::Result::kBusy);
    first.Unlock();
    EXPECT_EQ(second.TryLock(path), TFolderLock::Result::kLocked);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform
