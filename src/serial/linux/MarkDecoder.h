// Undoes the marks the tty layer puts into the input when it is asked to mark bad characters
// (PARMRK): 0xFF 0xFF is a literal 0xFF, 0xFF 0x00 0x00 a break, 0xFF 0x00 c a character c that
// arrived with a parity or framing error. A mark may be split between two reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "serial/Bytes.h"

namespace palvek::os_linux {

class MarkDecoder {
 public:
  struct Found {
    int breaks = 0;
    int badCharacters = 0;
  };

  // Appends the decoded bytes of raw to out (while out is shorter than limit; the rest is
  // counted in dropped) and tells what marks were found.
  Found Decode(const std::uint8_t* raw, std::size_t n, Bytes& out, std::size_t limit,
               std::size_t& dropped);
  // Forgets a partly received mark (after the input is purged).
  void Reset() { state_ = State::Plain; }

 private:
  enum class State { Plain, AfterFF, AfterFF00 };
  State state_ = State::Plain;
};

}  // namespace palvek::os_linux
