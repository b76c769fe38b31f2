// The walk looks at the next entries and prepares their copies ahead of
// itself. On a slow destination, where that runs furthest ahead, a run must
// still show exactly what a walk of one entry at a time shows: every log
// line, status text and counter in listing order, a copy that fails while it
// is prepared reported in its place, and after a stop nothing of what was
// prepared ahead.

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "tests/engine/posix/FaultFixture.h"

namespace {

// Every call to the destination waits this long, as on a network share.
const std::string kSlowDestination = "delay 1000";

class SlowDestination : public FaultFixture {
 protected:
  // The names below a backing folder that begin with ".", such as a copy's
  // temporary file.
  static std::set<std::string> HiddenBelow(const fs::path& root) {
    std::set<std::string> hidden;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().filename().string().front() == '.') hidden.insert(entry.path().string());
    }
    return hidden;
  }
  static std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
};

enum class Expect { kNew, kNewer, kSkipped, kSkippedWithNote, kDiskFull, kXml };

TEST_F(SlowDestination, RunShowsWhatAWalkOfOneEntryAtATimeShows) {
  ASSERT_NO_FATAL_FAILURE(
      Mount(Side::kDestination, {kSlowDestination, "fail write Chan1/20241230/*full* ENOSPC"}));
  const std::string days[] = {"20241229", "20241230", "20241231"};
  // 20241229: a destination folder the run makes. 20241230: more entries of
  // every kind than the look-ahead holds. 20241231: nothing copied, so the
  // changed XML entry is passed over.
  std::map<std::string, std::map<std::string, Expect>> plan;
  for (int i = 0; i < 3; ++i) plan[days[0]]["0" + std::to_string(7 + i) + "0000.wav"] = Expect::kNew;
  const Expect cycle[] = {Expect::kNew, Expect::kNewer, Expect::kSkipped, Expect::kSkippedWithNote};
  for (int i = 0; i < 40; ++i) {
    plan[days[1]]["10" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "00.wav"] = cycle[i % 4];
  }
  plan[days[1]]["103000_full.wav"] = Expect::kDiskFull;
  plan[days[1]]["index.xml"] = Expect::kXml;
  plan[days[2]]["080000.wav"] = Expect::kSkipped;
  plan[days[2]]["index.xml"] = Expect::kXml;

  for (const auto& [day, entries] : plan) {
    const platform::TFileTime time = LocalTime(2024, 12, 30, 10, 0, 0);
    const platform::TFileTime older = LocalTime(2024, 12, 30, 9, 0, 0);
    for (const auto& [name, expect] : entries) {
      const fs::path source = SourceTree() / "Chan1" / day / name;
      const fs::path copy = DestTree() / "Chan1" / day / name;
      MakeFile(source, 200 + name.size(), time, 's');
      if (expect == Expect::kNewer || (expect == Expect::kXml && day == days[2]))
        MakeFile(copy, 10, older, 'o');
      if (expect == Expect::kSkipped) MakeFile(copy, 200 + name.size(), time, 's');
      if (expect == Expect::kSkippedWithNote) MakeFile(copy, 100, time, 'o');
    }
  }
  JobSetup job = DefaultJob();
  job.Range = MakeRange(days[0], days[2]);

  const RunResult result = Run(job);

  const std::string dst = Dest().string();
  std::vector<std::string> body = {"hh:nn:ss " + dst + "/Chan1/"};
  std::vector<std::u16string> statuses;
  int copied = 0, skipped = 0;
  for (const auto& [day, entries] : plan) {
    const fs::path folder = Source() / "Chan1" / day;
    statuses.push_back(u"Checking " + Wide(folder));
    bool copyMade = false;
    bool noted = false;
    for (const std::string& name : ListingOrder(folder)) {
      const fs::path source = folder / name;
      const Expect expect = entries.at(name);
      if (expect == Expect::kXml && !copyMade) continue;
      if (!noted) body.push_back("hh:nn:ss " + dst + "/Chan1/" + day + "/");
      noted = true;
      switch (expect) {
        case Expect::kNew:
        case Expect::kXml:
          body.push_back("hh:nn:ss NEW     " + name);
          statuses.push_back(u"Copying: " + Wide(source));
          copyMade = true;
          ++copied;
          break;
        case Expect::kNewer:
          body.push_back("hh:nn:ss NEWER   " + name);
          statuses.push_back(u"Copying: " + Wide(source));
          copyMade = true;
          ++copied;
          break;
        case Expect::kSkippedWithNote:
          body.push_back("    " + std::to_string(200 + name.size()) + " FILE1_LARGER 100");
          [[fallthrough]];
        case Expect::kSkipped:
          body.push_back("hh:nn:ss Skipped " + name);
          statuses.push_back(u"Skipping: " + Wide(source));
          ++skipped;
          break;
        case Expect::kDiskFull:
          body.push_back("hh:nn:ss * Error copying " + source.string());
          body.push_back("hh:nn:ss No space left on device");
          statuses.push_back(u"Error: " + Wide(source));
          break;
      }
    }
  }
  EXPECT_EQ(result.Body(), body);
  EXPECT_EQ(result.Statuses, statuses);
  EXPECT_EQ(result.FilesCopied, copied);
  EXPECT_EQ(result.FilesSkipped, skipped);
  EXPECT_EQ(result.FileErrors, 1);

  for (const auto& [day, entries] : plan) {
    for (const auto& [name, expect] : entries) {
      const fs::path copy = DestTree() / "Chan1" / day / name;
      const std::string source = ReadFile(SourceTree() / "Chan1" / day / name);
      if (expect == Expect::kDiskFull) {
        EXPECT_FALSE(fs::exists(copy)) << copy;
      } else if (expect == Expect::kNew || expect == Expect::kNewer) {
        EXPECT_EQ(ReadFile(copy), source) << copy;
      }
    }
  }
  EXPECT_EQ(ReadFile(DestTree() / "Chan1" / days[2] / "index.xml"), std::string(10, 'o'));
  EXPECT_EQ(HiddenBelow(DestTree()), std::set<std::string>{});
  EXPECT_TRUE(mount_->Unmount()) << mount_->Error();
}

