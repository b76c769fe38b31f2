// /Verify: every copy read back and compared with its source, a checksum
// list per day folder that sha256sum checks, and rot found once the source
// day folder is gone. The rot made on the disk behind the page cache is in
// posix/VerifyDiskTest.cpp.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BackupFixture.h"

namespace {

class Verify : public BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
    const platform::TFileTime time = LocalTime(2024, 12, 30, 10, 0, 0);
    MakeFile(Source() / "Chan1" / "20241230" / "100000.wav", 3000, time, 'a');
    MakeFile(Source() / "Chan1" / "20241230" / "110000.wav", 200, time, 'b');
    MakeFile(Source() / "Chan1" / "20241230" / "index.xml", 10, time, 'c');
    MakeFile(Source() / "Chan1" / "20241231" / "080000.wav", 500, time, 'd');
  }

  JobSetup VerifyJob() const {
    JobSetup job = DefaultJob();
    job.Verify = true;
    return job;
  }
  fs::path List(const std::string& day) const {
    return Dest() / ".tarnivox-backup-checksums" / "Chan1" / (day + ".sha256");
  }
  static bool Logged(const RunResult& run, const std::string& text) {
    const auto body = run.Body();
    return std::any_of(body.begin(), body.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  static void Overwrite(const fs::path& path, std::size_t at, char byte) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(byte);
  }
  std::string Copy(const std::string& day, const std::string& name) const {
    return (Dest() / "Chan1" / day / name).string();
  }
#ifndef _WIN32
  // coreutils' own check of a list, from the destination's root.
  bool Sha256sumAccepts(const fs::path& list) const {
    const std::string command = "cd '" + Dest().string() + "' && sha256sum --quiet --strict -c '" +
                                list.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
#endif
};

TEST_F(Verify, ReadsEveryCopyBackAndWritesListsThatSha256sumAccepts) {
  const RunResult first = Run(VerifyJob());
  EXPECT_EQ(first.Outcome, TRunOutcome::kCompleted);
  EXPECT_EQ(first.FilesCopied, 4);
  EXPECT_EQ(first.Ended.FilesVerified, 4);
  EXPECT_EQ(first.Ended.FilesDiffered, 0);
  EXPECT_TRUE(Logged(first, "Verified 3 files, checksums in " + List("20241230").string()));
  // The day folders hold what the recorder wrote, and nothing else.
  EXPECT_EQ(ListingOrder(Dest() / "Chan1" / "20241230").size(), 3U);
  const std::string list = ReadFile(List("20241230"));
  EXPECT_NE(list.find("  Chan1/20241230/index.xml\n"), std::string::npos) << list;
#ifndef _WIN32
  EXPECT_TRUE(Sha256sumAccepts(List("20241230")));
  EXPECT_TRUE(Sha256sumAccepts(List("20241231")));
#endif

  // Verified again, with every copy up to date: the same lists.
  const RunResult again = Run(VerifyJob());
  EXPECT_EQ(again.FilesSkipped,
            3);  // the XML file before any copy is passed over, and read back all the same
  EXPECT_EQ(again.Ended.FilesVerified, 4);
  EXPECT_EQ(ReadFile(List("20241230")), list);
#ifndef _WIN32
  EXPECT_TRUE(Sha256sumAccepts(List("20241230")));
#endif
}

TEST_F(Verify, WithoutTheSwitchNothingIsReadBackOrWritten) {
  const RunResult run = Run(DefaultJob());
  EXPECT_EQ(run.Ended.FilesVerified, 0);
  EXPECT_FALSE(fs::exists(Dest() / ".tarnivox-backup-checksums"));
  for (const std::string& line : run.Lines()) EXPECT_EQ(line.find("Verified"), std::string::npos) << line;
}

TEST_F(Verify, ACopyThatDiffersFromItsUnchangedSourceIsCopiedAgain) {
  Run(DefaultJob());
  // Same size and time, other bytes: only a read-back can tell.
  const platform::TFileTime time = StatTime(Dest() / "Chan1" / "20241230" / "100000.wav");
  Overwrite(Dest() / "Chan1" / "20241230" / "100000.wav", 1234, 'Z');
  SetTimes(Dest() / "Chan1" / "20241230" / "100000.wav", time, time);

  const RunResult run = Run(VerifyJob());
  EXPECT_EQ(run.FilesSkipped, 3);
  EXPECT_EQ(run.Ended.FilesDiffered, 1);
  EXPECT_EQ(run.Ended.FilesVerified, 4);
  EXPECT_EQ(run.FileErrors, 0);
  EXPECT_TRUE(Logged(run, "DIFFERED, copied again " + Copy("20241230", "100000.wav")));
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241230" / "100000.wav"), std::string(3000, 'a'));
}

TEST_F(Verify, PreviewSaysWhatWouldBeReadAndWritesNoList) {
  Run(VerifyJob());
  fs::remove_all(Source() / "Chan1" / "20241231");
  JobSetup job = VerifyJob();
  job.Preview = true;
  const RunResult run = Run(job);
  EXPECT_TRUE(Logged(run, "WOULD VERIFY 3 files of " + FolderText(Dest() / "Chan1" / "20241230")));
  EXPECT_TRUE(Logged(run, "WOULD CHECK 1 files of " + FolderText(Dest() / "Chan1" / "20241231") +
                              " against " + List("20241231").string()));
  EXPECT_EQ(run.Ended.FilesVerified, 4);
}

// The recorder deleted its day: the copies are checked against their list,
// and a bad one is reported and kept, for it is all there is.
TEST_F(Verify, SourceGoneACorruptCopyIsReportedAndLeftInPlace) {
  Run(VerifyJob());
  fs::remove_all(Source() / "Chan1" / "20241230");
  Overwrite(Dest() / "Chan1" / "20241230" / "110000.wav", 7, 'Z');
  JobSetup job = VerifyJob();
  job.MetricsFileName = Wide(Root() / "metrics.prom");
  job.ReportFileName = Wide(Root() / "report.json");

  const RunResult run = Run(job);
  EXPECT_EQ(run.Outcome, TRunOutcome::kCompletedWithErrors);
  EXPECT_EQ(run.Ended.FilesCorrupt, 1);
  EXPECT_EQ(run.FileErrors, 1);
  EXPECT_EQ(run.Ended.FilesVerified, 3);  // two checked against the list, one against its source
  EXPECT_TRUE(Logged(run, "CORRUPT " + Copy("20241230", "110000.wav")));
  std::string corrupted(200, 'b');
  corrupted[7] = 'Z';
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241230" / "110000.wav"), corrupted);
  EXPECT_TRUE(fs::exists(List("20241230")));
  const std::string metrics = ReadFile(Root() / "metrics.prom");
  EXPECT_NE(metrics.find("tarnivox_backup_files_corrupt{"), std::string::npos);
  EXPECT_NE(metrics.find("} 1\n", metrics.find("tarnivox_backup_files_corrupt{")), std::string::npos)
      << metrics;
  EXPECT_NE(ReadFile(Root() / "report.json").find("\"filesCorrupt\": 1"), std::string::npos);
}

TEST_F(Verify, SourceGoneAMissingCopyAndAnEditedListAreReported) {
  Run(VerifyJob());
  fs::remove_all(Source() / "Chan1" / "20241230");
  fs::remove(Dest() / "Chan1" / "20241230" / "index.xml");
  {
    std::ofstream list(List("20241230"), std::ios::app | std::ios::binary);
    list << "not a checksum line\n" << std::string(64, '0') << "  ../../../etc/passwd\n";
  }
  const RunResult run = Run(VerifyJob());
  EXPECT_EQ(run.Ended.FilesMissing, 1);
  EXPECT_EQ(run.Ended.FilesVerified, 3);
  EXPECT_EQ(run.FileErrors, 2);  // the missing copy, the list's bad lines
  EXPECT_TRUE(Logged(run, "MISSING " + Copy("20241230", "index.xml")));
  EXPECT_TRUE(
      Logged(run, "* Checksum list " + List("20241230").string() + ": 2 lines are not checksum lines"));
}

// What is at a list's name that is no list: a clear line, and the copies
// themselves left as they are.
TEST_F(Verify, AFolderAtTheListsNameIsReported) {
  MakeFolder(List("20241230"));
  MakeFile(List("20241230") / "keep", 3, LocalTime(2024, 12, 30, 10, 0, 0));
  const RunResult run = Run(VerifyJob());
  EXPECT_EQ(run.FilesCopied, 4);
  EXPECT_TRUE(Logged(run, "* Cannot read the checksum list " + List("20241230").string()));
  EXPECT_TRUE(Logged(run, "* Cannot write the checksum list " + List("20241230").string()));
  EXPECT_EQ(ReadFile(List("20241230") / "keep"), "xxx");
  EXPECT_EQ(run.Outcome, TRunOutcome::kCompletedWithErrors);
}

}  // namespace
