// The document opener: xdg-open, found on the PATH, started with the path as
// its one argument and no shell in between, its standard streams on
// /dev/null, not waited for. A fake xdg-open first on the PATH records what
// it was given.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/OpenDocument.h"
#include "platform/Text.h"
#include "tests/platform/TempFolder.h"

namespace {

// PATH for the test's length.
class TPathReplaced {
 public:
  explicit TPathReplaced(const std::string& path) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~TPathReplaced() {
    if (old_)
      ::setenv("PATH", old_->c_str(), 1);
    else
      ::unsetenv("PATH");
  }
  TPathReplaced(const TPathReplaced&) = delete;
  TPathReplaced& operator=(const TPathReplaced&) = delete;

 private:
  std::optional<std::string> old_;
};

class OpenDocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    folder.MakeFolder("bin");
    // Its record appears whole, by a rename; it then stays on, as a browser
    // started in the foreground would.
    const std::string record = folder.Path("opened");
    folder.Write("bin/xdg-open",
                 "#!/bin/sh\n"
                 "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                 "printf '%s\\n' \"$#\" \"$1\" \"$streams\" > '" +
                     record +
                     ".part'\n"
                     "mv '" +
                     record + ".part' '" + record +
                     "'\n"
                     "exec sleep 3\n");
    ASSERT_EQ(::chmod(folder.Path("bin/xdg-open").c_str(), 0755), 0);
  }

  // What the fake was given, once it has written it.
  std::string Opened() {
    for (int i = 0; i < 500 && !folder.Exists("opened"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string record = folder.Read("opened");
    std::filesystem::remove(folder.FsPath("opened"));
    return record;
  }

  TempFolder folder;
};

TEST_F(OpenDocumentTest, ThePathIsOneArgumentNeverAnOptionAndTheOpenerIsNotWaitedFor) {
  const TPathReplaced path(folder.Path("bin") + ":/usr/bin:/bin");
  const std::string absolute = folder.Path("a report; $(touch pwned) 'x'.html");
  struct Row {
    std::string Given;
    std::string Received;
  };
  const Row rows[] = {
      {absolute, absolute},
      // Relative names that xdg-open would take for an option or an address.
      {"-report.html", "./-report.html"},
      {"--help", "./--help"},
      {"http:report.html", "./http:report.html"},
  };
  for (const Row& row : rows) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::OpenDocument(platform::FromNative(row.Given)), u"") << row.Given;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
        << "waited for the opener to end";
    EXPECT_EQ(Opened(), "1\n" + row.Received + "\n/dev/null\n/dev/null\n/dev/null\n") << row.Given;
  }
  EXPECT_FALSE(folder.Exists("pwned")) << "a shell read the path";
}

TEST_F(OpenDocumentTest, NoOpenerOnThePathIsSaid) {
  const TPathReplaced path(folder.Path("nothing-here"));
  EXPECT_EQ(platform::OpenDocument(platform::FromNative(folder.Path("r.html"))),
            u"cannot start xdg-open (No such file or directory)");
}

}  // namespace
