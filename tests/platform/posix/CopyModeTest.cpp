// The copy's mode bits, which the umask must not take from a new copy.

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "tests/platform/TempFolder.h"

using namespace platform;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A new copy is made with its mode where it can be: what the umask takes
// away from that must still be given back, and a read-only source still
// gets its data written.
TEST(CopyFile, CarriesEveryModeWhateverTheUmask) {
  struct Row {
    mode_t mode;
    mode_t umask;
  };
  const Row rows[] = {{0666, 077}, {0600, 022}, {0444, 022}, {0751, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::oct << "mode " << row.mode << ", umask " << row.umask);
    TempFolder tmp;
    tmp.MakeFolder("dst");
    tmp.Write("rec.wav", "audio");
    ASSERT_EQ(chmod(tmp.Path("rec.wav").c_str(), row.mode), 0);
    const mode_t before = ::umask(row.umask);
    const bool copied = static_cast<bool>(CopyFile(tmp.Wide("rec.wav"), tmp.Wide("dst/rec.wav"), true));
    ::umask(before);
    ASSERT_TRUE(copied) << GetLastError();
    EXPECT_EQ(ModeOf(tmp.Path("dst/rec.wav")), row.mode);
    EXPECT_EQ(TempFolder::ReadFile(tmp.Path("dst/rec.wav")), "audio");
  }
}

}  // namespace
