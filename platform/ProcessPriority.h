#pragma once
// Background mode: the whole process yields the processor and the disk to
// everything else on the machine, above all to a recorder writing audio in
// real time, whose buffer overruns when its writes come late. It is entered
// once, before a run starts, and lasts until the process ends.
//
// Linux: nice 19 and the idle I/O class (best-effort level 7 where the
// kernel refuses the idle class), for every thread the process has, and so
// for every thread they start later (a new thread takes its creator's
// values). The I/O class reaches what a thread reads and what it flushes
// itself; the kernel's own write-back of cached writes keeps its priority,
// which is why a background copy also paces its large files itself
// (platform/posix/FileSystem.cpp).
// Windows: the process background mode, which lowers the processor, disk
// and memory priority together; where the system refuses it (Wine) the idle
// priority class, which lowers the processor only.
//
// Neither reaches another machine: a file server serves a client's reads
// and writes at its own priority.

namespace platform {

struct TBackgroundMode {
  bool Processor = false;  // the processor priority was lowered
  bool Disk = false;       // the disk (I/O) priority was lowered
};

TBackgroundMode EnterBackgroundMode();

// Whether the process has entered background mode: its copies then also
// pace themselves (FileSystem.h).
bool InBackgroundMode();

}  // namespace platform
