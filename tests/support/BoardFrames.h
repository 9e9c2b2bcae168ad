// What the frames the program sent to the board ask for, read from the places the board's
// documentation gives them (a size byte, the payload, a checksum), so that no test or benchmark
// picks bytes out of a frame by offset. Also the one byte of a reply the documentation defines:
// a servo-port send's acknowledge.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "board/BoardLink.h"
#include "serial/Bytes.h"
#include "sim/SimHost.h"

namespace palvek::test {

// One frame sent to the board.
//   memory write:     size 00 02 addrLo addrHi 00 data... checksum
//   memory read:      size 00 20 00 00 00 addrLo addrHi count checksum
//   servo-port send:  size 0E 00 count fromLo fromHi toLo toHi checksum
struct BoardRequest {
  int command = -1;  // board::kMemWriteCommand, kMemReadCommand or kServoSendCommand; -1: none
  int address = -1;  // a memory write's or read's first address; a send's command area
  Bytes data;        // the bytes a memory write stores
  int count = 0;     // the bytes a memory read asks for, or a send sends out of the servo port

  bool IsMemWrite() const { return command == board::kMemWriteCommand; }
  bool IsMemRead() const { return command == board::kMemReadCommand; }
  bool IsSend() const { return command == board::kServoSendCommand; }
  // A memory write of at least one byte from `at` on.
  bool WritesAt(int at) const { return IsMemWrite() && address == at && !data.empty(); }
  // The board's start-up: its configuration written, with the bit that moves it to the fast link.
  bool IsStartUp() const { return WritesAt(board::kConfigAddress) && data[0] == 0x80; }
};

// A frame sent to the board, with the line rate the board saw it at and the reply that followed
// it in the log (none when the board said nothing before the next frame).
struct SentFrame {
  BoardRequest request;
  Bytes frame;
  int lineRate = 0;
  bool discarded = false;  // the board threw it away as no valid frame
  std::optional<Bytes> reply;
  int replyRate = 0;  // the line rate the reply went out at
};

class BoardFrames {
 public:
  // The request a frame carries; command -1 when it is none of the board's three.
  static BoardRequest Decode(const Bytes& frame) {
    BoardRequest r;
    if (frame.size() < 4) return r;
    const auto address = [&frame](std::size_t low) { return frame[low] | (frame[low + 1] << 8); };
    if (frame[1] == board::kServoSendCommand && frame.size() == 9) {
      r.command = board::kServoSendCommand;
      r.count = frame[3];
      r.address = address(4);
    } else if (frame[1] == 0x00 && frame[2] == board::kMemWriteCommand && frame.size() >= 7) {
      r.command = board::kMemWriteCommand;
      r.address = address(3);
      r.data.assign(frame.begin() + 6, frame.end() - 1);
    } else if (frame[1] == 0x00 && frame[2] == board::kMemReadCommand && frame.size() == 10) {
      r.command = board::kMemReadCommand;
      r.address = address(6);
      r.count = frame[8];
    }
    return r;
  }

  // A servo-port send's reply says a servo answered: byte 2 is the acknowledge.
  static bool Acknowledged(const Bytes& sendReply) {
    return sendReply.size() > board::kAcknowledgePlace &&
           sendReply[board::kAcknowledgePlace] == board::kAcknowledge;
  }

  // Every frame the program sent in a simulator's log, in order; runs the board discarded as no
  // frame included, as they went out all the same.
  explicit BoardFrames(const std::vector<sim::LogEntry>& log) {
    std::optional<std::size_t> awaiting;  // the last whole frame sent, until its reply
    for (const sim::LogEntry& e : log) {
      if (e.fromHost) {
        sent_.push_back({Decode(e.frame), e.frame, e.lineRate, e.discarded, std::nullopt, 0});
        if (!e.discarded) awaiting = sent_.size() - 1;
      } else if (!e.discarded && awaiting) {
        sent_[*awaiting].reply = e.frame;
        sent_[*awaiting].replyRate = e.lineRate;
        awaiting.reset();
      }
    }
  }

  const std::vector<SentFrame>& Sent() const& { return sent_; }
  // Not of a temporary: the frames would be gone before the caller looks at them.
  const std::vector<SentFrame>& Sent() const&& = delete;

  // The commands placed in the board's command area (its memory writes there), in order.
  std::vector<Bytes> Placed() const {
    std::vector<Bytes> out;
    for (const SentFrame& s : sent_)
      if (s.request.WritesAt(board::kCommandArea)) out.push_back(s.request.data);
    return out;
  }
  // How many of them start with `first`.
  int PlacedStartingWith(std::uint8_t first) const {
    const std::vector<Bytes> placed = Placed();
    return static_cast<int>(std::count_if(placed.begin(), placed.end(),
                                          [first](const Bytes& c) { return c.front() == first; }));
  }
  // The bus speed bytes the board was given on their own, in order.
  std::vector<int> BusSpeedsSet() const {
    std::vector<int> out;
    for (const SentFrame& s : sent_)
      if (s.request.WritesAt(board::kBusSpeedAddress) && s.request.data.size() == 1)
        out.push_back(s.request.data[0]);
    return out;
  }
  // How many frames carried `command`.
  int Count(int command) const {
    return static_cast<int>(
        std::count_if(sent_.begin(), sent_.end(),
                      [command](const SentFrame& s) { return s.request.command == command; }));
  }
  // How many times the board was started up: one per read or write.
  int StartUps() const {
    return static_cast<int>(std::count_if(
        sent_.begin(), sent_.end(), [](const SentFrame& s) { return s.request.IsStartUp(); }));
  }

 private:
  std::vector<SentFrame> sent_;
};

}  // namespace palvek::test
