// What only POSIX has in a day folder: system entries such as a fifo, names
// whose bytes are not UTF-8, and names with control characters.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/SystemError.h"
#include "tests/engine/BackupFixture.h"

namespace {

class FolderCopyOnPosix : public BackupFixture {};

TEST_F(FolderCopyOnPosix, SystemEntryTakesPartAndFailsAsAFileError) {
  const fs::path entry = Source() / "Chan1" / "20241231" / "120000.fifo";
  MakeFolder(entry.parent_path());
  ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);

  const RunResult result = Run(DefaultJob());

  EXPECT_EQ(
      result.Body(),
      (std::vector<std::string>{
          "hh:nn:ss " + FolderText(Dest() / "Chan1"), "hh:nn:ss " + FolderText(Dest() / "Chan1" / "20241231"),
          "hh:nn:ss * Error copying " + entry.string(),
          "hh:nn:ss " + Narrow(platform::SysErrorMessage(platform::kErrorNotRegularFile))}));
  EXPECT_EQ(result.FileErrors, 1);
  EXPECT_NE(std::find(result.Statuses.begin(), result.Statuses.end(), u"Error: " + Wide(entry)),
            result.Statuses.end());
}

TEST_F(FolderCopyOnPosix, NamesThatAreNotUtf8AreCopiedWithTheirBytes) {
  const fs::path day = Source() / "Chan1" / "20241230";
  const std::string rawName = "100000_\xff.wav";           // not UTF-8
  const std::string accentedName = "100100_\xc3\xa9.wav";  // UTF-8 e acute
  MakeFile(day / rawName, 3, LocalTime(2024, 12, 30, 10, 0, 0), 'r');
  MakeFile(day / accentedName, 4, LocalTime(2024, 12, 30, 10, 1, 0), 'a');

  const RunResult result = Run(DefaultJob());

  EXPECT_EQ(result.FilesCopied, 2);
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241230" / rawName), "rrr");
  EXPECT_EQ(ReadFile(Dest() / "Chan1" / "20241230" / accentedName), "aaaa");
  // The log holds the raw byte back, and the accented letter in Windows-1252.
  const auto body = result.Body();
  EXPECT_NE(std::find(body.begin(), body.end(), "hh:nn:ss NEW     100000_\xff.wav"), body.end());
  EXPECT_NE(std::find(body.begin(), body.end(), "hh:nn:ss NEW     100100_\xe9.wav"), body.end());
}

TEST_F(FolderCopyOnPosix, ControlCharactersInNamesBecomeQuestionMarks) {
  // A name could otherwise write whole lines of its own choosing; Windows
  // allows no control characters in names.
  MakeFile(Source() / "Chan1" / "20241231" / "120000\nNEW     \tevil\x7f\r.wav", 3,
           LocalTime(2024, 12, 31, 12, 0, 0));

  const RunResult result = Run(DefaultJob());

  EXPECT_EQ(result.Body(), (std::vector<std::string>{"hh:nn:ss " + FolderText(Dest() / "Chan1"),
                                                     "hh:nn:ss " + FolderText(Dest() / "Chan1" / "20241231"),
                                                     "hh:nn:ss NEW     120000?NEW     ?evil??.wav"}));
}

}  // namespace
