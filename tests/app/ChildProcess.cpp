/*
 * Runs a program through posix_spawn with its output sent to numbered files, and turns its end
 * into a ChildResult. The constructor starts the child and notes the time; Wait and KillAfter both
 * hand a moment counted from that start to Reap, which polls, kills if needed and then reads the
 * files. A pid_ of 0 means there is no child to wait for, either because the start failed or
 * because Reap has collected it, and the destructor relies on this. The functions at the end
 * supply the program's path, its environment and a fresh folder.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// A file that is missing or empty gives an empty string, not an error.
std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pointers lead into the strings of items, which must outlive them and stay unchanged. The
// closing null is how the spawn call finds the end of the list.
std::vector<char*> NullTerminated(std::vector<std::string>& items) {
  std::vector<char*> pointers;
  pointers.reserve(items.size() + 1);
  for (auto& item : items) pointers.push_back(item.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Owns a posix_spawn_file_actions_t for its whole life.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

// The order of the tests matters: a killed child also has exited false and signal 0, so finished
// is looked at first. With finished true, those same two values mean that no child was started.
std::string ChildResult::Describe() const {
  std::ostringstream text;
  if (!finished)
    text << "killed at the deadline";
  else if (exited)
    text << "exit status " << exitStatus;
  else if (signal == 0)
    text << "did not start";
  else
    text << "ended by signal " << signal << " (" << strsignal(signal) << ")";
  text << " after " << elapsed.count() << " s; stderr:\n" << err;
  return text.str();
}

namespace {

// Capture file names stay unique across every child a test process starts.
int NextRunNumber() {
  static std::atomic<int> runNumber{0};
  return ++runNumber;
}

}  // namespace

RunningChild::RunningChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::filesystem::path& captureFolder) {
  // One number serves both files, so the two outputs of a child can be matched by name.
  const int runNumber = NextRunNumber();
  outFile_ = captureFolder / ("stdout-" + std::to_string(runNumber) + ".txt");
  errFile_ = captureFolder / ("stderr-" + std::to_string(runNumber) + ".txt");

  // By convention the first argument is the program itself; the caller's arguments follow it.
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = env;
  // Pointers are taken only once both lists are complete, since adding a string could move the
  // others.
  auto argvPointers = NullTerminated(argv);
  auto envPointers = NullTerminated(envp);

  // These opens happen in the child before the program starts, so the test's own standard streams
  // stay as they are.
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, outFile_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, errFile_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);

  // Taken before the spawn, so that deadlines and elapsed times include the start itself.
  started_ = std::chrono::steady_clock::now();
  const int spawnError =
      posix_spawn(&pid_, program.c_str(), actions.get(), nullptr, argvPointers.data(), envPointers.data());
  // posix_spawn returns the error number instead of setting errno. The failure is kept for Reap to
  // report, as the constructor does not throw for it.
  if (spawnError != 0) {
    pid_ = 0;
    spawnError_ = "cannot start " + program.string() + ": " + std::strerror(spawnError);
  }
}

// After Reap pid_ is 0 and nothing is killed, which matters because the system may have given the
// old id to another process. Otherwise the wait is repeated when a signal interrupts it, so that
// no zombie is left.
RunningChild::~RunningChild() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

ChildResult RunningChild::Wait(std::chrono::duration<double> deadline) {
  return Reap(started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline));
}

ChildResult RunningChild::KillAfter(std::chrono::duration<double> delay) {
  return Reap(started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay));
}

std::chrono::duration<double> RunningChild::SinceStart() const {
  return std::chrono::steady_clock::now() - started_;
}

// With WNOHANG, waitid succeeds even when the child has not ended, and si_pid staying 0 is what
// tells the two cases apart. That is why info is zeroed first.
bool RunningChild::Running() const {
  if (pid_ <= 0) return false;
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped by Reap, with its status.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::string RunningChild::ErrorSoFar() const { return ReadWhole(errFile_); }

// Polls because waitpid has no timeout. With 300 ms left it sleeps 20 ms, with 5 ms left only 5
// ms.
ChildResult RunningChild::Reap(std::chrono::steady_clock::time_point killAt) {
  ChildResult result;
  if (pid_ <= 0) {
    result.finished = true;
    result.err = spawnError_.empty() ? "the child was already reaped" : spawnError_;
    return result;
  }

  int status = 0;
  for (;;) {
    // The child is asked before the clock, so one that has ended by this poll counts as finished
    // even when killAt has passed.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      result.finished = true;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= killAt) {
      kill(pid_, SIGKILL);
      // Blocks until the killed child is collected. Its status is not evaluated, since finished
      // stays false.
      waitpid(pid_, &status, 0);
      break;
    }
    // Short naps near the kill time, so that a kill lands where it was aimed.
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(killAt - now, std::chrono::milliseconds(20)));
  }
  // The id is free for reuse once the child is reaped, so it is forgotten here.
  pid_ = 0;
  result.elapsed = std::chrono::steady_clock::now() - started_;
  if (result.finished) {
    // An exit with 3 gives exited true, exitStatus 3 and signal 0; an end by SIGKILL gives false,
    // -1 and 9.
    result.exited = WIFEXITED(status);
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  // Read after the wait, so that everything the child wrote is there, including the output of a
  // killed one up to that point.
  result.out = ReadWhole(outFile_);
  result.err = ReadWhole(errFile_);
  return result;
}

ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::filesystem::path& captureFolder,
                     std::chrono::seconds deadline) {
  RunningChild child(program, args, env, captureFolder);
  return child.Wait(deadline);
}

std::filesystem::path TarnivoxProgram() {
  if (const char* buildDir = std::getenv("TARNIVOX_BUILD_DIR"))
    return std::filesystem::path(buildDir) / "TarnivoxBackup";
  // The link names the running test executable, so the result does not depend on the current
  // folder.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "TarnivoxBackup";
}

std::vector<std::string> HeadlessEnvironment(const std::filesystem::path& root) {
  for (const char* folder : {"home", "config", "runtime"}) std::filesystem::create_directories(root / folder);
  // The XDG rules want the runtime folder open to its owner alone.
  std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
  std::vector<std::string> env{
      "HOME=" + (root / "home").string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
      "XDG_RUNTIME_DIR=" + (root / "runtime").string(), "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
  // The time zone decides the local dates; the sanitizer options keep a
  // sanitizer build's reports as the caller asked for them.
  for (const char* name : {"TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

// The process id keeps parallel test processes apart and the count separates calls within one: tag
// "lock" in process 4242 gives "tvx_lock_4242_1" on the first call. Process ids come round again,
// so a leftover folder of that name is removed first.
std::filesystem::path FreshTestFolder(const std::string& tag) {
  static std::atomic<int> count{0};
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("tvx_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(++count));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}
