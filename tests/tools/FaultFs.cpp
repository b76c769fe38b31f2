/*
 * Runs the fault-injecting file system as a child process and ties its mount to an object's
 * lifetime. The constructor makes a work folder, writes the rules there and mounts; the child
 * reads the rules from that folder and writes its output beside them. Mounting forks, then polls
 * until the mount point changes device or the child ends. Unmounting releases the mount first and
 * reaps the child after, and the work folder goes last. Failures are kept as text in error_.
 */
#include "tests/tools/FaultFs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

#ifdef TARNIVOX_FAULTFS_PATH
constexpr const char* kProgram = TARNIVOX_FAULTFS_PATH;
#else
// Null tells Available() that there is no program to run, which it checks before kProgram is used
// as a path.
constexpr const char* kProgram = nullptr;
#endif

constexpr auto kMountTimeout = std::chrono::seconds(10);
// Reap() counts this twice: SIGTERM after 5 s, SIGKILL after 10 s.
constexpr auto kExitTimeout = std::chrono::seconds(5);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

std::string ErrnoText(int error) { return std::strerror(error); }

// Turns a raw wait status into words: 32512 is 127 shifted left by 8 bits, so it reads "exit
// status 127".
std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The pointers lead into the strings of items, which must outlive the result and stay unchanged;
// the closing null is what exec and spawn stop at.
std::vector<char*> NullTerminated(std::vector<std::string>& items) {
  std::vector<char*> pointers;
  for (std::string& item : items) pointers.push_back(item.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs a program found on PATH, silenced, and waits for it; its exit status,
// or -1.
int RunQuietly(std::vector<std::string> args) {
  std::vector<char*> argv = NullTerminated(args);
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A signal may interrupt the wait, which is then simply repeated; other errors give up.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WriteWhole(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the check brings out write errors that appear only when the buffer is flushed.
  out.close();
  return !out.fail();
}

}  // namespace

bool FaultFs::Available(std::string& reason) {
  if (kProgram == nullptr) {
    reason =
        "libfuse3 was not found when the build was configured (install libfuse3-dev, fuse3 and pkg-config), "
        "so the fault-injecting file system was not built";
    return false;
  }
  if (geteuid() != 0) {
    reason = "mounting the fault-injecting file system needs root";
    return false;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    reason = "/dev/fuse cannot be used here: " + ErrnoText(errno);
    return false;
  }
  if (access(kProgram, X_OK) != 0) {
    reason = std::string(kProgram) + " cannot be run: " + ErrnoText(errno);
    return false;
  }
  return true;
}

FaultFs::FaultFs(const fs::path& backing, const fs::path& mountPoint, const std::vector<std::string>& rules)
    : mountPoint_(fs::absolute(mountPoint)) {
  std::string pattern = (fs::temp_directory_path() / "tvx-faultfs-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot make a work folder: " + ErrnoText(errno);
    return;
  }
  workFolder_ = pattern;
  // The rules are in place before the program starts, so they hold from its first call; if they
  // cannot be written, nothing is mounted.
  if (SetRules(rules)) mounted_ = Mount(backing);
}

FaultFs::~FaultFs() {
  // The child must be gone before its folder is removed, since Reap() may still read the output
  // there.
  Unmount();
  if (!workFolder_.empty()) {
    std::error_code ignored;
    fs::remove_all(workFolder_, ignored);
  }
}

// An empty list writes an empty file, which lifts the rules given here before.
bool FaultFs::SetRules(const std::vector<std::string>& rules) {
  std::string text;
  for (const std::string& rule : rules) text += rule + "\n";
  // Replaced whole, so the program never reads half a file.
  const fs::path next = workFolder_ / "rules.next";
  if (!WriteWhole(next, text) || std::rename(next.c_str(), (workFolder_ / "rules").c_str()) != 0) {
    error_ = "cannot write the rules into " + workFolder_.string();
    return false;
  }
  return true;
}

bool FaultFs::Mount(const fs::path& backing) {
  if (!Available(error_)) return false;
  struct stat before {};
  struct stat parent {};
  if (stat(mountPoint_.c_str(), &before) != 0 || stat(mountPoint_.parent_path().c_str(), &parent) != 0) {
    error_ = mountPoint_.string() + ": " + ErrnoText(errno);
    return false;
  }
  // A folder normally shares its parent's device. WaitUntilLive() takes a change of device as the
  // sign of success, so the starting point must be an unmounted folder.
  if (before.st_dev != parent.st_dev) {
    error_ = mountPoint_.string() + " is a mount point already";
    return false;
  }

  const std::string output = (workFolder_ / "output.txt").string();
  // With -f the program stays the very process that was forked, so child_ remains the one to wait
  // for. allow_other opens the mount to other accounts, and default_permissions has the kernel
  // check modes.
  std::vector<std::string> args = {kProgram,
                                   fs::absolute(backing).string(),
                                   mountPoint_.string(),
                                   "-f",
                                   "-o",
                                   "default_permissions,allow_other,fsname=tarnivox_faultfs",
                                   "--control=" + (workFolder_ / "rules").string()};
  // Built before the fork, because allocating memory in the child could deadlock on a lock another
  // thread held.
  const std::vector<char*> argv = NullTerminated(args);

  // Taken before the fork so the child can notice a parent that died before the death signal was
  // set up.
  const pid_t parentPid = getpid();
  child_ = fork();
  if (child_ == 0) {
    // Only calls that are safe between fork and exec from here on. Should the
    // test process die, the program gets SIGTERM and unmounts itself.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parentPid) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(out, STDERR_FILENO) < 0) {
      _exit(126);
    }
    // Keeps the test's other descriptors out of the program; the standard three are already
    // redirected.
    close_range(3, ~0u, 0);
    execv(argv[0], argv.data());
    // 127 means the program could not be executed, 126 that the setup before it failed.
    _exit(127);
  }
  if (child_ < 0) {
    error_ = "cannot start " + std::string(kProgram) + ": " + ErrnoText(errno);
    return false;
  }
  return WaitUntilLive(before);
}

// The mount is live once the mount point is another device: the first look
// at it waits for the program to answer.
bool FaultFs::WaitUntilLive(const struct stat& before) {
  const auto deadline = std::chrono::steady_clock::now() + kMountTimeout;
  for (;;) {
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
      // The child is reaped already; forgetting its id keeps Reap() from waiting for it again.
      child_ = -1;
      error_ = std::string(kProgram) + " ended (" + Describe(status) +
               ") before the mount was live: " + ProgramOutput();
      return false;
    }
    struct stat now {};
    if (stat(mountPoint_.c_str(), &now) == 0 && now.st_dev != before.st_dev) return true;
    if (std::chrono::steady_clock::now() > deadline) {
      error_ = "the mount at " + mountPoint_.string() + " was not live within 10 s: " + ProgramOutput();
      // Unmount() cleans up whatever did happen.
      mounted_ = true;
      Unmount();
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool FaultFs::Unmount() {
  bool clean = true;
  if (mounted_) {
    // Cleared first, so a second call, such as the destructor's, does not unmount again.
    mounted_ = false;
    // Each way is tried only if the one before failed; the last detaches the mount even while it
    // is busy.
    if (RunQuietly({"fusermount3", "-u", "-q", mountPoint_.string()}) != 0 &&
        umount2(mountPoint_.c_str(), 0) != 0 && umount2(mountPoint_.c_str(), MNT_DETACH) != 0) {
      error_ = "cannot unmount " + mountPoint_.string() + ": " + ErrnoText(errno);
      clean = false;
    }
  }
  // Reap() stands first so that the child is collected even when the unmount failed.
  return Reap() && clean;
}

// Waits for the program to end after the unmount; a program that does not is
// asked, then forced.
bool FaultFs::Reap() {
  // Nothing to wait for when no child was started or it was reaped before.
  if (child_ <= 0) return true;
  const pid_t child = child_;
  child_ = -1;
  const auto askAt = std::chrono::steady_clock::now() + kExitTimeout;
  const auto forceAt = askAt + kExitTimeout;
  bool asked = false;
  bool forced = false;
  int status = 0;
  for (;;) {
    // Returns 0 while the child still runs, which leads on to the deadlines.
    const pid_t got = waitpid(child, &status, WNOHANG);
    if (got == child) break;
    if (got < 0 && errno != EINTR) {
      error_ = "cannot wait for " + std::string(kProgram) + ": " + ErrnoText(errno);
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!asked && now > askAt) {
      kill(child, SIGTERM);
      asked = true;
    } else if (!forced && now > forceAt) {
      kill(child, SIGKILL);
      forced = true;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // A child that had to be asked counts as a failure even if it then exits with 0.
  if (asked || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error_ = std::string(kProgram) + " did not end cleanly (" + Describe(status) + "): " + ProgramOutput();
    return false;
  }
  return true;
}

// Gives an empty string when the output file cannot be opened.
std::string FaultFs::ProgramOutput() const {
  std::ifstream in(workFolder_ / "output.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
