// Board frames as the board sees them: size byte, payload, additive checksum. The parser turns
// an arbitrary byte stream into frames and throws away what cannot be one.
//
// Resynchronisation rules (the line carries no start marker, so the size byte is all we have):
//  - a size byte below 2 cannot start a frame: that one byte is discarded;
//  - a complete frame whose checksum is wrong is discarded together with everything already
//    buffered behind it, since the true frame boundary is unknown;
//  - a partial frame that sees no new byte for kResyncPauseMs is discarded (the sender gave up);
//  - a change of line speed in the middle of a frame discards the partial frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "serial/Bytes.h"

namespace palvek::sim {

using Clock = std::chrono::steady_clock;

inline constexpr int kResyncPauseMs = 50;

// Low 8 bits of the sum of all bytes.
std::uint8_t Checksum(const Bytes& bytes, std::size_t count);

// Size byte + payload + checksum.
Bytes BuildFrame(const Bytes& payload);

struct ParsedChunk {
  Bytes bytes;
  int lineRate = 0;
  bool discarded = false;  // not a valid frame: thrown away by the rules above
};

class FrameParser {
 public:
  // Appends bytes received at `lineRate`; returns the frames and discarded runs completed.
  std::vector<ParsedChunk> Feed(const Bytes& bytes, int lineRate, Clock::time_point now);
  // Discards a partial frame once the pause is over; returns it (empty when nothing expired).
  std::vector<ParsedChunk> Expire(Clock::time_point now);
  // When Expire next has something to do, if a partial frame is pending.
  bool Deadline(Clock::time_point& when) const;
  // Forgets everything (the line went down).
  void Reset();

 private:
  std::vector<ParsedChunk> Drain();

  Bytes pending_;
  int pendingRate_ = 0;
  Clock::time_point lastByte_{};
};

}  // namespace palvek::sim
