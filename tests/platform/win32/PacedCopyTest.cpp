// The background copy of a large file on Windows goes piece by piece: each
// 2 MiB piece is flushed to the disk before the next is read. The flushes
// are counted where the program makes them, through its own import of
// FlushFileBuffers, so that the test needs no clock (the timing is measured
// by the Linux benchmark); the copy must still be whole and right.

#include "platform/FileSystem.h"

#include "platform/win32/WindowsApi.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace platform {
namespace {

std::atomic<int> flushes{0};
using TFlush = BOOL(WINAPI*)(HANDLE);
TFlush realFlush = nullptr;

BOOL WINAPI CountingFlush(HANDLE file) {
  ++flushes;
  return realFlush(file);
}

// The slot of kernel32's FlushFileBuffers in this program's import table.
void** FlushSlot() {
  auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), "kernel32.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "FlushFileBuffers") == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

void SetSlot(void** slot, void* value) {
  DWORD old = 0;
  ::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  ::VirtualProtect(slot, sizeof *slot, old, &old);
}

class PacedCopy : public testing::Test {
 protected:
  void SetUp() override {
    slot_ = FlushSlot();
    ASSERT_NE(slot_, nullptr) << "FlushFileBuffers is not imported by name from kernel32";
    realFlush = reinterpret_cast<TFlush>(*slot_);
    SetSlot(slot_, reinterpret_cast<void*>(&CountingFlush));
    root_ = std::filesystem::temp_directory_path() /
            ("tvx-paced-copy-" + std::to_string(::GetCurrentProcessId()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_);
  }
  void TearDown() override {
    if (slot_ != nullptr) SetSlot(slot_, reinterpret_cast<void*>(realFlush));
    if (!HasFailure()) std::filesystem::remove_all(root_);
  }

  std::u16string Path(const char* name) const { return (root_ / name).u16string(); }

  // A file of `size` bytes that no two pieces share.
  std::string WriteSource(std::size_t size) const {
    std::string bytes(size, '\0');
    std::mt19937 random(7);
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(root_ / "source.wav", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
  }

  std::string Read(const char* name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  int FlushesOfCopy(const char* destination, TCopyPacing pacing) const {
    flushes = 0;
    TPreparedCopy prepared;
    EXPECT_TRUE(PrepareCopy(Path("source.wav"), Path(destination), true, prepared, pacing)) << GetLastError();
    const int counted = flushes;
    EXPECT_TRUE(CommitCopy(prepared)) << GetLastError();
    return counted;
  }

  void** slot_ = nullptr;
  std::filesystem::path root_;
};

constexpr std::size_t kPiece = std::size_t{2} << 20;

TEST_F(PacedCopy, LargeCopyInTheBackgroundIsFlushedPieceByPieceAndWhole) {
  // Five pieces and a part: the last, short piece is flushed as well.
  const std::string source = WriteSource(5 * kPiece + 12345);
  EXPECT_EQ(FlushesOfCopy("paced.wav", TCopyPacing::kBackground), 6);
  EXPECT_TRUE(Read("paced.wav") == source) << "the paced copy differs from its source";

  // At full speed the data go in one stream, with no flush of their own.
  EXPECT_EQ(FlushesOfCopy("full.wav", TCopyPacing::kFull), 0);
  EXPECT_TRUE(Read("full.wav") == source) << "the full-speed copy differs from its source";
}

TEST_F(PacedCopy, SmallCopyInTheBackgroundIsNotPaced) {
  // Below one piece there is nothing to pace: a recording's tail, a note.
  const std::string source = WriteSource(kPiece - 1);
  EXPECT_EQ(FlushesOfCopy("small.wav", TCopyPacing::kBackground), 0);
  EXPECT_TRUE(Read("small.wav") == source);
}

}  // namespace
}  // namespace platform
