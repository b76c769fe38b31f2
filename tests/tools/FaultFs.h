#pragma once
// Mounts the fault-injecting file system (tests/tools/faultfs) for one test:
// a backing folder shown at a mount point, with rules that slow it down or
// make chosen calls fail (the rule syntax is in tests/tools/faultfs/README.md).
// The program runs in the foreground as a child; the object waits until the
// mount answers, and unmounts and reaps the child when it goes. Should the
// test process die instead, the child is told by the kernel and unmounts.
//
//   std::string reason;
//   if (!FaultFs::Available(reason)) GTEST_SKIP() << reason;
//   FaultFs mount(backing, mountPoint, {"fail write *.wav ENOSPC after 64K"});
//   ASSERT_TRUE(mount.Mounted()) << mount.Error();
//   ... use mountPoint ...; mount.SetRules({}); ...

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

class FaultFs {
 public:
  // Whether mounts can work here (root, /dev/fuse, the program built);
  // otherwise false with the reason, for a test's skip message.
  static bool Available(std::string& reason);

  // Mounts backing at mountPoint (an existing empty folder) with the rules;
  // check Mounted().
  FaultFs(const std::filesystem::path& backing, const std::filesystem::path& mountPoint,
          const std::vector<std::string>& rules = {});
  ~FaultFs();
  FaultFs(const FaultFs&) = delete;
  FaultFs& operator=(const FaultFs&) = delete;

  bool Mounted() const { return mounted_; }
  // What went wrong in the last step that failed, with what the program said.
  const std::string& Error() const { return error_; }

  // Replaces the rules; the next call through the mount sees the new ones.
  bool SetRules(const std::vector<std::string>& rules);

  // Unmounts and reaps the program; true when both went well. Done by the
  // destructor too.
  bool Unmount();

 private:
  bool Mount(const std::filesystem::path& backing);
  bool WaitUntilLive(const struct stat& before);
  bool Reap();
  std::string ProgramOutput() const;

  std::filesystem::path mountPoint_;
  std::filesystem::path workFolder_;  // the control file and the program's output
  pid_t child_ = -1;
  bool mounted_ = false;
  std::string error_;
};
