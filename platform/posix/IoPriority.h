#pragma once
// The kernel's I/O priority values (ioprio_set(2)), spelled out here: the
// system header that carries them, <linux/ioprio.h>, holds since Linux
// 6.1.1xx an inline function with a parameter named `class`, which no C++
// compiler takes. The values are the kernel's interface and never change.

namespace platform::posix {

inline constexpr int kIoPriorityWhoProcess = 1;  // IOPRIO_WHO_PROCESS: the id is a thread's
inline constexpr int kIoPriorityClassBestEffort = 2;
inline constexpr int kIoPriorityClassIdle = 3;
inline constexpr int kIoPriorityLevels = 8;  // best-effort levels 0 (first served) to 7
inline constexpr int kIoPriorityClassShift = 13;

constexpr int IoPriority(int ioClass, int level) { return ioClass << kIoPriorityClassShift | level; }
constexpr long IoPriorityClass(long value) { return value >> kIoPriorityClassShift; }
constexpr long IoPriorityData(long value) { return value & ((1L << kIoPriorityClassShift) - 1); }

// What background mode asks for, and what it takes where the kernel refuses
// the idle class to the account.
inline constexpr int kIoPriorityIdle = IoPriority(kIoPriorityClassIdle, 0);
inline constexpr int kIoPriorityLowestBestEffort =
    IoPriority(kIoPriorityClassBestEffort, kIoPriorityLevels - 1);

}  // namespace platform::posix
