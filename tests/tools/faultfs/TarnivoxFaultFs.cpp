// tarnivox_faultfs: a pass-through file system for the tests. It shows a
// backing folder at a mount point as it is (owners, modes, times to the
// nanosecond, links, hard links, renames with their flags) and injects what
// real destinations and sources do to a backup: slowness, failing calls, and
// files that grow while they are read.
//
//   tarnivox_faultfs <backing folder> <mount point> [FUSE options]
//                    [--rule=RULE]... [--control=FILE]
//
// Typical FUSE options: -f (stay in the foreground), -o default_permissions,
// -o allow_other. Rules come from --rule (in the order given), followed by
// the lines of the control file, which is read again whenever it changes
// (it is looked at before every call, so a rule written by a test holds from
// the next call on; replace the file by rename so that no half-written
// version is read). A missing control file holds no rules. A bad rule on the
// command line stops the program; a bad line in the control file is reported
// on standard error and skipped.
//
// Rules, one per line; fields are separated by blanks; blank lines and lines
// starting with '#' are ignored:
//
//   delay <microseconds>
//       Every call waits this long before it runs (the last delay given
//       counts), to stand in for a slow, network-like file system.
//
//   fail <op>[,<op>...] <glob> <errno> [after <bytes>]
//       The named calls on paths matching <glob> fail with <errno>, given by
//       name (EIO, ENOSPC, EACCES, ...) or number. The first matching rule
//       wins.
//       ops: getattr readlink mknod mkdir unlink rmdir symlink rename link
//            chmod chown truncate open create read write statfs flush
//            release fsync opendir readdir releasedir utimens fallocate
//            access (not called under -o default_permissions),
//            or * for all of them. "create" makes a new file; opening a file
//            that exists is "open", even with O_CREAT. A failing release still
//            closes the file; the kernel does not pass its error on to
//            anyone (close() reports what flush said).
//       glob: fnmatch(3) pattern on the path relative to the mount point,
//            without a leading '/' ("." is the mount point itself); '*' also
//            matches '/'. rename and link match either of their two paths.
//       after <bytes>: only with read and write. The first <bytes> read (or
//            written) through one open file pass; the call that reaches the
//            limit passes the bytes up to it, and every later one fails.
//
//   grow <glob> <bytes>
//       Before each read of a matching file that starts before its end,
//       <bytes> zero bytes are appended to the backing file (which moves its
//       last-write time on), so that a recording appears to grow while it is
//       copied. A read at the end finds the end, so that a reader going until
//       then still finishes.
//
// <bytes> may end in K, M or G (powers of 1024).
//
// Example control file:
//   delay 2000
//   fail write Chan1/*/.*.tvxpart ENOSPC after 1M
//   fail read Chan1/20241230/093000.wav EIO after 64K
//   grow Chan2/*.wav 4096
//
// Every file is opened for direct I/O: each read and write of a program then
// reaches this process, so byte limits count exactly what the program moved,
// a growing file is seen on every read, and a rule written while a file is
// open applies to it at once. No attribute or name is cached by the kernel,
// so changes made to the backing folder directly show at once too.

#define FUSE_USE_VERSION 314

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

enum Op : unsigned {
  kGetattr,
  kReadlink,
  kMknod,
  kMkdir,
  kUnlink,
  kRmdir,
  kSymlink,
  kRename,
  kLink,
  kChmod,
  kChown,
  kTruncate,
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kStatfs,
  kFlush,
  kRelease,
  kFsync,
  kOpendir,
  kReaddir,
  kReleasedir,
  kUtimens,
  kFallocate,
  kAccess,
  kOpCount
};

constexpr std::array<std::string_view, kOpCount> kOpNames = {
    "getattr", "readlink", "mknod",    "mkdir",   "unlink",     "rmdir",   "symlink",   "rename", "link",
    "chmod",   "chown",    "truncate", "open",    "create",     "read",    "write",     "statfs", "flush",
    "release", "fsync",    "opendir",  "readdir", "releasedir", "utimens", "fallocate", "access"};

constexpr std::uint32_t Bit(Op op) { return 1u << op; }

