// Board request frames for the tests, built the way the program builds them.
#pragma once

#include <algorithm>

#include "serial/Bytes.h"
#include "sim/Frames.h"

namespace palvek::sim::test {

// The vector starts zeroed, which leaves p[0] and p[4] at the 0x00 the request needs there.
inline Bytes MemWrite(int address, const Bytes& data) {
  Bytes p(data.size() + 5);
  p[1] = 0x02;
  p[2] = static_cast<std::uint8_t>(address & 0xFF);
  p[3] = static_cast<std::uint8_t>(address >> 8);
  std::copy(data.begin(), data.end(), p.begin() + 5);
  return BuildFrame(p);
}

// The count is a single byte, so a value above 255 would wrap.
inline Bytes MemRead(int address, int count) {
  return BuildFrame({0x00, 0x20, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(address & 0xFF),
                     static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(count)});
}

// Sends count bytes from 0x0300 and has the answer stored at 0x0400, both addresses low byte
// first. The servo command must already have been written to 0x0300.
inline Bytes Send(int count) {
  return BuildFrame({0x0E, 0x00, static_cast<std::uint8_t>(count), 0x00, 0x03, 0x00, 0x04});
}

}  // namespace palvek::sim::test