// Stopped as the twentieth copy is shown (the look-ahead runs on threads
// once the first looks have shown the destination slow), while copies of
// later entries wait, prepared, in the destination: the run ends with the
// copies it logged and nothing else, not even a hidden temporary file.
TEST_F(SlowDestination, StopLeavesNothingOfTheCopiesPreparedAhead) {
  ASSERT_NO_FATAL_FAILURE(Mount(Side::kDestination, {kSlowDestination}));
  const fs::path day = fs::path("Chan1") / "20241230";
  for (int i = 0; i < 40; ++i) {
    MakeFile(SourceTree() / day / ("10" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "00.wav"),
             1000, LocalTime(2024, 12, 30, 10, 0, 0));
  }
  const std::vector<std::string> order = ListingOrder(SourceTree() / day);
  constexpr int kStopAt = 20;
  std::set<std::string> preparedAtStop;
  int copiesShown = 0;
  JobSetup job = DefaultJob();
  job.OnStatus = [&](const std::u16string& status, TCopyFilesThread& running) {
    if (!status.starts_with(u"Copying: ") || ++copiesShown < kStopAt) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((preparedAtStop = HiddenBelow(DestTree())).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    running.RequestStop();
  };

  const RunResult result = Run(job);

  EXPECT_FALSE(preparedAtStop.empty()) << "nothing was prepared ahead when the stop came";
  const std::string dst = Dest().string();
  std::vector<std::string> expected = {"hh:nn:ss " + dst + "/Chan1/", "hh:nn:ss " + dst + "/Chan1/20241230/"};
  for (std::size_t i = 0; i < kStopAt; ++i) expected.push_back("hh:nn:ss NEW     " + order[i]);
  expected.insert(expected.end(), {"", "***Backup cancelled***"});
  EXPECT_EQ(result.Body(), expected);
  EXPECT_EQ(result.FilesCopied, kStopAt);
  EXPECT_EQ(NamesIn(DestTree() / day), std::set<std::string>(order.begin(), order.begin() + kStopAt));
  EXPECT_EQ(HiddenBelow(DestTree()), std::set<std::string>{});
  EXPECT_TRUE(mount_->Unmount()) << mount_->Error();
}

}  // namespace