struct Rule {
  enum class Kind { kDelay, kFail, kGrow };
  Kind kind = Kind::kFail;
  std::uint32_t ops = 0;
  std::string glob;
  int error = 0;
  std::int64_t after = -1;   // -1: fails from the first call
  std::uint64_t amount = 0;  // the delay in microseconds, or the bytes to grow by
};

struct RuleSet {
  std::vector<Rule> rules;
  std::uint64_t delayMicroseconds = 0;

  void Add(const Rule& rule) {
    if (rule.kind == Rule::Kind::kDelay) {
      delayMicroseconds = rule.amount;
    } else {
      rules.push_back(rule);
    }
  }
};

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  std::istringstream in{std::string(line)};
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

std::optional<std::uint64_t> ParseBytes(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t unit = 1;
  switch (text.back()) {
    case 'K':
    case 'k': unit = 1ull << 10; break;
    case 'M':
    case 'm': unit = 1ull << 20; break;
    case 'G':
    case 'g': unit = 1ull << 30; break;
    default: break;
  }
  if (unit != 1) text.remove_suffix(1);
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value * unit;
}

bool IsNumber(std::string_view text) {
  return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<int> ParseErrno(const std::string& text) {
  if (IsNumber(text)) {
    const int number = std::stoi(text);
    if (number > 0 && number < 4096) return number;
    return std::nullopt;
  }
  for (int error = 1; error < 512; ++error) {
    const char* name = strerrorname_np(error);
    if (name != nullptr && text == name) return error;
  }
  return std::nullopt;
}

// One rule line (not blank, not a comment); nullopt with the reason when it
// is malformed.
std::optional<Rule> ParseRule(std::string_view line, std::string& why) {
  const std::vector<std::string> f = Fields(line);
  Rule rule;
  if (f.empty()) {
    why = "empty rule";
    return std::nullopt;
  }
  if (f[0] == "delay" && f.size() == 2) {
    if (!IsNumber(f[1])) {
      why = "delay takes a number of microseconds";
      return std::nullopt;
    }
    rule.kind = Rule::Kind::kDelay;
    rule.amount = std::stoull(f[1]);
    return rule;
  }
  if (f[0] == "grow" && f.size() == 3) {
    const auto bytes = ParseBytes(f[2]);
    if (!bytes) {
      why = "grow takes a glob and a number of bytes";
      return std::nullopt;
    }
    rule.kind = Rule::Kind::kGrow;
    rule.glob = f[1];
    rule.amount = *bytes;
    return rule;
  }
  if (f[0] == "fail" && (f.size() == 4 || (f.size() == 6 && f[4] == "after"))) {
    std::string_view ops = f[1];
    while (!ops.empty()) {
      const std::size_t comma = ops.find(',');
      const std::string_view name = ops.substr(0, comma);
      if (name == "*") {
        rule.ops = ~0u;
      } else {
        const auto found = std::find(kOpNames.begin(), kOpNames.end(), name);
        if (found == kOpNames.end()) {
          why = "unknown operation \"" + std::string(name) + "\"";
          return std::nullopt;
        }
        rule.ops |= Bit(static_cast<Op>(found - kOpNames.begin()));
      }
      ops = comma == std::string_view::npos ? std::string_view{} : ops.substr(comma + 1);
    }
    rule.glob = f[2];
    const auto error = ParseErrno(f[3]);
    if (!error) {
      why = "unknown error \"" + f[3] + "\"";
      return std::nullopt;
    }
    rule.error = *error;
    if (f.size() == 6) {
      const auto after = ParseBytes(f[5]);
      if (!after || (rule.ops & ~(Bit(kRead) | Bit(kWrite))) != 0) {
        why = "after takes a number of bytes and applies to read and write only";
        return std::nullopt;
      }
      rule.after = static_cast<std::int64_t>(*after);
    }
    return rule;
  }
  why = "expected \"delay <us>\", \"fail <ops> <glob> <errno> [after <bytes>]\" or \"grow <glob> <bytes>\"";
  return std::nullopt;
}

bool IsBlankOrComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  return first == std::string_view::npos || line[first] == '#';
}

