// A pipe, socket or device that another account puts at the name of a file
// the program only reads or appends: refused at once with its reason, never
// waited on. A fifo holds a plain open until its other end is opened, so a
// fault here shows as a hang, which the watchdog turns into a failure.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#include "platform/AppendFile.h"
#include "platform/SystemError.h"
#include "platform/VersionResource.h"
#include "tests/platform/TempFolder.h"

namespace {

using namespace platform;

struct Opener {
  const char* what;
  // Whether the open succeeded, and the last error it left.
  std::function<std::pair<bool, int>(const std::u16string& path)> open;
};

const Opener kOpeners[] = {
    {"the run log",
     [](const std::u16string& path) {
       const TAppendFile log(path);
       return std::pair{static_cast<bool>(log), GetLastError()};
     }},
    {"the version reader",
     [](const std::u16string& path) {
       const bool found = GetFileVersionInfoSize(path) != 0;
       return std::pair{found, GetLastError()};
     }},
};

// Runs the open on a thread of its own; if it has not returned after a few
// seconds, opens the fifo's other end so that it does, and fails.
std::pair<bool, int> OpenWithWatchdog(const Opener& opener, const std::string& path) {
  auto result = std::async(std::launch::async, [&] {
    SetLastError(0);
    return opener.open(FromNative(path));
  });
  if (result.wait_for(std::chrono::seconds(3)) == std::future_status::timeout) {
    ADD_FAILURE() << opener.what << " waited on " << path;
    const int release = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    result.wait();
    if (release >= 0) ::close(release);
  }
  return result.get();
}

TEST(NonRegularFiles, AFifoOrSocketAtTheNameIsRefusedAtOnce) {
  TempFolder tmp;
  ASSERT_EQ(::mkfifo(tmp.Path("fifo").c_str(), 0666), 0);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = tmp.Path("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  for (const Opener& opener : kOpeners) {
    SCOPED_TRACE(opener.what);
    {
      SCOPED_TRACE("a fifo no one has open");
      const auto [opened, error] = OpenWithWatchdog(opener, tmp.Path("fifo"));
      EXPECT_FALSE(opened);
      EXPECT_EQ(error, kErrorNotRegularFile);
    }
    {
      // Its other end held open: the open itself succeeds, and the look at
      // what was opened refuses it.
      SCOPED_TRACE("a fifo someone holds open");
      const int other = ::open(tmp.Path("fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(other, 0);
      const auto [opened, error] = OpenWithWatchdog(opener, tmp.Path("fifo"));
      ::close(other);
      EXPECT_FALSE(opened);
      EXPECT_EQ(error, kErrorNotRegularFile);
    }
    {
      SCOPED_TRACE("a socket");
      const auto [opened, error] = OpenWithWatchdog(opener, socketPath);
      EXPECT_FALSE(opened);
      EXPECT_EQ(error, kErrorNotRegularFile);
    }
  }
  ::close(socket);
  EXPECT_EQ(SysErrorMessage(kErrorNotRegularFile), u"Not a regular file (a pipe, socket or device)");
}

}  // namespace
