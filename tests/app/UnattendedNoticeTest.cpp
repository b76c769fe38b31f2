// The real program run unattended where it cannot do its work: it never
// waits for a person, even with a display, and it says what went wrong on
// standard error, in the system's log and in a fresh run log, and ends by
// itself with status 0. A failed test leaves its folder behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ProgramFixture.h"
#include "RecorderTree.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

class UnattendedNotice : public ProgramFixture {
 protected:
  UnattendedNotice() : ProgramFixture("notice") {}

  void SetUp() override {
    ProgramFixture::SetUp();
    WriteFileWithTime(source_ / "Chan1" / DayText(0) / "010000.wav", SampleBytes(1, 500),
                      LocalTime(0, 1, 0, 0, 0));
  }

  std::vector<std::string> Arguments(const fs::path& source, const fs::path& log) const {
    return {source.string(), destination_.string(), "/Maxage:1", "/Log:" + log.string()};
  }
};

// The log of a run that did not run: a header, the reason, zero counts.
void ExpectNotRunLog(const std::string& log, const std::string& reason) {
  EXPECT_THAT(log, ::testing::StartsWith("Source:      "));
  EXPECT_THAT(log, ::testing::ContainsRegex("\r\n[0-9]{2}:[0-9]{2}:[0-9]{2} " + reason + "\r\n"));
  EXPECT_THAT(log, HasSubstr("Files Copied:  0\r\n"));
  EXPECT_THAT(log, HasSubstr("File Errors:   0\r\n"));
}

TEST_F(UnattendedNotice, SourceThatCannotBeReadReplacesLastNightsLogWithTheReason) {
  struct Row {
    const char* rule;
    bool needsRoot;
    fs::path source;
  };
  const Row rows[] = {
      {"an unplugged disk", false, root_ / "unplugged"},
      {"a source folder that is another account's link", true, root_ / "planted"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    if (row.needsRoot) {
      const passwd* nobody = ::getpwnam("nobody");
      if (::geteuid() != 0 || nobody == nullptr) continue;  // links of another account need root
      fs::create_symlink(source_, row.source);
      ASSERT_EQ(::lchown(row.source.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);
    }
    const fs::path log = root_ / "run.log";
    {
      std::ofstream old(log, std::ios::binary);
      old << "Files Copied:  12\r\n";
    }

    const ChildResult run =
        RunChild(TarnivoxProgram(), Arguments(row.source, log), env_, root_ / "capture", kDeadline);

    ASSERT_TRUE(run.finished && run.exited && run.exitStatus == 0) << run.Describe();
    const std::string reason = "Source folder not found: " + row.source.string();
    ExpectNotRunLog(ReadBytes(log), reason);
    EXPECT_EQ(run.err, "Tarnivox Backup: " + reason + "\n");
    EXPECT_FALSE(fs::exists(destination_));
  }
}

// With a display that a person could use: the box would wait for ever.
TEST_F(UnattendedNotice, UncreatableLogFolderWithADisplayShowsNoBoxAndEnds) {
  int display = 90;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) ||
         fs::exists("/tmp/.X" + std::to_string(display) + "-lock"))
    ++display;
  if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "needs Xvfb (package xvfb) for a display";
  RunningChild server("/usr/bin/Xvfb",
                      {":" + std::to_string(display), "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                      {"PATH=/usr/bin:/bin"}, root_ / "capture");
  const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(display);
  while (!fs::exists(socket) && server.Running() && server.SinceStart() < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(socket)) << "Xvfb did not start";
  std::ofstream(root_ / "blocker") << "a file where the log's folder belongs";
  std::vector<std::string> env = env_;
  env.push_back("DISPLAY=:" + std::to_string(display));

  const ChildResult run =
      RunChild(TarnivoxProgram(), Arguments(source_, root_ / "blocker" / "logs" / "run.log"), env,
               root_ / "capture", kDeadline);

  ASSERT_TRUE(run.finished && run.exited && run.exitStatus == 0) << run.Describe();
  EXPECT_THAT(run.err, HasSubstr("Tarnivox Backup: Cannot create log file path!\n"));
  EXPECT_FALSE(fs::exists(destination_)) << "no run took place";
}

// A datagram socket at the path syslog(3) writes to. Where the machine has
// a log daemon there already, the socket is laid over it for the program
// alone, in a mount namespace of its own; where it has none, the socket is
// made there for the test's while.
class LogSocket {
 public:
  explicit LogSocket(const fs::path& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (bound_) ::chmod(path.c_str(), 0666);
    const timeval wait{0, 200'000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~LogSocket() {
    if (fd_ >= 0) ::close(fd_);
    if (bound_) ::unlink(path_.c_str());
  }
  LogSocket(const LogSocket&) = delete;
  LogSocket& operator=(const LogSocket&) = delete;

  bool Bound() const { return bound_; }
  // Every datagram that has come, waiting briefly for late ones.
  std::vector<std::string> Received() {
    std::vector<std::string> received;
    char buffer[4096];
    for (ssize_t size; (size = ::recv(fd_, buffer, sizeof buffer, 0)) >= 0;)
      received.emplace_back(buffer, size);
    return received;
  }

 private:
  fs::path path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST_F(UnattendedNotice, ReasonReachesTheSystemLogThroughSyslog) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "receiving what syslog(3) sends needs /dev/log, which only root can take";
  const bool daemonThere = fs::exists("/dev/log");
  if (daemonThere && !fs::exists("/usr/bin/unshare"))
    GTEST_SKIP() << "a log daemon holds /dev/log and unshare is missing";
  LogSocket socket(daemonThere ? root_ / "log" : fs::path("/dev/log"));
  ASSERT_TRUE(socket.Bound()) << std::strerror(errno);
  const fs::path missing = root_ / "unplugged";
  std::vector<std::string> arguments = Arguments(missing, root_ / "run.log");
  fs::path program = TarnivoxProgram();
  if (daemonThere) {
    arguments.insert(arguments.begin(), {"--mount", "--propagation", "private", "/bin/sh", "-c",
                                         "mount --bind \"$0\" /dev/log && exec \"$@\"",
                                         (root_ / "log").string(), program.string()});
    program = "/usr/bin/unshare";
  }

  const ChildResult run = RunChild(program, arguments, env_, root_ / "capture", kDeadline);

  ASSERT_TRUE(run.finished && run.exited && run.exitStatus == 0) << run.Describe();
  const std::vector<std::string> received = socket.Received();
  // <11>: user messages (8), error (3); the tag and the process id follow the stamp.
  EXPECT_THAT(received,
              ::testing::Contains(::testing::ContainsRegex(
                  "^<11>.* TarnivoxBackup\\[[0-9]+\\]: Source folder not found: " + missing.string() + "$")))
      << run.Describe();
}

}  // namespace
