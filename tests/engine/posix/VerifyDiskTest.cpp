// /Verify against what the disk really holds: rot made on the disk behind
// the page cache, which a read served from the cache would not see; and the
// bad input a destination can hold where a list or a copy should be.

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/engine/posix/FaultFixture.h"

namespace {

bool Logged(const RunResult& run, const std::string& text) {
  const auto body = run.Body();
  return std::any_of(body.begin(), body.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

fs::path ListOf(const fs::path& dest, const std::string& day) {
  return dest / ".tarnivox-backup-checksums" / "Chan1" / (day + ".sha256");
}

JobSetup WithVerify(JobSetup job) {
  job.Verify = true;
  return job;
}

// The destination is an ext4 file system in an image file, mounted through
// a loop device: the image's bytes are the disk, and changing them changes
// what the disk holds while the file system's page cache still holds what
// was written or read before.
class VerifyOnDisk : public BackupFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a loop device needs root";
    BackupFixture::SetUp();
    MakeFolder(Dest());
    const std::string image = Image().string();
    const std::string command = "truncate -s 64M '" + image + "' && mkfs.ext4 -q -F -b 4096 '" + image +
                                "' && mount -o loop '" + image + "' '" + Dest().string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cannot mount an ext4 image through a loop device";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) std::system(("umount '" + Dest().string() + "'").c_str());
    BackupFixture::TearDown();
  }
  fs::path Image() const { return Root() / "disk.img"; }

  // Changes one byte of the file where the disk holds it, past the file
  // system and its cache.
  void RotOnDisk(const fs::path& file, std::size_t at) const {
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::vector<char> buffer(sizeof(fiemap) + sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    ASSERT_EQ(::ioctl(fd, FS_IOC_FIEMAP, map), 0);
    ::close(fd);
    ASSERT_EQ(map->fm_mapped_extents, 1U);
    const int disk = ::open(Image().c_str(), O_RDWR);
    ASSERT_GE(disk, 0);
    const off_t where = static_cast<off_t>(map->fm_extents[0].fe_physical + at);
    char byte = 0;
    ASSERT_EQ(::pread(disk, &byte, 1, where), 1);
    byte = static_cast<char>(byte ^ 0x20);
    ASSERT_EQ(::pwrite(disk, &byte, 1, where), 1);
    ASSERT_EQ(::fsync(disk), 0);
    ::close(disk);
  }

  bool mounted_ = false;
};

TEST_F(VerifyOnDisk, RotOnTheDiskIsFoundWhereTheCacheStillHoldsTheGoodBytes) {
  const std::string audio(256 * 1024, 'a');
  const platform::TFileTime time = LocalTime(2024, 12, 30, 10, 0, 0);
  MakeFile(Source() / "Chan1" / "20241230" / "100000.wav", audio.size(), time, 'a');
  MakeFile(Source() / "Chan1" / "20241231" / "100000.wav", audio.size(), time, 'a');
  const fs::path copy30 = Dest() / "Chan1" / "20241230" / "100000.wav";
  const fs::path copy31 = Dest() / "Chan1" / "20241231" / "100000.wav";
  ASSERT_EQ(Run(WithVerify(DefaultJob())).Ended.FilesVerified, 2);

  for (const fs::path& copy : {copy30, copy31}) {
    ASSERT_EQ(ReadFile(copy), audio);  // now in the page cache
    RotOnDisk(copy, 5000);
    // What a read-back served from the cache would have compared.
    ASSERT_EQ(ReadFile(copy), audio)
        << "the cache no longer holds the written bytes: the test proves nothing";
  }
  // One source still there, one deleted by the recorder.
  fs::remove_all(Source() / "Chan1" / "20241231");
  const RunResult run = Run(WithVerify(DefaultJob()));
  EXPECT_TRUE(Logged(run, "DIFFERED, copied again " + copy30.string()));
  EXPECT_TRUE(Logged(run, "CORRUPT " + copy31.string()));
  EXPECT_EQ(run.Ended.FilesDiffered, 1);
  EXPECT_EQ(run.Ended.FilesCorrupt, 1);
  EXPECT_EQ(run.FileErrors, 1);
  std::system("sync; echo 1 > /proc/sys/vm/drop_caches");
  EXPECT_EQ(ReadFile(copy30), audio);  // copied again, on the disk
  std::string rotten = audio;
  rotten[5000] = static_cast<char>('a' ^ 0x20);
  EXPECT_EQ(ReadFile(copy31), rotten);  // left as it was
}

class VerifyFaults : public FaultFixture {};

// A copy the destination cannot read, a list the full disk cannot take: a
// clear line each, and the copies stay.
TEST_F(VerifyFaults, AnUnreadableCopyAndAFullDiskAreReported) {
  ASSERT_NO_FATAL_FAILURE(Mount(Side::kDestination, {}));
  const platform::TFileTime time = LocalTime(2024, 12, 30, 10, 0, 0);
  MakeFile(Source() / "Chan1" / "20241230" / "100000.wav", 4096, time, 'a');
  MakeFile(Source() / "Chan1" / "20241230" / "110000.wav", 4096, time, 'b');
  ASSERT_EQ(Run(DefaultJob()).FilesCopied, 2);

  ASSERT_TRUE(mount_->SetRules(
      {"fail read Chan1/20241230/110000.wav EIO", "fail write .tarnivox-backup-checksums/* ENOSPC"}));
  const RunResult run = Run(WithVerify(DefaultJob()));
  const std::string copy = (Dest() / "Chan1" / "20241230" / "110000.wav").string();
  EXPECT_TRUE(Logged(run, "* Cannot verify " + copy));
  EXPECT_TRUE(Logged(run, "Input/output error"));
  EXPECT_TRUE(Logged(run, "* Cannot write the checksum list " + ListOf(Dest(), "20241230").string()));
  EXPECT_TRUE(Logged(run, "No space left on device"));
  EXPECT_EQ(run.Ended.FilesVerified, 1);
  EXPECT_EQ(run.FileErrors, 2);
  mount_->SetRules({});
  EXPECT_EQ(ReadFile(copy), std::string(4096, 'b'));
  EXPECT_FALSE(fs::exists(ListOf(Dest(), "20241230")));
}

// Links another account planted where the lists go are never written
// through: nothing outside the destination changes.
TEST_F(BackupFixture, VerifyNeverWritesThroughAnotherAccountsLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "links owned by another account need root to be made";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no account 'nobody' to own the planted links";
  const platform::TFileTime time = LocalTime(2024, 12, 30, 10, 0, 0);
  MakeFile(Source() / "Chan1" / "20241230" / "100000.wav", 100, time, 'a');
  MakeFile(Source() / "Chan2" / "20241230" / "100000.wav", 100, time, 'a');
  const fs::path outside = Root() / "outside";
  MakeFile(outside / "20241230.sha256", 4, time, 'o');
  const fs::path lists = Dest() / ".tarnivox-backup-checksums";
  fs::create_directories(lists);
  // At a list's name, and as a channel's folder of lists.
  fs::create_directories(lists / "Chan1");
  fs::create_symlink(outside / "20241230.sha256", lists / "Chan1" / "20241230.sha256");
  fs::create_symlink(outside, lists / "Chan2");
  for (const fs::path& link : {lists / "Chan1" / "20241230.sha256", lists / "Chan2"})
    ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);

  const RunResult run = Run(WithVerify(DefaultJob()));
  EXPECT_TRUE(Logged(run, "* Cannot read the checksum list " + ListOf(Dest(), "20241230").string()));
  EXPECT_TRUE(
      Logged(run, "* Cannot write the checksum list " + (lists / "Chan2" / "20241230.sha256").string()));
  EXPECT_EQ(ReadFile(outside / "20241230.sha256"), "oooo");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  // The planted link at the list's name was replaced, not followed.
  EXPECT_FALSE(fs::is_symlink(lists / "Chan1" / "20241230.sha256"));
  EXPECT_EQ(run.FilesCopied, 2);
}

}  // namespace
