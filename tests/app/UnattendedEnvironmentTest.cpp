// The real executable in the environments a scheduler or a service account
// gives it, where the settings store or the display cannot be opened: the
// backup must run all the same, and standard error must say what failed for
// the settings. A failed test leaves its folder behind to be looked at.

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "RecorderTree.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);
// Compared with the whole of standard error, so the wording and the line end must match the
// program's output exactly.
constexpr char kSettingsFailure[] = "Tarnivox Backup: Failed to set data for 'Source Path'\n";

fs::path ProgramPath() {
  // Without the variable, the program is looked for in the folder of the running test executable.
  if (const char* buildDir = std::getenv("TARNIVOX_BUILD_DIR")) return fs::path(buildDir) / "TarnivoxBackup";
  return fs::read_symlink("/proc/self/exe").parent_path() / "TarnivoxBackup";
}

// An X display number that no server on this machine answers.
int UnusedDisplayNumber() {
  // Counts up from 99 until no socket file of that number exists: if X99 is there and X100 is not,
  // the result is 100.
  int number = 99;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  return number;
}

// Declared ahead because the case holds a function that takes the fixture, while the fixture in
// turn takes the case as its parameter.
class UnattendedEnvironment;

struct EnvironmentCase {
  // Goes into the test's name and its folder's name, so it must be unique and made of letters,
  // digits and underscores only.
  const char* Name;
  // Prepares the test folder and gives the variables that place the settings
  // and the display.
  std::function<std::vector<std::string>(UnattendedEnvironment&)> Arrange;
  bool AsAnotherAccount;  // an account that root's permission checks do not spare
  const char* Stderr;     // what standard error holds, exactly
};

// GoogleTest finds this overload through the parameter's namespace and prints the case by name
// instead of dumping its bytes.
void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.Name; }

// Runs the program once per environment case on a small recorder tree. SetUp builds the tree and
// the expected result, the case's Arrange then adds its settings folders, and Run starts the
// program with the variables Arrange returned. The members are public because the Arrange
// functions, which stand outside the class, use them.
class UnattendedEnvironment : public ::testing::TestWithParam<EnvironmentCase> {
 public:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) /
            ("tarnivox_env_" + std::string(GetParam().Name) + "_" + std::to_string(getpid()));
    // A failed run leaves its folder behind, and a later process may get the same number.
    fs::remove_all(root_);
    for (const char* folder : {"runtime", "capture"}) fs::create_directories(root_ / folder);
    // The XDG rules ask for a runtime folder that only its owner can access.
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    source_ = root_ / "recorder";
    destination_ = root_ / "backup";
    log_ = root_ / "run.log";
    today_ = DayText(0);
    // Today and yesterday are in the range of /Maxage:1; the day before is not.
    const struct {
      const char* file;
      int day;
    } files[] = {{"Chan1/%d/000100.wav", 0},
                 {"Chan1/%d/080000.wav", -1},
                 {"Chan2/%d/120000.wav", 0},
                 {"Chan2/%d/090000.wav", -2}};
    int seed = 0;
    for (const auto& file : files) {
      std::string relative = file.file;
      // Puts the eight digits of the day in place of the two characters "%d", giving a path such
      // as Chan1/20250101/080000.wav.
      relative.replace(relative.find("%d"), 2, DayText(file.day));
      WriteFileWithTime(source_ / relative, SampleBytes(++seed, 700), LocalTime(file.day, 1, 0, 0, 0));
      // Keeps offsets 0 and -1, which leaves three of the four files; the log check for three
      // copied files depends on this count.
      if (file.day >= -1) expected_.insert(relative);
    }
  }

  void TearDown() override {
    // A skipped test does not count as failed, so its folder is removed too.
    if (HasFailure())
      std::cerr << "Test folder left for inspection: " << root_ << "\n";
    else
      fs::remove_all(root_);
  }

  ChildResult Run(const std::vector<std::string>& placeVariables, bool asAnotherAccount) {
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + (root_ / "runtime").string(), "PATH=/usr/bin:/bin",
                                 "LC_ALL=C.UTF-8"};
    env.insert(env.end(), placeVariables.begin(), placeVariables.end());
    // The child gets only the variables listed here, not the test's own environment. TZ has to be
    // handed on so that both sides agree on which local day is today.
    for (const char* name : {"TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    const std::vector<std::string> arguments{source_.string(), destination_.string(), "/Maxage:1",
                                             "/Log:" + log_.string()};
    if (!asAnotherAccount) return RunChild(ProgramPath(), arguments, env, root_ / "capture", kDeadline);
    // setpriv switches user and group, drops root's supplementary groups and then becomes the
    // program, so the exit status and the output are still the program's own.
    std::vector<std::string> asNobody{"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                      ProgramPath().string()};
    asNobody.insert(asNobody.end(), arguments.begin(), arguments.end());
    return RunChild("/usr/bin/setpriv", asNobody, env, root_ / "capture", kDeadline);
  }

  // Lets the account "nobody" work in the test folder, as the recorder's and
  // the backup's folders of a service account would let it.
  void HandTheFolderToNobody() const {
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    ASSERT_TRUE(nobody != nullptr && nogroup != nullptr);
    // The iteration leaves out the root folder, which is therefore handed over separately below.
    // Whatever is created after this call still belongs to root.
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nogroup->gr_gid), 0) << entry.path();
    ASSERT_EQ(lchown(root_.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
  }

  fs::path root_;
  fs::path source_;
  fs::path destination_;
  fs::path log_;
  // The day the tree was built for, compared with the date after the run.
  std::string today_;
  std::set<std::string> expected_;
};

