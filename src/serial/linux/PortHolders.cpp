// Holders on Linux: open descriptors found through /proc, and UUCP lock files. Lock files are
// only read, and only when they are regular files of a lock file's size; Palvek writes none of
// its own.
#include "serial/PortHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "serial/ControlEscapes.h"

namespace palvek {

namespace {

namespace fs = std::filesystem;

// /var/lock is mostly a link to /run/lock, and then searched once.
constexpr const char* kLockDirectories[] = {"/run/lock", "/var/lock"};

// Larger than any lock file a program writes (ten digits and a line break, or four bytes).
constexpr off_t kMaxLockFileSize = 64;

struct Holder {
  long pid = 0;
  std::string lockFile;  // empty when found by an open descriptor
  bool stale = false;    // lockFile names it, and it is seen not to have the device open
};

bool IsNumber(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// Any program may name itself as it likes, terminal escapes included.
std::string ProcessName(long pid) {
  std::string name;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
  return name.empty() ? "?" : EscapeControls(name);
}

// The index of a pseudo-terminal's slave side, -1 for any other device.
long PtyIndex(dev_t device) {
  const unsigned int number = major(device);
  if (number < 136 || number > 143) return -1;
  return static_cast<long>(number - 136) * 256 + static_cast<long>(minor(device));
}

// Whether the device is a terminal, told without opening it: a pseudo-terminal's slave, or a
// device of the tty class. Where sysfs cannot tell, any device is taken for one. Everyone holds
// /dev/null; only a terminal's holders matter.
bool IsTerminal(dev_t device) {
  if (PtyIndex(device) >= 0) return true;
  std::error_code ec;
  if (!fs::exists("/sys/class/tty", ec)) return true;
  const std::string node = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                           std::to_string(minor(device)) + "/subsystem";
  return fs::canonical(node, ec).filename() == "tty" && !ec;
}

// The value of one "key:\tvalue" line of /proc/<pid>/fdinfo/<fd>, "" when there is none.
std::string FdInfo(const std::string& processDir, const char* fd, const std::string& key) {
  std::ifstream in(processDir + "/fdinfo/" + fd);
  for (std::string line; std::getline(in, line);) {
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        line[key.size()] == ':') {
      const auto start = line.find_first_not_of(" \t", key.size() + 1);
      return start == std::string::npos ? std::string() : line.substr(start);
    }
  }
  return {};
}

// Whether the process behind processDir has the device open. Whoever holds a pseudo-terminal's
// master is the line's far end (a simulated board), not a rival: a descriptor of the slave that
// it keeps for reading only does not count (the simulator keeps one to clear an exclusive flag
// that a killed client left behind). Any other descriptor of the slave does.
bool HoldsDevice(const std::string& processDir, dev_t device, long ptyIndex) {
  DIR* fds = ::opendir((processDir + "/fd").c_str());
  if (fds == nullptr) return false;
  bool readWrite = false;
  bool readOnly = false;
  bool master = false;
  char target[PATH_MAX];
  while (dirent* entry = ::readdir(fds)) {
    if (!IsNumber(entry->d_name)) continue;
    const ssize_t n = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    // Device nodes live under /dev. Nothing else is examined further, so that a descriptor of
    // a file on a stalled network file system cannot stall the search.
    if (std::strncmp(target, "/dev/", 5) != 0) continue;
    if (ptyIndex >= 0 &&
        (std::strcmp(target, "/dev/ptmx") == 0 || std::strcmp(target, "/dev/pts/ptmx") == 0)) {
      if (FdInfo(processDir, entry->d_name, "tty-index") == std::to_string(ptyIndex))
        master = true;
      continue;
    }
    struct stat st {};
    if (::fstatat(::dirfd(fds), entry->d_name, &st, 0) != 0 || !S_ISCHR(st.st_mode) ||
        st.st_rdev != device)
      continue;
    const std::string flags = FdInfo(processDir, entry->d_name, "flags");
    const long mode = flags.empty() ? O_RDWR : std::strtol(flags.c_str(), nullptr, 8) & O_ACCMODE;
    (mode == O_RDONLY ? readOnly : readWrite) = true;
  }
  ::closedir(fds);
  return readWrite || (readOnly && !master);
}

// Returns whether the search could be made.
bool FindDescriptorHolders(dev_t device, long self, std::vector<Holder>& holders) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  const long ptyIndex = PtyIndex(device);
  while (dirent* entry = ::readdir(proc)) {
    if (!IsNumber(entry->d_name)) continue;
    const long pid = std::strtol(entry->d_name, nullptr, 10);
    if (pid == self) continue;
    if (HoldsDevice(std::string("/proc/") + entry->d_name, device, ptyIndex))
      holders.push_back({pid, {}});
  }
  ::closedir(proc);
  return true;
}

// Whether this user may list the process's open files, so that not finding the device among
// them means something.
bool DescriptorsVisible(long pid) {
  DIR* fds = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (fds == nullptr) return false;
  ::closedir(fds);
  return true;
}

// The names a lock of the device may carry: its base name, as most terminal programs write it,
// and its path below /dev with '/' turned into '_', as others do; for the path as given and as
// resolved (a program may have opened it through a link).
std::vector<std::string> LockNames(const std::string& devicePath) {
  std::vector<std::string> names;
  const auto add = [&names](const std::string& path) {
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::string below = path.compare(0, 5, "/dev/") == 0 ? path.substr(5) : std::string();
    std::replace(below.begin(), below.end(), '/', '_');
    for (std::string* name : {&base, &below}) {
      if (!name->empty() && std::find(names.begin(), names.end(), *name) == names.end())
        names.push_back(*name);
    }
  };
  add(devicePath);
  std::error_code ec;
  const fs::path resolved = fs::canonical(devicePath, ec);
  if (!ec) add(resolved.string());
  return names;
}

// The process a lock file names: in ASCII digits (the usual form) or as a 4-byte binary number
// (an old form); 0 when it names none.
// Anything else at a lock file's name (a FIFO that would block the open or the read for ever, a
// device, a huge file) names nobody.
long LockOwner(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  char buffer[32];
  ssize_t got = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxLockFileSize)
    got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0) return 0;
  const std::string text(buffer, static_cast<std::size_t>(got));
  if (!text.empty() && text.find_first_not_of("0123456789 \t\n") == std::string::npos)
    return std::strtol(text.c_str(), nullptr, 10);
  if (text.size() == 4) {
    std::int32_t pid = 0;
    std::memcpy(&pid, text.data(), sizeof pid);
    return pid;
  }
  return 0;
}

