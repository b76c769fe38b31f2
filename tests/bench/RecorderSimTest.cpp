// The recorder simulator records on both systems: a second of two channels
// gives each channel one day folder with one recording, whose header holds
// the size of the audio written, and one lateness for every block.

#include "bench/RecorderSim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace bench::recorder;

// Records into a fresh temporary folder, then follows the result from channel to day folder to
// file and compares the sizes in the header with the bytes on disk. Le32 decodes those sizes from
// the file read into memory and checks no bounds itself, so the file's length is asserted before
// it is called.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Goes from the highest byte down: 01 02 00 00 gives 0x0201, or 513. The unsigned cast keeps a
  // byte of 0x80 or more from being sign-extended.
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

TEST(RecorderSim, SecondOfTwoChannelsIsOneCompleteRecordingEach) {
  const fs::path root =
      fs::temp_directory_path() / ("tvx-recorder-sim-" + std::to_string(std::random_device{}()));
  TOptions options;
  options.Root = root.string();
  options.Channels = 2;
  options.Seconds = 1;
  std::atomic<bool> stop{false};
  std::atomic<bool> restart{false};
  const std::vector<bench::TNanoseconds> lateness = Record(options, stop, restart);
  // A block counts once for both channels: 50, not 100.
  EXPECT_EQ(lateness.size(), 50U);

  constexpr std::uint32_t kAudio = 50 * kBlockBytes;
  for (const char* channel : {"Rec01", "Rec02"}) {
    const std::vector<fs::path> days{fs::directory_iterator(root / channel), fs::directory_iterator{}};
    ASSERT_EQ(days.size(), 1U) << channel;
    EXPECT_EQ(days[0].filename().string().size(), 8U) << "a yyyymmdd day folder";
    const std::vector<fs::path> files{fs::directory_iterator(days[0]), fs::directory_iterator{}};
    ASSERT_EQ(files.size(), 1U) << channel;
    EXPECT_EQ(files[0].filename().string().size(), 10U) << "an hhmmss.wav recording";
    std::ifstream in(files[0], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), kHeaderBytes + kAudio) << channel;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36.
    EXPECT_EQ(Le32(bytes, 4), 36 + kAudio);
    EXPECT_EQ(Le32(bytes, 40), kAudio) << "the last header holds the whole audio";
  }
  fs::remove_all(root);
}

}  // namespace
