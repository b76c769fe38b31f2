#include "platform/OpenDocument.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/SystemError.h"
#include "platform/Text.h"

extern char** environ;

namespace platform {

namespace {

// xdg-open takes an argument that starts with '-' for an option of its own
// and has no "--" to end them; a relative path so starts with "./" instead,
// which also keeps a name such as "http:x" from being taken for an address.
std::string AsArgument(const std::u16string& path) {
  std::string argument = ToNative(path);
  if (argument.empty() || argument.front() != '/') argument.insert(0, "./");
  return argument;
}

class TSpawnActions {
 public:
  TSpawnActions() { failure_ = ::posix_spawn_file_actions_init(&actions_); }
  ~TSpawnActions() {
    if (failure_ == 0) ::posix_spawn_file_actions_destroy(&actions_);
  }
  TSpawnActions(const TSpawnActions&) = delete;
  TSpawnActions& operator=(const TSpawnActions&) = delete;

  // The opener's standard streams: a desktop's opener and the browser it
  // starts talk on them, which must not reach the program's own.
  int ToNull() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (failure_ != 0) break;
      failure_ = ::posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null",
                                                    fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    return failure_;
  }
  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  int failure_ = 0;
};

}  // namespace

std::u16string OpenDocument(const std::u16string& path) {
  static constexpr char kOpener[] = "xdg-open";
  std::string argument = AsArgument(path);
  std::string program = kOpener;
  char* const arguments[] = {program.data(), argument.data(), nullptr};

  TSpawnActions actions;
  int failure = actions.ToNull();
  pid_t child = 0;
  // No shell: the path is one argument whatever it holds.
  if (failure == 0) failure = ::posix_spawnp(&child, kOpener, actions.Get(), nullptr, arguments, environ);
  if (failure != 0) return u"cannot start " + FromNative(kOpener) + u" (" + SysErrorMessage(failure) + u")";
  // The opener may live as long as the browser it runs: it is reaped on a
  // thread of its own, so that it neither holds the window up nor stays
  // behind as a zombie.
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace platform
