// Kernel termios2 for any bit rate; <termios.h> stays out of this file.
#include "LineClient.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace palvek::sim::test {

using Clock = std::chrono::steady_clock;

LineClient::LineClient(const std::string& path) {
  // O_NONBLOCK leaves all waiting to poll, and O_NOCTTY keeps the port from becoming the
  // controlling terminal.
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path);
}

LineClient::~LineClient() {
  if (fd_ >= 0) close(fd_);
}

void LineClient::SetRate(int rate) {
  struct termios2 t {};
  if (ioctl(fd_, TCGETS2, &t) != 0) throw std::runtime_error("TCGETS2 failed");
  // Clearing these flags turns off echo, line editing and byte translation; newline translation,
  // for one, could alter the 0x0A that starts a probe.
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  // BOTHER makes the kernel take the numeric speeds below instead of a fixed rate code.
  t.c_cflag = (t.c_cflag & ~(CBAUD | CSIZE)) | BOTHER | CS8 | PARENB | CSTOPB | CREAD | CLOCAL;
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(rate);
  if (ioctl(fd_, TCSETS2, &t) != 0) throw std::runtime_error("TCSETS2 failed");
}

void LineClient::Write(const Bytes& bytes) {
  if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("short write");
}

Bytes LineClient::Read(std::size_t count, std::chrono::milliseconds timeout) {
  Bytes out;
  const auto until = Clock::now() + timeout;
  while (out.size() < count) {
    // Measured against a fixed end, so bytes trickling in do not extend the timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    std::uint8_t buffer[512];
    // Never takes more than was asked for; surplus bytes stay queued for the next read.
    const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - out.size()));
    if (n <= 0) {
      if (n < 0 && errno == EAGAIN) continue;
      break;
    }
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

Bytes LineClient::ReadFor(std::chrono::milliseconds window) {
  // The window runs out in full unless 4096 bytes arrive first.
  return Read(4096, window);
}

Bytes LineClient::Transact(const Bytes& frame, std::size_t replyLength) {
  // Drops leftovers of earlier exchanges, which would otherwise be read as this frame's reply.
  Flush();
  Write(frame);
  return Read(replyLength);
}

bool LineClient::HungUp(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  // poll reports these two even though only POLLIN was requested.
  return (p.revents & (POLLHUP | POLLERR)) != 0;
}

void LineClient::Flush() {
  ioctl(fd_, TCFLSH, TCIOFLUSH);
}

}  // namespace palvek::sim::test
