// A copy that fails half way, as only POSIX lets a test make it fail: the
// file size limit and an unreadable source leave the previous destination.

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "tests/platform/TempFolder.h"

using namespace platform;

namespace {

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A copy that breaks off half way (here: the file size limit, which the
// kernel copy and write both honour, much as a full disk would) must leave
// the previous destination, or none, and nothing else; the next run copies.
TEST(CopyFile, BrokenOffCopyLeavesThePreviousDestination) {
  TempFolder tmp;
  tmp.MakeFolder("dst");
  const std::string data(1024 * 1024, 'n');
  tmp.Write("rec.wav", data);
  for (bool hadCopy : {true, false}) {
    SCOPED_TRACE(hadCopy ? "previous copy kept byte for byte" : "no file appears at the destination");
    const std::string old = "previous copy \x01\x02\xff";
    if (hadCopy) tmp.Write("dst/rec.wav", old);

    const std::u16string source = tmp.Wide("rec.wav"), destination = tmp.Wide("dst/rec.wav");
    int status = RunInChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{64 * 1024, 64 * 1024};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
      // A copy to a new destination takes the route that must not replace.
      if (CopyFile(source, destination, !hadCopy)) return 1;
      return GetLastError() == EFBIG ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    if (hadCopy) {
      EXPECT_EQ(tmp.Read("dst/rec.wav"), old);
      EXPECT_EQ(Names(tmp.Path("dst")), std::set<std::string>{"rec.wav"});
    } else {
      EXPECT_TRUE(Names(tmp.Path("dst")).empty());
    }

    ASSERT_TRUE(CopyFile(source, destination, false));
    EXPECT_TRUE(tmp.Read("dst/rec.wav") == data);
    ASSERT_TRUE(DeleteFile(destination));
  }
}

TEST(CopyFile, SourceReadErrorLeavesThePreviousDestination) {
  TempFolder tmp;
  tmp.Write("rec.wav", "previous copy");
  // A regular file whose first read fails: this process's memory at address 0.
  EXPECT_FALSE(CopyFile(u"/proc/self/mem", tmp.Wide("rec.wav"), false));
  EXPECT_EQ(GetLastError(), EIO);
  EXPECT_EQ(tmp.Read("rec.wav"), "previous copy");
  EXPECT_EQ(Names(tmp.Root()), std::set<std::string>{"rec.wav"});
}

}  // namespace
