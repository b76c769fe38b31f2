#pragma once
// A test of the real program in a fresh folder of its own: where the
// recorder tree and the backup go, a capture folder for what the program
// prints, and an environment without a display. A failed test leaves the
// folder behind for a look.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"

class ProgramFixture : public ::testing::Test {
 protected:
  explicit ProgramFixture(std::string tag) : tag_(std::move(tag)) {}

  void SetUp() override {
    root_ = FreshTestFolder(tag_);
    std::filesystem::create_directories(root_ / "capture");
    env_ = HeadlessEnvironment(root_);
    source_ = root_ / "recorder";
    destination_ = root_ / "backup";
  }

  void TearDown() override {
    if (HasFailure())
      std::cerr << "Test folder left for inspection: " << root_ << "\n";
    else
      std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_;
  std::vector<std::string> env_;
  std::filesystem::path source_;
  std::filesystem::path destination_;

 private:
  std::string tag_;
};