// The rules in force: the command line's, then the control file's, which is
// read again when its identity, size or times change.
class Rules {
 public:
  Rules(RuleSet commandLine, std::string controlFile)
      : commandLine_(std::move(commandLine)),
        controlFile_(std::move(controlFile)),
        current_(std::make_shared<const RuleSet>(commandLine_)) {}

  std::shared_ptr<const RuleSet> Current() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (controlFile_.empty()) return current_;
    struct stat st {};
    const bool exists = ::stat(controlFile_.c_str(), &st) == 0;
    const Stamp stamp =
        exists ? Stamp{st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)}
               : Stamp{};
    if (loaded_ && stamp == stamp_) return current_;
    loaded_ = true;
    stamp_ = stamp;
    RuleSet rules = commandLine_;
    if (exists) {
      std::ifstream in(controlFile_);
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        if (IsBlankOrComment(line)) continue;
        std::string why;
        if (const auto rule = ParseRule(line, why)) {
          rules.Add(*rule);
        } else {
          std::fprintf(stderr, "tarnivox_faultfs: %s:%d: %s; line skipped\n", controlFile_.c_str(), number,
                       why.c_str());
        }
      }
    }
    current_ = std::make_shared<const RuleSet>(std::move(rules));
    return current_;
  }

 private:
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long modified = 0;
    long long changed = 0;
    bool operator==(const Stamp&) const = default;
  };
  static long long Nanoseconds(const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; }

  std::mutex mutex_;
  const RuleSet commandLine_;
  const std::string controlFile_;
  bool loaded_ = false;
  Stamp stamp_;
  std::shared_ptr<const RuleSet> current_;
};

// An open file or folder of the backing tree, with the bytes moved through
// it so far for the "after" limits.
struct OpenNode {
  OpenNode(int file, std::string name) : fd(file), path(std::move(name)) {}
  OpenNode(DIR* openFolder, std::string name)
      : fd(dirfd(openFolder)), folder(openFolder), path(std::move(name)) {}
  ~OpenNode() {
    if (folder != nullptr) {
      closedir(folder);  // closes fd too
    } else {
      close(fd);
    }
  }
  OpenNode(const OpenNode&) = delete;
  OpenNode& operator=(const OpenNode&) = delete;

  const int fd;
  DIR* const folder = nullptr;
  const std::string path;  // as opened; used when the kernel gives none

  std::mutex mutex;  // guards what follows
  std::uint64_t bytesRead = 0;
  std::uint64_t bytesWritten = 0;
  off_t folderOffset = 0;
};

class FaultFs {
 public:
  FaultFs(int root, Rules& rules) : root_(root), rules_(rules) {}

  static FaultFs& Self() { return *static_cast<FaultFs*>(fuse_get_context()->private_data); }
  static OpenNode& Node(const fuse_file_info* fi) { return *reinterpret_cast<OpenNode*>(fi->fh); }
  static void Keep(fuse_file_info* fi, std::unique_ptr<OpenNode> node) {
    fi->fh = reinterpret_cast<std::uint64_t>(node.release());
  }

  int Root() const { return root_; }

  // Waits the delay and looks up the rules for one call; the returned set
  // stays valid for the whole call even if the control file changes.
  std::shared_ptr<const RuleSet> Enter() {
    std::shared_ptr<const RuleSet> rules = rules_.Current();
    if (rules->delayMicroseconds > 0)
      std::this_thread::sleep_for(std::chrono::microseconds(rules->delayMicroseconds));
    return rules;
  }

  static const Rule* FailureFor(const RuleSet& rules, Op op, const std::string& path,
                                const std::string* other = nullptr) {
    for (const Rule& rule : rules.rules) {
      if (rule.kind != Rule::Kind::kFail || (rule.ops & Bit(op)) == 0) continue;
      if (fnmatch(rule.glob.c_str(), path.c_str(), 0) == 0) return &rule;
      if (other != nullptr && fnmatch(rule.glob.c_str(), other->c_str(), 0) == 0) return &rule;
    }
    return nullptr;
  }

  // 0, or the negative errno of the first rule failing this call at once.
  int Check(Op op, const std::string& path, const std::string* other = nullptr) {
    const auto rules = Enter();
    const Rule* rule = FailureFor(*rules, op, path, other);
    return rule != nullptr && rule->after < 0 ? -rule->error : 0;
  }

