/*
 * Reads and writes a tty's line settings through the termios2 ioctls, which carry the bit rate as
 * a plain number. Writing starts from the current settings, changes the bits it needs and reads
 * the result back for the rate in force. SavedTermios keeps a raw copy of the whole structure, so
 * Save must run before the first write if Restore is to bring back the earlier state. Failed
 * ioctls are reported as errno values, success as 0.
 */
#include "serial/linux/Termios2.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace palvek::os_linux {

int ReadLineTermios(int fd, LineTermios& line) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  line.bitRate = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5:
      line.dataBits = 5;
      break;
    case CS6:
      line.dataBits = 6;
      break;
    case CS7:
      line.dataBits = 7;
      break;
    default:
      line.dataBits = 8;
      break;
  }
  // 0 is no parity, 1 odd and 2 even, the same codes that WriteLineTermios takes.
  line.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 1 : 2) : 0;
  line.twoStopBits = (t.c_cflag & CSTOPB) != 0;
  line.rtsCts = (t.c_cflag & CRTSCTS) != 0;
  line.xonXoffOut = (t.c_iflag & IXON) != 0;
  line.xonXoffIn = (t.c_iflag & IXOFF) != 0;
  line.xonChar = static_cast<char>(t.c_cc[VSTART]);
  line.xoffChar = static_cast<char>(t.c_cc[VSTOP]);
  line.checkParity = (t.c_iflag & INPCK) != 0;
  return 0;
}

int WriteLineTermios(int fd, const LineTermios& line, std::uint32_t& actualRate) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;

  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IUCLC | IXON | IXOFF | IXANY | IMAXBEL | INPCK);
  // With IGNPAR and ISTRIP cleared above, this yields the marks that MarkDecoder undoes, a literal
  // 0xFF arriving doubled.
  t.c_iflag |= PARMRK;
  if (line.checkParity) t.c_iflag |= INPCK;
  if (line.xonXoffOut) t.c_iflag |= IXON;
  if (line.xonXoffIn) t.c_iflag |= IXOFF;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = static_cast<cc_t>(line.xonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(line.xoffChar);

  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD |
                                      (CBAUD << IBSHIFT));
  // BOTHER makes the kernel take the rates from c_ospeed and c_ispeed; CLOCAL makes it ignore the
  // carrier line.
  t.c_cflag |= CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
  switch (line.dataBits) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
      break;
  }
  if (line.parity != 0) t.c_cflag |= PARENB;
  if (line.parity == 1) t.c_cflag |= PARODD;
  if (line.twoStopBits) t.c_cflag |= CSTOPB;
  if (line.rtsCts) t.c_cflag |= CRTSCTS;
  t.c_ospeed = line.bitRate;
  t.c_ispeed = line.bitRate;

  if (ioctl(fd, TCSETS2, &t) != 0) return errno;
  termios2 back{};
  if (ioctl(fd, TCGETS2, &back) != 0) return errno;
  actualRate = back.c_ospeed;
  return 0;
}

static_assert(sizeof(termios2) <= SavedTermios::kSize);

int SavedTermios::Save(int fd) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  std::memcpy(record_, &t, sizeof t);
  saved_ = true;
  return 0;
}

int SavedTermios::Restore(int fd) const {
  // Without a successful Save there is nothing to put back, and that counts as success.
  if (!saved_) return 0;
  termios2 t{};
  std::memcpy(&t, record_, sizeof t);
  return ioctl(fd, TCSETS2, &t) == 0 ? 0 : errno;
}

bool RateMatches(std::uint32_t asked, std::uint32_t actual) {
  const std::uint64_t difference = asked > actual ? asked - actual : actual - asked;
  // Accepts a deviation of up to 2 percent: for 115200 a difference of 2304 passes and 2305 does
  // not. The 64-bit type keeps the product from overflowing.
  return difference * 50 <= asked;
}

}  // namespace palvek::os_linux
