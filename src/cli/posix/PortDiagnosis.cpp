/*
 * Works out why a device would not open by probing in stages: stat, the controlling terminal
 * check, the search for holders, then a trial open. A stage that finds the reason returns at once,
 * so the device is opened only when the earlier ones found none.
 */
#include "cli/PortDiagnosis.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "serial/PortHolders.h"
#include "serial/posix/ControllingTerminal.h"

namespace palvek::cli {

PortDiagnosis DiagnoseOpenFailure(const std::string& devicePath) {
  PortDiagnosis d;
  struct stat st {};
  if (::stat(devicePath.c_str(), &st) != 0) {
    // Any other stat error counts as Absent, so ENOENT and ENOTDIR give the same answer.
    d.problem = errno == EACCES ? PortProblem::Denied
                : errno == ELOOP ? PortProblem::LinkLoop
                                 : PortProblem::Absent;
    return d;
  }
  // The serial component refuses these before it opens anything; so does the diagnosis.
  if (posix::IsControllingTerminal(devicePath)) {
    d.problem = PortProblem::OwnTerminal;
    return d;
  }
  d.holders = FindPortHolders(devicePath);
  if (!d.holders.empty()) {
    d.problem = PortProblem::Busy;
    return d;
  }
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
  // becoming the controlling terminal.
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM:
        d.problem = PortProblem::Denied;
        return d;
      case EBUSY:
        // Here holders stays empty: the port is known to be busy, but not by whom.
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
    // Asked while fd is still open; the close then also drops the lock if flock obtained it.
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    if (locked) {
      d.problem = PortProblem::Busy;
    } else {
      // The trial open worked and no lock stood in the way, so a terminal is reported as Refused;
      // /dev/null, which is no terminal, gives Unusable.
      d.problem = terminal ? PortProblem::Refused : PortProblem::Unusable;
    }
  }
  return d;
}

}  // namespace palvek::cli
