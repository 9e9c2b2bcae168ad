/*
 * Sets up the pseudo-terminal and a stop eventfd, then runs Serve on its own thread until the
 * destructor signals that eventfd. The thread starts last in the constructor, when the descriptors
 * it polls are already stored. Serve counts bytes instead of parsing them, so any ten bytes pass
 * for a probe.
 */
#include "bench/PtyResponder.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace palvek::bench {

const Bytes kProbeFrame = {0x0A, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x2C};
const Bytes kProbeReply = {0x05, 0x20, 0x80, 0x00, 0xA5};

PtyResponder::PtyResponder() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    if (master_ >= 0) ::close(master_);
    throw std::runtime_error("no pseudo-terminal available");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    throw std::runtime_error("pseudo-terminal has no slave name");
  }
  slavePath_ = name;
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { Serve(); });
}

PtyResponder::~PtyResponder() {
  // An eventfd takes an 8-byte value. The join comes before the closes, so Serve never polls a
  // descriptor that is already closed.
  const std::uint64_t one = 1;
  (void)!::write(stopFd_, &one, sizeof one);
  thread_.join();
  ::close(stopFd_);
  ::close(master_);
}

void PtyResponder::Serve() {
  std::size_t have = 0;  // bytes of the current probe received so far
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested first, so a stop wins over probes still waiting.
    if (fds[1].revents & POLLIN) return;
    if (fds[0].revents & POLLHUP) {
      // Nobody holds the slave right now: wait for the next opener without spinning.
      ::poll(&fds[1], 1, 5);
      continue;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    std::uint8_t buffer[512];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) continue;
    have += static_cast<std::size_t>(n);
    // A read may end inside a probe or span several: 25 bytes earn two replies and leave 5 counted
    // towards the next. Silent probes are counted off too, which keeps later replies in step.
    while (have >= kProbeFrame.size()) {
      have -= kProbeFrame.size();
      if (!silent_.load(std::memory_order_relaxed))
        (void)!::write(master_, kProbeReply.data(), kProbeReply.size());
    }
  }
}

}  // namespace palvek::bench
