// A link at a small file's name is replaced by the new file, never written
// through: a root run must not write where another account's link points.
// And only a file is ever replaced: a device, fifo or socket at the name, or
// a link that leads to one, stays for its other users.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>

#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "tests/platform/TempFolder.h"

namespace fs = std::filesystem;

TEST(SmallFileLink, ReplacesTheLinkNotWhatItLeadsTo) {
  TempFolder folder;
  folder.Write("elsewhere", "keep");
  fs::create_symlink(folder.Path("elsewhere"), folder.Path("mark"));

  ASSERT_TRUE(platform::ReplaceSmallFile(folder.Wide("mark"), "new"));

  EXPECT_FALSE(fs::is_symlink(folder.Path("mark")));
  EXPECT_EQ(folder.Read("mark"), "new");
  EXPECT_EQ(folder.Read("elsewhere"), "keep");
}

namespace {

// What a replace finds at the name, made in a temporary folder (the real
// /dev is never touched): each must be left exactly as it was.
struct Planted {
  const char* what;
  // Makes the thing at `name` in `folder`; false when the system will not
  // let this account make it (device nodes need root).
  std::function<bool(const TempFolder& folder, const std::string& name)> make;
  int error;
};

bool MakeNode(const std::string& path, mode_t type, dev_t device) {
  return ::mknod(path.c_str(), type | 0666, device) == 0;
}

bool MakeSocket(const std::string& path) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket < 0 || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return bound;
}

bool MakeThing(const TempFolder& folder, const std::string& name, const std::string& kind) {
  const std::string path = folder.Path(name);
  if (kind == "char") return MakeNode(path, S_IFCHR, ::makedev(1, 3));
  if (kind == "block") return MakeNode(path, S_IFBLK, ::makedev(7, 0));
  if (kind == "fifo") return ::mkfifo(path.c_str(), 0666) == 0;
  if (kind == "socket") return MakeSocket(path);
  if (kind == "folder") return ::mkdir(path.c_str(), 0755) == 0;
  return false;
}

// The thing itself at the name, or a link at the name that leads to it.
Planted Direct(const char* what, std::string kind, int error) {
  return {what, [kind](const TempFolder& f, const std::string& name) { return MakeThing(f, name, kind); },
          error};
}
Planted Linked(const char* what, std::string kind, int error) {
  return {what,
          [kind](const TempFolder& f, const std::string& name) {
            return MakeThing(f, "target", kind) &&
                   ::symlink(f.Path("target").c_str(), f.Path(name).c_str()) == 0;
          },
          error};
}

std::string Describe(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  std::string link;
  if (S_ISLNK(info.st_mode)) link = " -> " + fs::read_symlink(path).string();
  return std::to_string(info.st_mode) + ":" + std::to_string(info.st_rdev) + ":" +
         std::to_string(info.st_ino) + link;
}

}  // namespace

TEST(SmallFileLink, RefusesAndLeavesWhatIsNotAFile) {
  const Planted kPlanted[] = {
      Direct("a character device", "char", platform::kErrorNotRegularFile),
      Direct("a block device", "block", platform::kErrorNotRegularFile),
      Direct("a fifo", "fifo", platform::kErrorNotRegularFile),
      Direct("a socket", "socket", platform::kErrorNotRegularFile),
      Linked("a link to a character device", "char", platform::kErrorNotRegularFile),
      Linked("a link to a block device", "block", platform::kErrorNotRegularFile),
      Linked("a link to a fifo", "fifo", platform::kErrorNotRegularFile),
      Linked("a link to a socket", "socket", platform::kErrorNotRegularFile),
      Linked("a link to a folder", "folder", EISDIR),
      // /dev/stdout when the output goes to a file: a link into /proc, then
      // another file system.
      {"a link to a file on another file system",
       [](const TempFolder& f, const std::string& name) {
         struct stat here {
         }, shm{};
         if (::stat(f.Root().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
             here.st_dev == shm.st_dev)
           return false;
         const std::string elsewhere = "/dev/shm/tvx-small-" + std::to_string(::getpid());
         TempFolder::WriteFile(elsewhere, "keep");
         return ::symlink(elsewhere.c_str(), f.Path(name).c_str()) == 0;
       },
       EXDEV},
  };
  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.what);
    TempFolder folder;
    if (!planted.make(folder, "report.json")) {
      std::cout << "not made here: " << planted.what << "\n";
      continue;
    }
    const std::string before = Describe(folder.Path("report.json"));
    const std::string targetBefore = Describe(folder.Path("target"));

    platform::SetLastError(0);
    EXPECT_FALSE(platform::ReplaceSmallFile(folder.Wide("report.json"), "new"));
    EXPECT_EQ(platform::GetLastError(), planted.error);
    EXPECT_EQ(Describe(folder.Path("report.json")), before);
    EXPECT_EQ(Describe(folder.Path("target")), targetBefore);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Root()), fs::directory_iterator()),
              folder.Exists("target") ? 2 : 1);
  }
  ::unlink(("/dev/shm/tvx-small-" + std::to_string(::getpid())).c_str());
}

TEST(SmallFileLink, ReplacesALinkToNothing) {
  TempFolder folder;
  fs::create_symlink(folder.Path("gone"), folder.Path("mark"));
  ASSERT_TRUE(platform::ReplaceSmallFile(folder.Wide("mark"), "new"));
  EXPECT_FALSE(fs::is_symlink(folder.Path("mark")));
  EXPECT_EQ(folder.Read("mark"), "new");
  EXPECT_FALSE(folder.Exists("gone"));
}
