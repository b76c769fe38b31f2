// A link at a small file's name is replaced by the new file, never written
// through: a root run must not write where another account's link points.

#include <filesystem>
#include <fstream>

#include "platform/SmallFile.h"
#include "tests/platform/TempFolder.h"

namespace fs = std::filesystem;

TEST(SmallFileLink, ReplacesTheLinkNotWhatItLeadsTo) {
  TempFolder folder;
  folder.Write("elsewhere", "keep");
  fs::create_symlink(folder.Path("elsewhere"), folder.Path("mark"));

  ASSERT_TRUE(platform::ReplaceSmallFile(folder.Wide("mark"), "new"));

  EXPECT_FALSE(fs::is_symlink(folder.Path("mark")));
  EXPECT_EQ(folder.Read("mark"), "new");
  EXPECT_EQ(folder.Read("elsewhere"), "keep");
}