TEST_P(UnattendedEnvironment, TheBackupRunsAndTheLogIsWritten) {
  const EnvironmentCase& c = GetParam();
  if (c.AsAnotherAccount && geteuid() != 0)
    GTEST_SKIP() << "starting the program as the account nobody needs root";
  if (c.AsAnotherAccount &&
      (getpwnam("nobody") == nullptr || getgrnam("nogroup") == nullptr || !fs::exists("/usr/bin/setpriv")))
    GTEST_SKIP() << "needs the account nobody, the group nogroup and setpriv";
  const std::vector<std::string> place = c.Arrange(*this);
  // A fatal assertion inside Arrange only leaves the helper it stands in, so the test has to stop
  // here by itself.
  if (HasFatalFailure()) return;
  // True when the folder was there before the run. It decides whether a case that relies on its
  // absence can run, and keeps the cleanup below from deleting a folder this test did not cause.
  const bool noHomeExisted = fs::exists("/nonexistent");
  if (noHomeExisted && std::find(place.begin(), place.end(), "HOME=/nonexistent") != place.end())
    GTEST_SKIP() << "this machine has a folder /nonexistent";

  const ChildResult run = Run(place, c.AsAnotherAccount);

  // A program that made the missing home must not leave it on the machine.
  if (!noHomeExisted && fs::exists("/nonexistent")) {
    fs::remove_all("/nonexistent");
    ADD_FAILURE() << "the run made the home folder /nonexistent";
  }
  ASSERT_TRUE(run.finished && run.exited && run.exitStatus == 0) << run.Describe();
  // Past midnight the range of /Maxage:1 may have moved by a day, and the expected set would no
  // longer fit.
  if (DayText(0) != today_) GTEST_SKIP() << "the date changed during the run";
  // Comparing whole sets catches a missing file as well as one copied from outside the range.
  EXPECT_EQ(FilesBelow(destination_), expected_) << run.Describe();
  const std::string log = fs::exists(log_) ? ReadBytes(log_) : "(no log)";
  EXPECT_THAT(log, HasSubstr("Files Copied:  3\r\n"));
  EXPECT_THAT(log, HasSubstr("File Errors:   0\r\n"));
  EXPECT_EQ(run.err, c.Stderr);
}

std::vector<std::string> WritableSettings(UnattendedEnvironment& test) {
  // Only the home folder is made here; the configuration folder is merely named.
  fs::create_directories(test.root_ / "home");
  return {"HOME=" + (test.root_ / "home").string(), "XDG_CONFIG_HOME=" + (test.root_ / "config").string()};
}

const EnvironmentCase kCases[] = {
    {"no_home_and_no_configuration_home",
     [](UnattendedEnvironment&) -> std::vector<std::string> { return {"HOME=/nonexistent"}; }, false,
     kSettingsFailure},
    {"read_only_configuration_home",
     [](UnattendedEnvironment& test) -> std::vector<std::string> {
       fs::create_directories(test.root_ / "config");
       // The folder must exist before the handover to change owner with the rest. Taking away the
       // write permission then binds nobody, whereas root would pass over it.
       test.HandTheFolderToNobody();
       fs::permissions(test.root_ / "config", fs::perms::owner_read | fs::perms::owner_exec);
       return {"HOME=/nonexistent", "XDG_CONFIG_HOME=" + (test.root_ / "config").string()};
     },
     true, kSettingsFailure},
    {"store_that_is_a_folder",
     [](UnattendedEnvironment& test) {
       // A folder takes the place of the settings file, below the same configuration folder that
       // WritableSettings names.
       fs::create_directories(test.root_ / "config/tarnivox-backup/settings.reg");
       return WritableSettings(test);
     },
     false, kSettingsFailure},
    {"x_display_without_a_server",
     [](UnattendedEnvironment& test) {
       std::vector<std::string> place = WritableSettings(test);
       place.push_back("DISPLAY=:" + std::to_string(UnusedDisplayNumber()));
       return place;
     },
     false, ""},
    {"x_display_without_a_server_and_x_chosen",
     [](UnattendedEnvironment& test) {
       std::vector<std::string> place = WritableSettings(test);
       place.push_back("DISPLAY=:" + std::to_string(UnusedDisplayNumber()));
       // Makes Qt use its X11 platform plugin instead of choosing one itself.
       place.push_back("QT_QPA_PLATFORM=xcb");
       return place;
     },
     false, ""},
    {"wayland_display_without_a_compositor",
     [](UnattendedEnvironment& test) {
       std::vector<std::string> place = WritableSettings(test);
       // A name without a slash is looked up in XDG_RUNTIME_DIR, here the test's own runtime
       // folder, where no such socket exists.
       place.push_back("WAYLAND_DISPLAY=wayland-tarnivox-none");
       return place;
     },
     false, ""},
};

// Names each test after its case instead of its index, so a failure report and the folder left
// behind carry the same name.
INSTANTIATE_TEST_SUITE_P(Cases, UnattendedEnvironment, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EnvironmentCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
