#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

ChildResult RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::filesystem::path& captureFolder,
                     std::chrono::seconds deadline) {
  static int runNumber = 0;
  ++runNumber;
  const auto outFile = captureFolder / ("stdout-" + std::to_string(runNumber) + ".txt");
  const auto errFile = captureFolder / ("stderr-" + std::to_string(runNumber) + ".txt");

  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = env;
  auto argvPointers = NullTerminated(argv);
  auto envPointers = NullTerminated(envp);

  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);

  ChildResult result;
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawnError =
      posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argvPointers.data(), envPointers.data());
  if (spawnError != 0) {
    result.finished = true;
    result.err = "cannot start " + program.string() + ": " + std::strerror(spawnError);
    return result;
  }

  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result.finished = true;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() - started > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  result.elapsed = std::chrono::steady_clock::now() - started;
  if (result.finished) {
    result.exited = WIFEXITED(status);
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  result.out = ReadWhole(outFile);
  result.err = ReadWhole(errFile);
  return result;
}
