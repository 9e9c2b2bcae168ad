// The controller board: 64 KiB of memory, a line rate, and the three commands it serves
// (memory write, memory read, servo-port send). Pure: it decides what to answer and how long
// the answer takes; SimHost does the waiting and the writing.
#pragma once

#include <chrono>
#include <vector>

#include "serial/Bytes.h"
#include "sim/FaultTable.h"
#include "sim/SimHost.h"

namespace palvek::sim {

class OpenBytes;

inline constexpr int kMemWrite = 0x02;
inline constexpr int kMemRead = 0x20;
inline constexpr int kServoSend = 0x0E;
inline constexpr int kFastLinkRate = 1250000;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint16_t kBusSpeedAddress = 0x0001;

// With realistic timing: the board's time from a frame's last byte to its reply's first, and the
// silence on the servo bus, in characters at the bus rate, that tells it a servo's answer has
// ended. The benchmarks reckon a sequence's least time from them.
inline constexpr std::chrono::microseconds kTurnaround{200};
inline constexpr int kEndOfAnswerChars = 3;

struct BoardTiming {
  bool realistic = false;
  int lateReplyMs = 600;
};

// How long the board waits for the servo before giving up on an answer.
std::chrono::microseconds BusTimeout(bool realistic);
// Time of one character on a line at `rate` (8 data bits, parity, 2 stop bits: 12 bit times).
std::chrono::microseconds CharTime(int rate);

// Whether bytes sent at `lineRate` reach a UART set to `boardRate`. A real UART samples each bit
// near its middle and so takes a sender a few percent off; a USB adapter, or a virtual one,
// cannot always hit a rate exactly. tolerancePercent 0: only the exact rate.
bool RateMatches(int lineRate, int boardRate, double tolerancePercent);

struct BoardResult {
  bool reply = false;  // false: the board says nothing
  Bytes frame;
  std::chrono::microseconds delay{0};  // from the frame's arrival to the reply's first byte
  int rateAfter = 0;                   // nonzero: the line rate the board takes after replying
  bool vanish = false;                 // the board disappears instead of answering
};

// Command number of a frame (0x02, 0x20, 0x0E), or -1 when it carries none the board knows.
int CommandOf(const Bytes& frame);

class BoardModel {
 public:
  explicit BoardModel(int rate);

  int Rate() const { return rate_; }
  void SetRate(int rate) { rate_ = rate; }
  std::uint8_t Peek(int address) const;

  // Acts on one well-formed frame received at the board's rate. With `openBytes` the reply's
  // undocumented bytes, and the servo's, vary (the conformance mode); without, they are plain.
  BoardResult Execute(const Bytes& frame, ServoState& servo, FaultTable& faults,
                      const BoardTiming& timing, OpenBytes* openBytes = nullptr);

 private:
  BoardResult MemoryWrite(const Bytes& payload);
  BoardResult MemoryRead(const Bytes& payload);
  BoardResult ServoSend(const Bytes& payload, ServoState& servo, FaultTable& faults,
                        const BoardTiming& timing, OpenBytes* openBytes);
  std::uint8_t& At(int address);

  int rate_;
  std::vector<std::uint8_t> memory_;
};

}  // namespace palvek::sim
