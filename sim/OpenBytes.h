// The conformance mode: every byte the board's and the servo's documentation leave open, chosen
// afresh for each reply. A board built by someone else from the same documentation may put
// anything there, so a program that looks at any of these bytes works with our model only; in
// this mode it fails against the model too. The choice comes from a seeded generator of our
// own, so that a failure replays from its seed on any machine and library.
//
// Open, and so varied:
//  - each reply's size byte and byte 1;
//  - byte 2 of a memory write's reply (whether or not the write was stored);
//  - byte 2 of a servo-port send's reply when it is no acknowledge (any value but 0x06);
//  - the servo's answers: the high three bits of its ID answer, the two bytes before its ROM
//    image, and everything it answers to an ID write, a ROM write or a position.
// Kept exact: lengths, checksums (put right over the varied bytes), a memory read's data bytes,
// the acknowledge 0x06, the ID's low five bits, the 58 image bytes.
//
// And, when asked for, one behaviour the documentation leaves open: whether a servo-port send
// that no servo answered is acknowledged (only a send without the acknowledge is defined).
#pragma once

#include <cstdint>

#include "serial/Bytes.h"
#include "sim/ServoModel.h"

namespace palvek::sim {

class OpenBytes {
 public:
  explicit OpenBytes(std::uint64_t seed, bool acknowledgeEverySend = false)
      : state_(seed), acknowledgeEverySend_(acknowledgeEverySend) {}

  // The board acknowledges every servo-port send, answered or not.
  bool AcknowledgesEverySend() const { return acknowledgeEverySend_; }

  // A whole reply frame (size byte, payload, checksum) to board command `command`.
  void VaryReply(int command, Bytes& frame);
  // What the servo answered to `command`, before the board stores it in its reply area.
  void VaryServoAnswer(ServoCommand command, Bytes& answer);

 private:
  std::uint64_t Next();
  // Any byte; half the time one of those a careless check would take for a verdict or an echo
  // (the plain model's own value among them), so that each of them keeps coming up.
  std::uint8_t AnyByte(std::uint8_t plain);

  std::uint64_t state_;
  bool acknowledgeEverySend_;
};

}  // namespace palvek::sim