 private:
  int root_;
  Rules& rules_;
};

// The path below the backing folder for a path the kernel gives; null paths
// (a file removed while open) fall back to the name it was opened under.
std::string Relative(const char* path, const fuse_file_info* fi = nullptr) {
  if (path == nullptr) return fi != nullptr ? FaultFs::Node(fi).path : std::string(".");
  while (*path == '/') ++path;
  return *path == '\0' ? std::string(".") : std::string(path);
}

int Result(int rc) { return rc < 0 ? -errno : rc; }

// New entries belong to whoever asked for them, not to this process; in a
// set-group-ID folder the group stays the folder's, as the system gave it.
int GiveToCaller(const std::string& path, int fd = -1) {
  if (geteuid() != 0) return 0;
  const fuse_context* context = fuse_get_context();
  const FaultFs& self = FaultFs::Self();
  gid_t group = context->gid;
  const std::size_t slash = path.rfind('/');
  struct stat parent {};
  if (fstatat(self.Root(), slash == std::string::npos ? "." : path.substr(0, slash).c_str(), &parent, 0) ==
          0 &&
      (parent.st_mode & S_ISGID) != 0) {
    group = static_cast<gid_t>(-1);
  }
  struct stat before {};
  const int got =
      fd >= 0 ? fstat(fd, &before) : fstatat(self.Root(), path.c_str(), &before, AT_SYMLINK_NOFOLLOW);
  if (got != 0) return -errno;
  const int rc = fd >= 0 ? fchown(fd, context->uid, group)
                         : fchownat(self.Root(), path.c_str(), context->uid, group, AT_SYMLINK_NOFOLLOW);
  if (rc != 0) return -errno;
  // A change of owner clears the set-ID bits of a file; the caller asked for them.
  if (!S_ISLNK(before.st_mode) && (before.st_mode & (S_ISUID | S_ISGID)) != 0) {
    const int mode = static_cast<int>(before.st_mode & 07777);
    if ((fd >= 0 ? fchmod(fd, static_cast<mode_t>(mode))
                 : fchmodat(self.Root(), path.c_str(), static_cast<mode_t>(mode), 0)) != 0) {
      return -errno;
    }
  }
  return 0;
}

void* Init(fuse_conn_info*, fuse_config* config) {
  config->use_ino = 1;
  config->hard_remove = 1;  // no ".fuse_hidden" files beside an unlinked open file
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->direct_io = 1;
  config->kernel_cache = 0;
  return fuse_get_context()->private_data;
}

int Getattr(const char* path, struct stat* st, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path, fi);
  if (const int e = self.Check(kGetattr, rel)) return e;
  if (fi != nullptr) return Result(fstat(FaultFs::Node(fi).fd, st));
  return Result(fstatat(self.Root(), rel.c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int Readlink(const char* path, char* buffer, size_t size) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path);
  if (const int e = self.Check(kReadlink, rel)) return e;
  if (size == 0) return -EINVAL;
  const ssize_t got = readlinkat(self.Root(), rel.c_str(), buffer, size - 1);
  if (got < 0) return -errno;
  buffer[got] = '\0';
  return 0;
}

int Mknod(const char* path, mode_t mode, dev_t device) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path);
  if (const int e = self.Check(kMknod, rel)) return e;
  const int rc = S_ISFIFO(mode) ? mkfifoat(self.Root(), rel.c_str(), mode)
                                : mknodat(self.Root(), rel.c_str(), mode, device);
  return rc != 0 ? -errno : GiveToCaller(rel);
}

int Mkdir(const char* path, mode_t mode) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path);
  if (const int e = self.Check(kMkdir, rel)) return e;
  return mkdirat(self.Root(), rel.c_str(), mode) != 0 ? -errno : GiveToCaller(rel);
}

int Unlink(const char* path) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path);
  if (const int e = self.Check(kUnlink, rel)) return e;
  return Result(unlinkat(self.Root(), rel.c_str(), 0));
}

