// Small files read whole and replaced in one step: a reader sees the old
// bytes or the new, and a failed replace leaves nothing behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/SmallFile.h"
#include "platform/SystemError.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a folder of its own: the test's name and a steady-clock count in the folder name
// keep repeated runs apart.
class SmallFile : public ::testing::Test {
 protected:
  SmallFile() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            (std::string("tvx-small-") + info->name() + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(root_);
  }
  ~SmallFile() override {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the whole test program.
    if (!HasFailure()) fs::remove_all(root_, ignored);
  }
  std::u16string Wide(const std::string& name) const { return (root_ / name).u16string(); }
  std::size_t EntriesIn(const fs::path& folder) const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
  fs::path root_;
};

TEST_F(SmallFile, ReplacesWholeAndReadsBackWithNothingLeftBeside) {
  // The sizes go 6, 10000, 0 on the same name, so bytes left over from a longer content would
  // show. 10000 is also exactly the read limit below, which must still be accepted.
  for (const std::string& content : {std::string("first\n"), std::string(10000, 'x'), std::string()}) {
    ASSERT_TRUE(platform::ReplaceSmallFile(Wide("mark"), content)) << platform::GetLastError();
    std::string read;
    ASSERT_TRUE(platform::ReadSmallFile(Wide("mark"), 10000, read)) << platform::GetLastError();
    EXPECT_EQ(read, content);
    EXPECT_EQ(EntriesIn(root_), 1U);
  }
}

TEST_F(SmallFile, RefusesWhatItCannotReadOrWrite) {
  std::string read = "stale";
  EXPECT_FALSE(platform::ReadSmallFile(Wide("missing"), 100, read));
  EXPECT_TRUE(platform::IsNotFoundError(platform::GetLastError()));
  EXPECT_EQ(read, "");

  std::ofstream(root_ / "big", std::ios::binary) << std::string(101, 'b');
  EXPECT_FALSE(platform::ReadSmallFile(Wide("big"), 100, read));
  EXPECT_NE(platform::GetLastError(), 0);

  fs::create_directory(root_ / "folder");
  EXPECT_FALSE(platform::ReadSmallFile(Wide("folder"), 100, read));
  // A folder at the name stays, and no temporary file is left beside it.
  EXPECT_FALSE(platform::ReplaceSmallFile(Wide("folder"), "new"));
  EXPECT_TRUE(fs::is_directory(root_ / "folder"));
  EXPECT_FALSE(platform::ReplaceSmallFile(Wide("no-such-folder/mark"), "new"));
  EXPECT_EQ(EntriesIn(root_), 2U);
}

#ifdef _WIN32
// A device name reaches the device, not a file in the folder; POSIX's
// devices and fifos are in posix/SmallFileLinkTest.cpp.
TEST_F(SmallFile, ADeviceIsNotReplaced) {
  for (const char16_t* device : {u"NUL", u"CON"}) {
    EXPECT_FALSE(platform::ReplaceSmallFile(device, "new"));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorNotRegularFile);
  }
}
#endif

}  // namespace
