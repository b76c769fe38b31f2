// A preview walks exactly as a backup would and says what it would copy, but
// leaves the destination exactly as it was; the backup after it makes the
// copies it named.

#include <map>
#include <string>

#include "BackupFixture.h"

namespace {

// Tree flattens a folder into a map, and the test holds the map taken before a preview against the
// one taken after it, so a made folder or a touched time shows as well as changed bytes. The
// staged files give each verdict a case: new, newer, up to date, and new in a folder the
// destination lacks. The same job then runs for real and its counts must equal the preview's. The
// preview has to go first, since the backup leaves it nothing to copy.
class Preview : public BackupFixture {
 protected:
  // Every entry below the folder with its kind, size, time and bytes.
  static std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    // A destination not made yet gives an empty map; the iterator would throw on it.
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string name = entry.path().lexically_relative(root).string();
      const auto time = std::to_string(Nanoseconds(StatTime(entry.path())));
      // A folder's own time is kept because a file made and removed again inside it would
      // otherwise leave no trace.
      tree[name] = entry.is_directory() ? "folder " + time : ReadFile(entry.path()) + " " + time;
    }
    return tree;
  }
};

TEST_F(Preview, ChangesNothingAndCountsWhatTheNextBackupCopies) {
  const platform::TFileTime time = LocalTime(2024, 12, 30, 10, 0, 0);
  const platform::TFileTime older = LocalTime(2024, 12, 30, 9, 0, 0);
  MakeFile(Source() / "Chan1" / "20241230" / "100000.wav", 300, time);  // new
  MakeFile(Source() / "Chan1" / "20241230" / "110000.wav", 200, time);  // newer
  MakeFile(Dest() / "Chan1" / "20241230" / "110000.wav", 50, older);
  MakeFile(Source() / "Chan1" / "20241230" / "120000.wav", 100, time);  // up to date
  MakeFile(Dest() / "Chan1" / "20241230" / "120000.wav", 100, time);
  MakeFile(Source() / "Chan1" / "20241230" / "index.xml", 10, time);     // new, after a copy
  MakeFile(Source() / "Chan2" / "20241231" / "080000.wav", 1000, time);  // its folder is missing
  const auto before = Tree(Dest());

  JobSetup job = DefaultJob();
  job.CatchUp = true;
  JobSetup previewJob = job;
  previewJob.Preview = true;
  const RunResult preview = Run(previewJob);

  EXPECT_EQ(Tree(Dest()), before);
  const std::string dst = Dest().string();
  // Keyed by name because the order in which a folder lists its files is not fixed; the loop below
  // takes them in the source's order.
  const std::map<std::string, std::string> day1 = {{"100000.wav", "WOULD COPY NEW     100000.wav"},
                                                   {"110000.wav", "WOULD COPY NEWER   110000.wav"},
                                                   {"120000.wav", "Skipped 120000.wav"},
                                                   {"index.xml", "WOULD COPY NEW     index.xml"}};
  std::vector<std::string> body = {"hh:nn:ss Preview: nothing is copied, made or changed in the destination",
                                   "hh:nn:ss Catch-up: no complete backup recorded here yet",
                                   "hh:nn:ss " + dst + kSep + "Chan1" + kSep,
                                   "hh:nn:ss " + dst + kSep + "Chan1" + kSep + "20241230" + kSep};
  for (const std::string& name : ListingOrder(Source() / "Chan1" / "20241230"))
    body.push_back("hh:nn:ss " + day1.at(name));
  // The sum is 300 + 200 + 10 + 1000 = 1510: the up to date 100 bytes stay out, and the newer file
  // counts its full 200 although it replaces 50.
  body.insert(body.end(), {"hh:nn:ss " + dst + kSep + "Chan2" + kSep,
                           "hh:nn:ss " + dst + kSep + "Chan2" + kSep + "20241231" + kSep,
                           "hh:nn:ss WOULD COPY NEW     080000.wav",
                           "hh:nn:ss Preview: 4 files, 1510 bytes would be copied"});
  EXPECT_EQ(preview.Body(), body);

  const RunResult backup = Run(job);
  EXPECT_EQ(backup.FilesCopied, preview.FilesCopied);
  EXPECT_EQ(backup.FilesSkipped, preview.FilesSkipped);
  EXPECT_EQ(backup.FileErrors + backup.DirErrors, 0);
  // Two channels with one day folder each make 4; the preview counts Chan2 and its day although it
  // makes neither.
  EXPECT_NE(preview.Log.find("Directories:   4\r\n"), std::string::npos) << preview.Log;
  EXPECT_NE(backup.Log.find("Directories:   4\r\n"), std::string::npos) << backup.Log;
}

}  // namespace
