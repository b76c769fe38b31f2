// Which entries of a day folder take part, and what copying or skipping each
// of them leaves behind.

#include <algorithm>

#include "BackupFixture.h"
#include "platform/SystemError.h"

namespace {

// The range used here: first day 30 December from 08:00:00, a middle day,
// last day 1 January up to 17:00:00.
constexpr const char* kFirst = "20241230";
constexpr const char* kMiddle = "20241231";
constexpr const char* kLast = "20250101";

// Matches a whole status text, not a part of one, so callers must pass the full path.
bool Contains(const std::vector<std::u16string>& statuses, const std::u16string& text) {
  return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
}

enum class Kind { File, Folder };
// PassedOver is not the same as a skipped file: a file skipped as unchanged still gets a "Skipped"
// line, while an entry passed over leaves nothing in the log.
enum class Outcome { Copied, PassedOver };

struct EntryCase {
  const char* name;
  const char* day;
  const char* entry;
  Kind kind;
  Outcome outcome;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntryRules : public BackupFixture, public ::testing::WithParamInterface<EntryCase> {};

// One entry is placed alone in a day folder and the job is run over it, so everything in the log,
// the counters and the statuses stems from that entry.
TEST_P(EntryRules, EntryIsHandledByItsRule) {
  const EntryCase& c = GetParam();
  const fs::path dayFolder = Source() / "Chan1" / c.day;
  const fs::path entry = dayFolder / c.entry;
  switch (c.kind) {
    // The write time is the same for every case and lies inside the range, so the name, the day
    // and the kind of entry are what tells the cases apart.
    case Kind::File: MakeFile(entry, 100, LocalTime(2024, 12, 30, 12, 0, 0)); break;
    case Kind::Folder: MakeFolder(entry); break;
  }
  const fs::path copy = Dest() / "Chan1" / c.day / c.entry;
  JobSetup job = DefaultJob();
  job.Range = MakeRange(kFirst, kLast, "080000", "170000");
  bool copyExistedWhenShown = false;
  // The callback runs while the job is going on, which is the only moment to see whether the copy
  // already exists when its status appears. After the run the file would be there either way.
  job.OnStatus = [&](const std::u16string& status, TCopyFilesThread&) {
    if (status == u"Copying: " + Wide(entry)) copyExistedWhenShown = fs::exists(copy);
  };

  const RunResult result = Run(job);

  // A copied entry brings two folder lines before its own, the channel's and the day's. The
  // passed-over branch clears them again.
  std::vector<std::string> expected = {"hh:nn:ss " + FolderText(Dest() / "Chan1"),
                                       "hh:nn:ss " + FolderText(Dest() / "Chan1" / c.day)};
  switch (c.outcome) {
    case Outcome::Copied:
      expected.push_back(std::string("hh:nn:ss NEW     ") + c.entry);
      EXPECT_EQ(result.FilesCopied, 1);
      EXPECT_EQ(ReadFile(copy), std::string(100, 'x'));
      EXPECT_TRUE(Contains(result.Statuses, u"Copying: " + Wide(entry)));
      EXPECT_TRUE(copyExistedWhenShown) << "\"Copying: \" shows once the file is copied";
      break;
    case Outcome::PassedOver:
      // No trace at all: no line, no counter, no status, no folder.
      expected.clear();
      // One sum covers all four counters, so an entry that was counted under any heading fails
      // here.
      EXPECT_EQ(result.FilesCopied + result.FilesSkipped + result.FileErrors + result.DirErrors, 0);
      EXPECT_FALSE(fs::exists(Dest()));
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix. The walk may still announce the folders it checks.
      for (const auto& status : result.Statuses)
        EXPECT_EQ(status.rfind(u"Checking ", 0), 0u) << Narrow(status);
      break;
  }
  EXPECT_EQ(result.Body(), expected);
}

// The time key is the first six characters of the name, compared as text with the start and end
// times. "075959" sorts before "080000" and is passed over on the first day, while "170000" equals
// the end time and is taken. Letters sort after digits, so "Channe" is past any start time and
// past any end time: Channel.wav is taken on the first day and passed over on the last. A middle
// day compares no times but still needs six characters: "12345." will do, "12.wa" will not.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryRules,
    ::testing::Values(
        EntryCase{"six_characters_taken", kMiddle, "123456", Kind::File, Outcome::Copied},
        EntryCase{"time_key_may_hold_the_dot", kMiddle, "12345.wav", Kind::File, Outcome::Copied},
        EntryCase{"time_key_may_hold_the_extension", kMiddle, "1234.wav", Kind::File, Outcome::Copied},
        EntryCase{"five_characters_passed_over", kMiddle, "12.wa", Kind::File, Outcome::PassedOver},
        EntryCase{"first_day_before_start_time_passed_over", kFirst, "075959_01.wav", Kind::File,
                  Outcome::PassedOver},
        EntryCase{"first_day_at_start_time_taken", kFirst, "080000_01.wav", Kind::File, Outcome::Copied},
        EntryCase{"first_day_letters_after_start_taken", kFirst, "Channel.wav", Kind::File, Outcome::Copied},
        EntryCase{"last_day_at_end_time_taken", kLast, "170000_01.wav", Kind::File, Outcome::Copied},
        EntryCase{"last_day_after_end_time_passed_over", kLast, "170001_01.wav", Kind::File,
                  Outcome::PassedOver},
        EntryCase{"last_day_letters_after_end_passed_over", kLast, "Channel.wav", Kind::File,
                  Outcome::PassedOver},
        EntryCase{"middle_day_ignores_time_before_start", kMiddle, "000000.wav", Kind::File, Outcome::Copied},
        EntryCase{"middle_day_ignores_time_after_end", kMiddle, "235959.wav", Kind::File, Outcome::Copied},
        EntryCase{"dot_name_passed_over", kMiddle, ".sync_state", Kind::File, Outcome::PassedOver},
        EntryCase{"dot_name_with_time_key_passed_over", kMiddle, ".120000.wav", Kind::File,
                  Outcome::PassedOver},
        EntryCase{"upper_case_xml_before_any_copy_passed_over", kMiddle, "INDEX.XML", Kind::File,
                  Outcome::PassedOver},
        EntryCase{"lower_case_xml_before_any_copy_passed_over", kMiddle, "day.xml", Kind::File,
                  Outcome::PassedOver},
        EntryCase{"name_ending_xml_after_a_dot_is_xml", kMiddle, "a.bxml", Kind::File, Outcome::PassedOver},
        EntryCase{"xml_rule_overrides_time_key", kMiddle, "120000.xml", Kind::File, Outcome::PassedOver},
        EntryCase{"xml_without_dot_is_a_plain_name", kMiddle, "XMLXML", Kind::File, Outcome::Copied},
        EntryCase{"other_extension_is_a_plain_name", kMiddle, "notes.txt", Kind::File, Outcome::Copied},
        EntryCase{"folder_in_day_folder_passed_over", kMiddle, "123456_dir", Kind::Folder,
                  Outcome::PassedOver},
        EntryCase{"folder_named_like_a_recording_passed_over", kMiddle, "140002.wav", Kind::Folder,
                  Outcome::PassedOver},
        EntryCase{"short_folder_in_day_folder_passed_over", kMiddle, "abc", Kind::Folder,
                  Outcome::PassedOver}),
    [](const auto& info) { return std::string(info.param.name); });

class FolderCopy : public BackupFixture {
 protected:
  // The last day of the range ends at 17:00:00; "aNN.xml" names lie after it
  // and have fewer than six characters, "0NN.xml" names lie before it: the
  // XML rule alone decides about either.
  JobSetup LastDayJob() {
    JobSetup job = DefaultJob();
    // With the same day at both ends, this one folder is the first and the last day at once, so
    // both time limits apply to it.
    job.Range = MakeRange("20241231", "20241231", "000000", "170000");
    return job;
  }
};

// The expected log is worked out from the order in which the folder search lists the entries,
// since that order decides which XML files are copied.
TEST_F(FolderCopy, XmlEntryIsTakenOnlyAfterACopyInSearchOrder) {
  const fs::path day = Source() / "Chan1" / "20241231";
  const auto time = LocalTime(2024, 12, 31, 10, 0, 0);
  // Add XML files around the audio file until the folder search returns some
  // before it and some after it, whatever order this file system lists in.
  MakeFile(day / "a00.xml", 5, time);
  MakeFile(day / "100000.wav", 5, time);
  std::vector<std::string> order;
  bool before = false;
  bool after = false;
  // Odd rounds add names such as 011.xml and even rounds names such as a12.xml. The loop stops as
  // soon as both sides are filled, and after 99 rounds at the latest.
  for (int i = 1; i < 100 && !(before && after); ++i) {
    // Names on both sides of "100000.wav", for a search that lists by name.
    MakeFile(day / ((i % 2 == 0 ? "a" : "0") + std::to_string(10 + i) + ".xml"), 5, time);
    // The folder is listed afresh after each addition, because a new name may move the others. The
    // last listing is the one the run must meet, so nothing may be added to the folder after the
    // loop.
    order = ListingOrder(day);
    bool seenWav = false;
    // Both flags start again for each listing; a result from an earlier order would no longer
    // hold.
    before = after = false;
    for (const auto& name : order) {
      if (name == "100000.wav") {
        seenWav = true;
      } else {
        (seenWav ? after : before) = true;
      }
    }
  }
  // Without XML files on both sides, one half of the rule would go untested and the test would
  // pass for nothing.
  ASSERT_TRUE(before && after) << "the folder search never put XML files on both sides";

  const RunResult result = Run(LastDayJob());

  std::vector<std::string> expected = {"hh:nn:ss " + FolderText(Dest() / "Chan1"),
                                       "hh:nn:ss " + FolderText(Dest() / "Chan1" / "20241231")};
  bool copied = false;
  int copies = 0;
  // Replays the rule over the listing: an XML file met before 100000.wav is neither logged nor
  // copied, and one met after it is both.
  for (const auto& name : order) {
    const bool isWav = name == "100000.wav";
    if (isWav || copied) {
      expected.push_back("hh:nn:ss NEW     " + name);
      ++copies;
      EXPECT_TRUE(fs::exists(Dest() / "Chan1" / "20241231" / name)) << name;
    } else {
      EXPECT_FALSE(fs::exists(Dest() / "Chan1" / "20241231" / name)) << name;
    }
    // Once set, the flag stays set, so every later XML file is expected too.
    copied = copied || isWav;
  }
  EXPECT_EQ(result.Body(), expected);
  EXPECT_EQ(result.FilesCopied, copies);
}

TEST_F(FolderCopy, ChangedXmlIsPassedOverWhenNothingElseWasCopied) {
  const fs::path day = Source() / "Chan1" / "20241231";
  const fs::path backup = Dest() / "Chan1" / "20241231";
  // The recording has the same time and size on both sides, so it is skipped, and a skipped file
  // does not count as a copy that lets XML files through.
  MakeFile(day / "100000.wav", 5, LocalTime(2024, 12, 31, 10, 0, 0));
  MakeFile(backup / "100000.wav", 5, LocalTime(2024, 12, 31, 10, 0, 0));
  // The source's index.xml is an hour newer and two bytes larger, so a plain comparison would copy
  // it. The fill letters n and o show which version is left at the end.
  MakeFile(day / "index.xml", 7, LocalTime(2024, 12, 31, 12, 0, 0), 'n');
  MakeFile(backup / "index.xml", 5, LocalTime(2024, 12, 31, 11, 0, 0), 'o');

  const RunResult result = Run(LastDayJob());

  EXPECT_EQ(result.Body(), (std::vector<std::string>{"hh:nn:ss " + FolderText(Dest() / "Chan1"),
                                                     "hh:nn:ss " + FolderText(Dest() / "Chan1" / "20241231"),
                                                     "hh:nn:ss Skipped 100000.wav"}));
  EXPECT_EQ(ReadFile(backup / "index.xml"), "ooooo");
}

TEST_F(FolderCopy, ReadOnlyDestinationFailsThatFileAndTheWalkGoesOn) {
  const fs::path day = Source() / "Chan1" / "20241230";
  const fs::path locked = Dest() / "Chan1" / "20241230" / "100000.wav";
  // Four seconds newer than the copy, so the file counts as changed and the run does try to
  // overwrite it.
  MakeFile(day / "100000.wav", 10, LocalTime(2024, 12, 30, 10, 0, 4), 'n');
  MakeFile(day / "110000.wav", 10, LocalTime(2024, 12, 30, 11, 0, 0));
  MakeFile(locked, 5, LocalTime(2024, 12, 30, 10, 0, 0), 'o');
  // Taking away every write permission is what makes the overwrite fail.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  const RunResult result = Run(DefaultJob());

  const std::string source = (day / "100000.wav").string();
  const auto body = result.Body();
  const std::vector<std::string> errorLines = {
      "hh:nn:ss * Error copying " + source,
      "hh:nn:ss " + Narrow(platform::SysErrorMessage(kErrorAccessDenied))};
  // The two lines are searched for as one sequence, so the system's message must directly follow
  // the line naming the file.
  EXPECT_NE(std::search(body.begin(), body.end(), errorLines.begin(), errorLines.end()), body.end())
      << testing::PrintToString(body);
  // 110000.wav must be copied although the other file in its folder failed.
  EXPECT_NE(std::find(body.begin(), body.end(), "hh:nn:ss NEW     110000.wav"), body.end());
  EXPECT_EQ(result.FileErrors, 1);
  EXPECT_EQ(result.FilesCopied, 1);
  EXPECT_EQ(ReadFile(locked), "ooooo");
  EXPECT_TRUE(Contains(result.Statuses, u"Error: " + Wide(day / "100000.wav")));
  // "Copying: " is shown after a copy has succeeded, so a failed file must show the error status
  // and not this one.
  EXPECT_FALSE(Contains(result.Statuses, u"Copying: " + Wide(day / "100000.wav")));
}

TEST_F(FolderCopy, FileInTheWayAbandonsThatDayFolderOnly) {
  MakeFile(Source() / "Chan1" / "20241230" / "093000.wav", 10, LocalTime(2024, 12, 30, 9, 30, 0));
  MakeFile(Source() / "Chan1" / "20241230" / "100000.wav", 10, LocalTime(2024, 12, 30, 10, 0, 0));
  MakeFile(Source() / "Chan1" / "20241231" / "080000.wav", 10, LocalTime(2024, 12, 31, 8, 0, 0));
  // A plain file takes the name that the day's destination folder needs, so that folder cannot be
  // created.
  MakeFile(Dest() / "Chan1" / "20241230", 3, LocalTime(2024, 12, 30, 0, 0, 0), 'f');

  const RunResult result = Run(DefaultJob());

  // The failure line comes first, ahead of the channel's folder line, and has no time in front.
  // Neither recording of the abandoned day gets a line of its own.
  EXPECT_EQ(result.Body(),
            (std::vector<std::string>{"* Cannot create " + FolderText(Dest() / "Chan1" / "20241230"),
                                      "hh:nn:ss " + FolderText(Dest() / "Chan1"),
                                      "hh:nn:ss " + FolderText(Dest() / "Chan1" / "20241231"),
                                      "hh:nn:ss NEW     080000.wav"}));
  // One error is counted for the folder, not one for each of its two recordings.
  EXPECT_EQ(result.DirErrors, 1);
  EXPECT_EQ(result.FilesCopied, 1);
  // The whole list is compared: the abandoned day is announced as being checked, but none of its
  // files shows a status.
  EXPECT_EQ(result.Statuses, (std::vector<std::u16string>{
                                 u"Checking " + Wide(Source() / "Chan1" / "20241230"),
                                 u"Checking " + Wide(Source() / "Chan1" / "20241231"),
                                 u"Copying: " + Wide(Source() / "Chan1" / "20241231" / "080000.wav")}));
  const auto lines = result.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Directories:   2"), lines.end());
  // The abandoned day's recordings are counted as what the source holds, so
  // that its report shows a day with recordings that were not backed up.
  EXPECT_EQ(result.Ended.SourceFiles, 3);
  // Three recordings of 10 bytes each, two of them in the abandoned day.
  EXPECT_EQ(result.Ended.SourceBytes, 30);
}

}  // namespace