int Rmdir(const char* path) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path);
  if (const int e = self.Check(kRmdir, rel)) return e;
  return Result(unlinkat(self.Root(), rel.c_str(), AT_REMOVEDIR));
}

int Symlink(const char* target, const char* path) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path);
  if (const int e = self.Check(kSymlink, rel)) return e;
  return symlinkat(target, self.Root(), rel.c_str()) != 0 ? -errno : GiveToCaller(rel);
}

int Rename(const char* from, const char* to, unsigned int flags) {
  FaultFs& self = FaultFs::Self();
  const std::string relFrom = Relative(from);
  const std::string relTo = Relative(to);
  if (const int e = self.Check(kRename, relFrom, &relTo)) return e;
  return Result(renameat2(self.Root(), relFrom.c_str(), self.Root(), relTo.c_str(), flags));
}

int Link(const char* from, const char* to) {
  FaultFs& self = FaultFs::Self();
  const std::string relFrom = Relative(from);
  const std::string relTo = Relative(to);
  if (const int e = self.Check(kLink, relFrom, &relTo)) return e;
  return Result(linkat(self.Root(), relFrom.c_str(), self.Root(), relTo.c_str(), 0));
}

int Chmod(const char* path, mode_t mode, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path, fi);
  if (const int e = self.Check(kChmod, rel)) return e;
  if (fi != nullptr) return Result(fchmod(FaultFs::Node(fi).fd, mode));
  return Result(fchmodat(self.Root(), rel.c_str(), mode, 0));
}

int Chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path, fi);
  if (const int e = self.Check(kChown, rel)) return e;
  if (fi != nullptr) return Result(fchown(FaultFs::Node(fi).fd, uid, gid));
  return Result(fchownat(self.Root(), rel.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path, fi);
  if (const int e = self.Check(kTruncate, rel)) return e;
  if (fi != nullptr) return Result(ftruncate(FaultFs::Node(fi).fd, size));
  const int fd = openat(self.Root(), rel.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int rc = Result(ftruncate(fd, size));
  close(fd);
  return rc;
}

int Utimens(const char* path, const struct timespec times[2], fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path, fi);
  if (const int e = self.Check(kUtimens, rel)) return e;
  if (fi != nullptr) return Result(futimens(FaultFs::Node(fi).fd, times));
  return Result(utimensat(self.Root(), rel.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Open(const char* path, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path);
  if (const int e = self.Check(kOpen, rel)) return e;
  const int fd = openat(self.Root(), rel.c_str(), (fi->flags | O_NOFOLLOW | O_CLOEXEC) & ~O_CREAT);
  if (fd < 0) return -errno;
  FaultFs::Keep(fi, std::make_unique<OpenNode>(fd, rel));
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path);
  if (const int e = self.Check(kCreate, rel)) return e;
  const int fd = openat(self.Root(), rel.c_str(), fi->flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -errno;
  auto node = std::make_unique<OpenNode>(fd, rel);
  if (const int e = GiveToCaller(rel, fd)) {
    unlinkat(self.Root(), rel.c_str(), 0);
    return e;
  }
  FaultFs::Keep(fi, std::move(node));
  return 0;
}

// How many of `size` bytes may pass under the first failing rule, which
// already let `passed` bytes through; negative errno when none may.
std::int64_t Allowance(const Rule* rule, std::uint64_t passed, std::size_t size) {
  if (rule == nullptr) return static_cast<std::int64_t>(size);
  if (rule->after < 0 || passed >= static_cast<std::uint64_t>(rule->after)) return -rule->error;
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(size, static_cast<std::uint64_t>(rule->after) - passed));
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  OpenNode& node = FaultFs::Node(fi);
  const std::string rel = Relative(path, fi);
  const auto rules = self.Enter();
  const std::lock_guard<std::mutex> lock(node.mutex);
  const std::int64_t allowed = Allowance(FaultFs::FailureFor(*rules, kRead, rel), node.bytesRead, size);
  if (allowed < 0) return static_cast<int>(allowed);

  // A read at the end finds the end: a reader that reads until then still
  // finishes, having seen the file grow under it.
  struct stat before {};
  if (fstat(node.fd, &before) != 0) return -errno;
  for (const Rule& rule : rules->rules) {
    if (rule.kind != Rule::Kind::kGrow || offset >= before.st_size ||
        fnmatch(rule.glob.c_str(), rel.c_str(), 0) != 0) {
      continue;
    }
    // Through the open file itself, so a rename since the open does not matter.
    const std::string openFile = "/proc/self/fd/" + std::to_string(node.fd);
    const int out = open(openFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out < 0) return -errno;
    const std::vector<char> zeros(rule.amount, '\0');
    const ssize_t put = write(out, zeros.data(), zeros.size());
    const int error = errno;
    close(out);
    if (put < 0) return -error;
  }

  const ssize_t got = pread(node.fd, buffer, static_cast<std::size_t>(allowed), offset);
  if (got < 0) return -errno;
  node.bytesRead += static_cast<std::uint64_t>(got);
  return static_cast<int>(got);
}

int Write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  OpenNode& node = FaultFs::Node(fi);
  const std::string rel = Relative(path, fi);
  const auto rules = self.Enter();
  const std::lock_guard<std::mutex> lock(node.mutex);
  const std::int64_t allowed = Allowance(FaultFs::FailureFor(*rules, kWrite, rel), node.bytesWritten, size);
  if (allowed < 0) return static_cast<int>(allowed);
  const ssize_t put = pwrite(node.fd, buffer, static_cast<std::size_t>(allowed), offset);
  if (put < 0) return -errno;
  node.bytesWritten += static_cast<std::uint64_t>(put);
  return static_cast<int>(put);
}

