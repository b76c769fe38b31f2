/*
 * Makes and removes a test's scratch folder, and turns names relative to it into UTF-16 paths or
 * files. The constructor must run inside a test, because it builds the folder's name from the
 * current test's.
 */
#include "tests/platform/SystemHelpers.h"

#include <fstream>
#include <random>

#include <gtest/gtest.h>

namespace platform::testing_support {

TTestFolder::TTestFolder() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("tvx-") + info->test_suite_name() + "." + info->name() + "-" +
                     std::to_string(std::random_device()() % 1000000);
  // Parameterized tests have '/' in their names, which would make nested folders and leave the
  // outer ones behind on removal.
  for (char& c : name)
    if (c == '/') c = '_';
  root_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(root_);
}

TTestFolder::~TTestFolder() {
  if (testing::Test::HasFailure()) return;
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::u16string TTestFolder::Wide(const std::string& relative) const { return (root_ / relative).u16string(); }

void TTestFolder::Write(const std::string& relative, const std::string& data) const {
  std::ofstream(root_ / relative, std::ios::binary) << data;
}

}  // namespace platform::testing_support
