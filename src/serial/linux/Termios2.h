// Line settings through the TCGETS2/TCSETS2 ioctls. The kernel's termios headers clash with the
// C library's, so they are confined to Termios2.cpp; nothing else includes them. The ioctls
// also avoid the C library's tcsetattr, which refuses a pseudo-terminal once parity is set, and
// they carry any bit rate (BOTHER), including one left behind by an earlier program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace palvek::os_linux {

struct LineTermios {
  std::uint32_t bitRate = 0;  // output and input alike
  int dataBits = 8;           // 5 to 8
  int parity = 0;             // 0 none, 1 odd, 2 even
  bool twoStopBits = false;   // with 5 data bits the UART makes 1.5 of them
  bool rtsCts = false;        // hardware handshake on both directions
  bool xonXoffOut = false;    // honour XON/XOFF from the far end
  bool xonXoffIn = false;     // send XON/XOFF when our input fills
  char xonChar = 17;
  char xoffChar = 19;
  bool checkParity = false;  // check incoming parity, marking bad characters in the input
};

// Both return 0 or an errno value.
int ReadLineTermios(int fd, LineTermios& line);
// Applies the settings in raw mode (no echo, no line editing, no character translation, breaks
// and bad characters marked in the input with 0xFF 0x00, a literal 0xFF doubled), then reads
// the bit rate back into actualRate.
int WriteLineTermios(int fd, const LineTermios& line, std::uint32_t& actualRate);

// The whole record as the driver holds it (modes, control characters, rates), kept unread to be
// put back as it was: a port is left as it was found, as terminal programs leave it.
class SavedTermios {
 public:
  // Both return 0 or an errno value; Restore does nothing unless a Save succeeded.
  int Save(int fd);
  int Restore(int fd) const;

  static constexpr std::size_t kSize = 64;  // at least the kernel record's size

 private:
  alignas(8) unsigned char record_[kSize] = {};
  bool saved_ = false;
};

// Whether the rate the driver reports back is the one asked for. A USB adapter may quietly
// substitute the nearest rate it can make; more than 2% off, the far end cannot read us.
bool RateMatches(std::uint32_t asked, std::uint32_t actual);

}  // namespace palvek::os_linux
