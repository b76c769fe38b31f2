#pragma once
// Backup runs with the source or the destination on the fault-injecting file
// system (tests/tools/faultfs), which slows chosen calls down or makes them
// fail. Skips where it cannot be mounted.

#include <optional>
#include <string>
#include <vector>

#include "tests/engine/BackupFixture.h"
#include "tests/tools/FaultFs.h"

enum class Side { kSource, kDestination };

class FaultFixture : public BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
    std::string reason;
    if (!FaultFs::Available(reason)) GTEST_SKIP() << reason;
  }

  void TearDown() override {
    // Before the fixture clears the folder, which would walk into the mount.
    mount_.reset();
    BackupFixture::TearDown();
  }

  // Where each tree really is: the mounted side's tree lies in a backing
  // folder, which the test reads and writes directly, past the faults.
  fs::path SourceTree() const { return side_ == Side::kSource ? Root() / "src-backing" : Source(); }
  fs::path DestTree() const { return side_ == Side::kDestination ? Root() / "dst-backing" : Dest(); }

  void Mount(Side side, const std::vector<std::string>& rules) {
    side_ = side;
    const fs::path shown = side == Side::kSource ? Source() : Dest();
    const fs::path backing = side == Side::kSource ? SourceTree() : DestTree();
    MakeFolder(shown);
    MakeFolder(backing);
    mount_.emplace(backing, shown, rules);
    ASSERT_TRUE(mount_->Mounted()) << mount_->Error();
  }

  std::optional<FaultFs> mount_;

 private:
  Side side_ = Side::kDestination;
};
