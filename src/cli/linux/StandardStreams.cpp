#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace palvek::cli {

void PrepareStandardStreams() {
  // open() hands out the lowest free descriptor, so filling 0, 1 and 2 in order puts /dev/null
  // exactly where a stream is missing. It is opened for reading only: a write to a stream that
  // was closed still fails (EBADF), so that output a script was to read is not lost unnoticed.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  // With SIGPIPE ignored, a write to a reader that has gone fails with EPIPE; the program's
  // output is then simply lost, and the operation on the line goes on to its end.
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace palvek::cli
