/*
 * Folder times are read through one handle, stamped on another folder and read back, compared as
 * single nanosecond counts. A handle comes either from a path or from a TFolder opened earlier,
 * with ReadTimes or WriteTimes access, and converts to false when it could not be had. The cases
 * cover a plain carry-over, a folder renamed after it was opened, and the inputs that must give no
 * handle.
 */
#include "platform/FolderTimes.h"

#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "tests/platform/TempFolder.h"

using namespace platform;

namespace {

TEST(FolderTimes, TimesCarryOverWithNanoseconds) {
  TempFolder tmp;
  tmp.MakeFolder("src");
  tmp.MakeFolder("dst");
  // The two times differ in both seconds and fraction, so swapped fields or a coarser unit would
  // show: 1700000000 s and 111111111 ns must come back as 1700000000111111111.
  tmp.SetTimes("src", {1700000000, 111111111}, {1710000000, 987654321});

  TFolderTimes read;
  {
    TFolderHandle source(tmp.Wide("src"), TFolderHandle::Access::ReadTimes);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source.GetTimes(read));
  }
  EXPECT_EQ(Nanoseconds(read.LastAccess), 1700000000111111111LL);
  EXPECT_EQ(Nanoseconds(read.LastWrite), 1710000000987654321LL);

  TFolderHandle destination(tmp.Wide("dst"), TFolderHandle::Access::WriteTimes);
  ASSERT_TRUE(destination);
  // Read before SetTimes, because the creation time expected afterwards is the destination's own
  // and not the one read from src.
  TFolderTimes own;
  ASSERT_TRUE(destination.GetTimes(own));
  ASSERT_TRUE(destination.SetTimes(read));
  TFolderTimes written;
  ASSERT_TRUE(destination.GetTimes(written));
  EXPECT_EQ(Nanoseconds(written.LastAccess), Nanoseconds(read.LastAccess));
  EXPECT_EQ(Nanoseconds(written.LastWrite), Nanoseconds(read.LastWrite));
  EXPECT_EQ(Nanoseconds(written.Creation), Nanoseconds(own.Creation)) << "the birth time cannot be set";
}

// The walk's opened destination folder takes the times itself, through the
// descriptor that names it only, even once its path leads elsewhere; a folder
// not opened gives no handle.
TEST(FolderTimes, AnOpenedFolderTakesThemItself) {
  TempFolder tmp;
  tmp.MakeFolder("day");
  const TFolder opened(tmp.Wide("day"));
  ASSERT_TRUE(opened);
  // From here the opened folder is called "moved", and a different folder takes over the name
  // "day". A handle that went back to the path would stamp the wrong one.
  ASSERT_EQ(std::rename(tmp.Path("day").c_str(), tmp.Path("moved").c_str()), 0);
  tmp.MakeFolder("day");

  TFolderTimes times;
  times.LastAccess = {1700000000, 111111111};
  times.LastWrite = {1710000000, 987654321};
  {
    const TFolderHandle handle(opened, TFolderHandle::Access::WriteTimes);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(handle.SetTimes(times));
  }
  TFolderTimes moved;
  TFolderTimes atPath;
  ASSERT_TRUE(TFolderHandle(tmp.Wide("moved"), TFolderHandle::Access::ReadTimes).GetTimes(moved));
  ASSERT_TRUE(TFolderHandle(tmp.Wide("day"), TFolderHandle::Access::ReadTimes).GetTimes(atPath));
  EXPECT_EQ(Nanoseconds(moved.LastWrite), 1710000000987654321LL);
  EXPECT_EQ(Nanoseconds(moved.LastAccess), 1700000000111111111LL);
  EXPECT_NE(Nanoseconds(atPath.LastWrite), 1710000000987654321LL);

  EXPECT_FALSE(TFolderHandle(TFolder(), TFolderHandle::Access::WriteTimes));
}

// The Win32 side fails here too, but leaves no error code to tell why.
TEST(FolderTimes, AnEmptyPathIsNoFolder) {
  for (auto access : {TFolderHandle::Access::ReadTimes, TFolderHandle::Access::WriteTimes}) {
    // Cleared in each round, so that ENOENT must come from this round's constructor.
    SetLastError(0);
    TFolderHandle handle(u"", access);
    EXPECT_FALSE(handle);
    EXPECT_EQ(GetLastError(), ENOENT);
  }
}

}  // namespace
