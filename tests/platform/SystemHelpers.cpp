#include "tests/platform/SystemHelpers.h"

#include <random>
#include <system_error>

#include <gtest/gtest.h>

namespace platform::testing_support {

// A number of its own even where an earlier run kept a folder: Wine numbers
// processes afresh with each server, so a process id cannot tell runs apart.
std::string MakeUniqueFolder(const std::filesystem::path& parent, const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path folder = parent / (prefix + "-" + std::to_string(random() % 1000000));
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) return folder.string();
    if (error) break;
  }
  ADD_FAILURE() << "cannot make a folder in " << parent.string();
  return (parent / prefix).string();
}

}  // namespace platform::testing_support
