#pragma once
// Starts the real program as a child process with an environment the test
// chooses (never the caller's display or settings), waits for it with a
// deadline, and captures what it printed.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

struct ChildResult {
  bool finished = false;  // false: the deadline passed and the child was killed
  bool exited = false;    // ended by exit(), not by a signal
  int exitStatus = -1;
  int signal = 0;
  std::string out;
  std::string err;
  std::chrono::duration<double> elapsed{};

  // One line for a failure message: how it ended and what it said on stderr.
  std::string Describe() const;
};

// Runs program with args and exactly the variables in env. Standard input is
// /dev/null; standard output and error are captured through files in
// captureFolder, so a child that prints a lot never blocks on a full pipe.
ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::filesystem::path& captureFolder,
                     std::chrono::seconds deadline);

// A child started without waiting for it, for tests that race it against
// another one or kill it part-way. A child still running when the object ends
// is killed with SIGKILL and reaped, so a failed assertion leaves no process
// behind.
class RunningChild {
 public:
  RunningChild(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::filesystem::path& captureFolder);
  ~RunningChild();
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  // Waits until the child ends; past the deadline (counted from the start)
  // it is killed and the result says finished = false.
  ChildResult Wait(std::chrono::duration<double> deadline);

  // Kills the child with SIGKILL once delay (counted from the start) has
  // passed. finished = false says the kill struck; true, that the child had
  // ended on its own before.
  ChildResult KillAfter(std::chrono::duration<double> delay);

  // Time since the child was started.
  std::chrono::duration<double> SinceStart() const;

  // Whether the child is still running (false once it has ended, even when
  // not reaped yet by Wait or KillAfter).
  bool Running() const;

  // The child's process id, to look at it while it runs.
  pid_t Pid() const { return pid_; }
  // What it has printed on standard error so far.
  std::string ErrorSoFar() const;

 private:
  ChildResult Reap(std::chrono::steady_clock::time_point killAt);

  pid_t pid_ = 0;
  std::string spawnError_;
  std::filesystem::path outFile_;
  std::filesystem::path errFile_;
  std::chrono::steady_clock::time_point started_;
};

// The program under test: beside the test executable, or in
// $TARNIVOX_BUILD_DIR when that is set.
std::filesystem::path TarnivoxProgram();

// The environment of a scheduled run: no display, HOME, XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR in the folders "home", "config" and "runtime" below root
// (made here), and the caller's TZ and sanitizer options.
std::vector<std::string> HeadlessEnvironment(const std::filesystem::path& root);

// A fresh folder for one test's runs in the test temporary folder, named
// "tvx_<tag>_<process>_<count>". Short on purpose: under the address
// sanitizer the child fails its run on a leak inside the system's font
// library, which shows once the settings folder's path passes about 90
// characters.
std::filesystem::path FreshTestFolder(const std::string& tag);
