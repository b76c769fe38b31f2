#pragma once
// Starts the real program as a child process with an environment the test
// chooses (never the caller's display or settings), waits for it with a
// deadline, and captures what it printed.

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
