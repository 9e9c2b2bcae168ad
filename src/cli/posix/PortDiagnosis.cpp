#include "cli/PortDiagnosis.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace palvek::cli {

namespace {

namespace fs = std::filesystem;

bool IsNumber(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// Programs with the device open, from /proc. Only processes we may look into are found; the
// list is a hint, so whatever cannot be read is passed over.
std::vector<std::string> FindHolders(const std::string& devicePath) {
  std::vector<std::string> holders;
  std::error_code ec;
  const fs::path device = fs::canonical(devicePath, ec);
  if (ec) return holders;
  const std::string self = std::to_string(::getpid());
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return holders;
  while (dirent* entry = ::readdir(proc)) {
    if (!IsNumber(entry->d_name) || self == entry->d_name) continue;
    const fs::path fdDir = fs::path("/proc") / entry->d_name / "fd";
    fs::directory_iterator it(fdDir, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code linkError;
      if (fs::read_symlink(it->path(), linkError) != device || linkError) continue;
      std::string name;
      std::getline(std::ifstream(fs::path("/proc") / entry->d_name / "comm"), name);
      holders.push_back((name.empty() ? "?" : name) + " (pid " + entry->d_name + ")");
      break;
    }
  }
  ::closedir(proc);
  return holders;
}

}  // namespace

PortDiagnosis DiagnoseOpenFailure(const std::string& devicePath) {
  PortDiagnosis d;
  struct stat st {};
  if (::stat(devicePath.c_str(), &st) != 0) {
    d.problem = errno == EACCES ? PortProblem::Denied : PortProblem::Absent;
    return d;
  }
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM:
        d.problem = PortProblem::Denied;
        return d;
      case EBUSY:
        d.problem = PortProblem::Busy;
        break;
      case ENOENT:
      case ENXIO:
      case ENODEV:
        d.problem = PortProblem::Absent;
        return d;
      default:
        d.problem = PortProblem::Unusable;
        return d;
    }
  } else {
    // Exclusive holders take an advisory lock on the whole device, as we do.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    if (locked) {
      d.problem = PortProblem::Busy;
    } else {
      d.problem = terminal ? PortProblem::Refused : PortProblem::Unusable;
      return d;
    }
  }
  d.holders = FindHolders(devicePath);
  return d;
}

}  // namespace palvek::cli