int Statfs(const char* path, struct statvfs* st) {
  FaultFs& self = FaultFs::Self();
  if (const int e = self.Check(kStatfs, Relative(path))) return e;
  return Result(fstatvfs(self.Root(), st));
}

int Flush(const char* path, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  if (const int e = self.Check(kFlush, Relative(path, fi))) return e;
  // Closing a duplicate hands on what the backing file system reports only
  // at close, without closing the file the kernel still uses.
  const int copy = dup(FaultFs::Node(fi).fd);
  if (copy < 0) return -errno;
  return Result(close(copy));
}

int Release(const char* path, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path, fi);
  std::unique_ptr<OpenNode> node(&FaultFs::Node(fi));
  return self.Check(kRelease, rel);
}

int Fsync(const char* path, int dataOnly, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  if (const int e = self.Check(kFsync, Relative(path, fi))) return e;
  const int fd = FaultFs::Node(fi).fd;
  return Result(dataOnly != 0 ? fdatasync(fd) : fsync(fd));
}

int Fallocate(const char* path, int mode, off_t offset, off_t length, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  if (const int e = self.Check(kFallocate, Relative(path, fi))) return e;
  return Result(fallocate(FaultFs::Node(fi).fd, mode, offset, length));
}

int Opendir(const char* path, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path);
  if (const int e = self.Check(kOpendir, rel)) return e;
  const int fd = openat(self.Root(), rel.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    const int error = errno;
    close(fd);
    return -error;
  }
  FaultFs::Keep(fi, std::make_unique<OpenNode>(folder, rel));
  return 0;
}

int Readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
            fuse_readdir_flags) {
  FaultFs& self = FaultFs::Self();
  OpenNode& node = FaultFs::Node(fi);
  if (const int e = self.Check(kReaddir, Relative(path, fi))) return e;
  const std::lock_guard<std::mutex> lock(node.mutex);
  if (offset != node.folderOffset) {
    seekdir(node.folder, offset);
    node.folderOffset = offset;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(node.folder);
    if (entry == nullptr) return -errno;
    struct stat st {};
    st.st_ino = entry->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    const off_t next = telldir(node.folder);
    if (fill(buffer, entry->d_name, &st, next, static_cast<fuse_fill_dir_flags>(0)) != 0) {
      // No room for this entry: the next call starts with it again.
      seekdir(node.folder, node.folderOffset);
      return 0;
    }
    node.folderOffset = next;
  }
}

int Releasedir(const char* path, fuse_file_info* fi) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path, fi);
  std::unique_ptr<OpenNode> node(&FaultFs::Node(fi));
  return self.Check(kReleasedir, rel);
}

