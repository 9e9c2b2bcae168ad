/*
 * A three-state machine takes the marks out of raw tty input byte by byte and counts the errors
 * they report. The state outlives the call, so a mark cut off at the end of one buffer is
 * completed by the next.
 */
#include "serial/linux/MarkDecoder.h"

namespace palvek::os_linux {

MarkDecoder::Found MarkDecoder::Decode(const std::uint8_t* raw, std::size_t n, Bytes& out,
                                       std::size_t limit, std::size_t& dropped) {
  Found found;
  auto keep = [&](std::uint8_t c) {
    if (out.size() < limit)
      out.push_back(c);
    else
      ++dropped;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = raw[i];
    switch (state_) {
      case State::Plain:
        if (c == 0xFF)
          state_ = State::AfterFF;
        else
          keep(c);
        break;
      case State::AfterFF:
        if (c == 0x00) {
          state_ = State::AfterFF00;
        } else {
          // 0xFF 0xFF; anything else cannot come from the tty layer, so keep both bytes.
          state_ = State::Plain;
          keep(0xFF);
          if (c != 0xFF) keep(c);
        }
        break;
      case State::AfterFF00:
        state_ = State::Plain;
        if (c == 0x00) {
          ++found.breaks;
        } else {
          // The character itself is still delivered: FF 00 41 counts one error and appends 41.
          ++found.badCharacters;
          keep(c);
        }
        break;
    }
  }
  return found;
}

}  // namespace palvek::os_linux