namespace {

// A killed run leaves its copy in progress in a temporary file; a later copy
// of the same recording takes it over, but one whose recording was deleted,
// or left the time window, must not stay for ever. Every destination day
// folder that a run walks is cleared of them; the others are not looked at.
TEST_F(FolderCopy, LeftoversOfKilledCopiesGoFromEveryDayFolderTheRunWalks) {
  const auto old = LocalTime(2024, 12, 29, 23, 0, 0);
  // Builds what a killed copy leaves behind: for 090000.wav a hidden file named
  // .090000.wav.tvxpart, filled with k so that its content cannot pass for a recording's.
  const auto leftover = [&](const fs::path& day, const std::string& recording) {
    const fs::path path = Dest() / "Chan1" / day / ("." + recording + ".tvxpart");
    MakeFile(path, 10, old, 'k');
    MarkHidden(path);
  };
  // Walked: a day whose recording was deleted while another stays, a day
  // whose recordings are all gone, and a first day whose recording lies
  // before the start time.
  MakeFile(Source() / "Chan1" / "20241230" / "100000.wav", 5, LocalTime(2024, 12, 30, 10, 0, 0));
  leftover("20241230", "090000.wav");
  leftover("20241230", "100000.wav");  // taken over by its copy
  // The source day folder exists but is empty. It has to exist for the run to walk that day at
  // all.
  MakeFolder(Source() / "Chan1" / "20241231");
  leftover("20241231", "080000.wav");
  // 07:00 lies before the 08:00 start on the first day, so this recording is passed over. Its
  // finished copy in the destination must outlive the clearing of the leftovers around it.
  MakeFile(Source() / "Chan1" / "20241229" / "070000.wav", 5, LocalTime(2024, 12, 29, 7, 0, 0));
  MakeFile(Dest() / "Chan1" / "20241229" / "070000.wav", 5, LocalTime(2024, 12, 29, 7, 0, 0));
  leftover("20241229", "070000.wav");
  leftover("20241229", "063000.wav");
  // Not walked: a day before the range.
  leftover("20241228", "120000.wav");
  JobSetup job = DefaultJob();
  // The start time limits only the first day, 20241229, so 100000.wav on the next day is taken.
  job.Range = MakeRange("20241229", "20241231", "080000", "235959");

  const RunResult result = Run(job);

  EXPECT_EQ(result.FilesCopied, 1);
  // Clearing leftovers must not be reported as an error.
  EXPECT_EQ(result.FileErrors + result.DirErrors, 0);
  const auto names = [&](const std::string& day) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(Dest() / "Chan1" / day))
      found.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(found.begin(), found.end());
    return found;
  };
  // Both leftovers are gone: the one for 090000.wav was removed, and the one for 100000.wav gave
  // way to the finished copy.
  EXPECT_EQ(names("20241230"), std::vector<std::string>{"100000.wav"});
  EXPECT_EQ(names("20241231"), std::vector<std::string>{});
  EXPECT_EQ(names("20241229"), std::vector<std::string>{"070000.wav"});
  // This day lies outside the range, so its leftover must still be there.
  EXPECT_EQ(names("20241228"), std::vector<std::string>{".120000.wav.tvxpart"});
  // Five x characters show that the old copy was kept as it was; the leftover of the same
  // recording held ten k characters.
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241229" / "070000.wav"), std::string(5, 'x'));
}

}  // namespace