bool Alive(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// descriptorsSearched: the descriptor search ran for this device, so that a process it could
// see and did not find does not have the device open.
void FindLockHolders(const std::string& devicePath, long self, bool descriptorsSearched,
                     std::vector<Holder>& holders) {
  const std::vector<std::string> names = LockNames(devicePath);
  std::vector<fs::path> seenDirectories;
  for (const char* directory : kLockDirectories) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(directory, ec);
    if (ec || std::find(seenDirectories.begin(), seenDirectories.end(), resolved) !=
                  seenDirectories.end())
      continue;
    seenDirectories.push_back(resolved);
    for (const std::string& name : names) {
      const std::string file = std::string(directory) + "/LCK.." + name;
      const long pid = LockOwner(file);
      if (pid == self || !Alive(pid)) continue;
      const bool known = std::any_of(holders.begin(), holders.end(),
                                     [pid](const Holder& h) { return h.pid == pid; });
      if (!known) holders.push_back({pid, file, descriptorsSearched && DescriptorsVisible(pid)});
    }
  }
}

}  // namespace

PortHolders FindPortHolders(const std::string& devicePath) {
  const long self = ::getpid();
  std::vector<Holder> holders;
  struct stat st {};
  bool searched = false;
  if (::stat(devicePath.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && IsTerminal(st.st_rdev))
    searched = FindDescriptorHolders(st.st_rdev, self, holders);
  FindLockHolders(devicePath, self, searched, holders);

  PortHolders found;
  for (const Holder& h : holders) {
    const std::string named = ProcessName(h.pid) + " (pid " + std::to_string(h.pid);
    if (h.stale) {
      found.staleLocks.push_back({EscapeControls(h.lockFile), named + ")"});
    } else {
      found.holders.push_back(
          named + (h.lockFile.empty() ? "" : ", lock file " + EscapeControls(h.lockFile)) + ")");
    }
  }
  return found;
}

}  // namespace palvek