int Access(const char* path, int mask) {
  FaultFs& self = FaultFs::Self();
  const std::string rel = Relative(path);
  if (const int e = self.Check(kAccess, rel)) return e;
  return Result(faccessat(self.Root(), rel.c_str(), mask, 0));
}

fuse_operations Operations() {
  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = Getattr;
  ops.readlink = Readlink;
  ops.mknod = Mknod;
  ops.mkdir = Mkdir;
  ops.unlink = Unlink;
  ops.rmdir = Rmdir;
  ops.symlink = Symlink;
  ops.rename = Rename;
  ops.link = Link;
  ops.chmod = Chmod;
  ops.chown = Chown;
  ops.truncate = Truncate;
  ops.utimens = Utimens;
  ops.open = Open;
  ops.create = Create;
  ops.read = Read;
  ops.write = Write;
  ops.statfs = Statfs;
  ops.flush = Flush;
  ops.release = Release;
  ops.fsync = Fsync;
  ops.fallocate = Fallocate;
  ops.opendir = Opendir;
  ops.readdir = Readdir;
  ops.releasedir = Releasedir;
  ops.access = Access;
  return ops;
}

struct Options {
  std::string backing;
  std::string controlFile;
  std::vector<std::string> rules;
  bool help = false;
};

enum Key { kKeyRule, kKeyControl, kKeyHelp };

const fuse_opt kOptionSpecs[] = {
    FUSE_OPT_KEY("--rule=", kKeyRule),
    FUSE_OPT_KEY("--control=", kKeyControl),
    FUSE_OPT_KEY("-h", kKeyHelp),
    FUSE_OPT_KEY("--help", kKeyHelp),
    FUSE_OPT_END,
};

int TakeOption(void* data, const char* arg, int key, fuse_args*) {
  Options& options = *static_cast<Options*>(data);
  const std::string_view text = arg;
  switch (key) {
    case FUSE_OPT_KEY_NONOPT:
      if (!options.backing.empty()) return 1;  // the mount point, for FUSE
      options.backing = arg;
      return 0;
    case kKeyRule: options.rules.emplace_back(text.substr(text.find('=') + 1)); return 0;
    case kKeyControl: options.controlFile = std::string(text.substr(text.find('=') + 1)); return 0;
    case kKeyHelp: options.help = true; return 1;
    default: return 1;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  fuse_args args = FUSE_ARGS_INIT(argc, argv);
  Options options;
  if (fuse_opt_parse(&args, &options, kOptionSpecs, TakeOption) != 0) return 2;
  const std::unique_ptr<fuse_args, void (*)(fuse_args*)> argsOwner(&args, fuse_opt_free_args);
  if (options.help || options.backing.empty()) {
    std::fprintf(options.help ? stdout : stderr,
                 "usage: %s <backing folder> <mount point> [FUSE options] [--rule=RULE]... [--control=FILE]\n"
                 "rules: \"delay <us>\", \"fail <op>[,<op>...] <glob> <errno> [after <bytes>]\", "
                 "\"grow <glob> <bytes>\"\n",
                 argv[0]);
    if (!options.help) return 2;
  }

  RuleSet commandLine;
  for (const std::string& text : options.rules) {
    if (IsBlankOrComment(text)) continue;
    std::string why;
    const auto rule = ParseRule(text, why);
    if (!rule) {
      std::fprintf(stderr, "tarnivox_faultfs: rule \"%s\": %s\n", text.c_str(), why.c_str());
      return 2;
    }
    commandLine.Add(*rule);
  }

  int root = -1;
  if (!options.help) {
    root = open(options.backing.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
      std::fprintf(stderr, "tarnivox_faultfs: %s: %s\n", options.backing.c_str(), std::strerror(errno));
      return 2;
    }
  }
  // Modes arrive with the caller's umask applied already.
  umask(0);

  Rules rules(std::move(commandLine), options.controlFile);
  FaultFs faultFs(root, rules);
  const fuse_operations ops = Operations();
  const int status = fuse_main(args.argc, args.argv, &ops, &faultFs);
  if (root >= 0) close(root);
  return status;
}
