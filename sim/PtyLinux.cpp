// Linux pseudo-terminal master. Uses the kernel's termios2 (for any bit rate, read back with
// TCGETS2 on the master, which reports the slave's settings); <termios.h> must not be included
// alongside <asm/termbits.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "sim/Pty.h"

namespace palvek::sim {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string("simulator: cannot ") + what + ": " + std::strerror(errno));
}

int RateOfCode(unsigned code) {
  struct Entry {
    unsigned code;
    int rate;
  };
  static constexpr Entry kTable[] = {
      {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},
      {B150, 150},         {B200, 200},         {B300, 300},         {B600, 600},
      {B1200, 1200},       {B1800, 1800},       {B2400, 2400},       {B4800, 4800},
      {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},
      {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
      {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
      {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
      {B3500000, 3500000}, {B4000000, 4000000}};
  for (const auto& e : kTable)
    if (e.code == code) return e.rate;
  return 0;
}

}  // namespace

Pty::Pty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master_ < 0) Fail("open a pseudo-terminal");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    Close();
    Fail("unlock the pseudo-terminal");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    Close();
    Fail("name the pseudo-terminal");
  }
  slavePath_ = name;

  // Raw, so that bytes pass both ways unchanged until the program sets its own line.
  struct termios2 t {};
  if (ioctl(master_, TCGETS2, &t) == 0) {
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB)) | CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ioctl(master_, TCSETS2, &t);
  }

  slave_ = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (slave_ < 0) {
    Close();
    Fail("open the pseudo-terminal's slave");
  }

  // Added after the slave was opened here, so that it sees only the clients.
  watch_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch_ < 0 || inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) {
    Close();
    Fail("watch the pseudo-terminal");
  }
}

Pty::~Pty() {
  Close();
}

bool Pty::ClientClosed() {
  // Only the order of opens and closes is known: the watch merges equal events that follow
  // each other unread, so they cannot be counted.
  bool closedLast = false;
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while (watch_ >= 0 && (n = read(watch_, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_OPEN) closedLast = false;
      if (event.mask & (IN_CLOSE | IN_Q_OVERFLOW)) closedLast = true;
    }
  }
  // A client that opened after the close got in, flag or not: its own flag stays.
  if (!closedLast) return false;
  ioctl(slave_, TIOCNXCL);
  return true;
}

int Pty::SlaveRate() const {
  struct termios2 t {};
  if (master_ < 0 || ioctl(master_, TCGETS2, &t) != 0) return 0;
  if ((t.c_cflag & CBAUD) == BOTHER) return static_cast<int>(t.c_ospeed);
  return RateOfCode(t.c_cflag & CBAUD);
}

ReadResult Pty::Read(Bytes& out) {
  out.clear();
  if (master_ < 0) return ReadResult::HungUp;
  std::uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      out.assign(buffer, buffer + n);
      return ReadResult::Data;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return ReadResult::Empty;
    return ReadResult::HungUp;  // EIO: the slave is closed
  }
}

void Pty::Write(const Bytes& bytes) {
  std::size_t done = 0;
  while (master_ >= 0 && done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void Pty::Close() {
  // The master first: its close is what every client sees as the board going away.
  for (int* fd : {&watch_, &master_, &slave_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace palvek::sim
