#include "cli/SequenceTrace.h"

#include <algorithm>

#include "board/BoardLink.h"
#include "board/Frame.h"

namespace palvek::cli {

namespace {

// Inverse of frame::HexText: " 0A 00 FF" to bytes; stops at the first thing that is no byte.
Bytes ParseHex(const std::string& text) {
  Bytes bytes;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) break;
    const int hi = digit(text[i]);
    const int lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    i += 2;
  }
  return bytes;
}

// Memory write frames: size, 0x00 0x02, address low and high, ...
constexpr std::uint8_t kMemWrite[] = {0x00, 0x02};
constexpr std::uint8_t kServoSend[] = {0x0E, 0x00};

bool HasCommand(const Bytes& frame, const std::uint8_t (&command)[2]) {
  return frame.size() > 3 && frame[1] == command[0] && frame[2] == command[1];
}

}  // namespace

void SequenceTrace::Clear() {
  steps_.clear();
  transactions_.clear();
  barFilled_ = false;
}

void SequenceTrace::MonitorLine(const std::string& line) {
  if (line.empty()) return;
  if (line[0] == '>') {
    transactions_.push_back({ParseHex(line.substr(1)), {}});
  } else if (line[0] == '<' && !transactions_.empty() && !transactions_.back().replied) {
    transactions_.back().reply = ParseHex(line.substr(1));
    transactions_.back().replied = true;
  }
}

const std::string& SequenceTrace::LastStep() const {
  static const std::string kNone;
  return steps_.empty() ? kNone : steps_.back();
}

bool SequenceTrace::Answered(const Transaction& t) {
  return t.reply.size() >= 4 && frame::CheckFrame(t.reply);
}

bool SequenceTrace::IsConfiguration(const Bytes& frame) {
  return HasCommand(frame, kMemWrite) && frame.size() > 4 &&
         frame[3] == (board::kConfigAddress & 0xFF) && frame[4] == (board::kConfigAddress >> 8);
}

bool SequenceTrace::IsCommandAreaWrite(const Bytes& frame) {
  return HasCommand(frame, kMemWrite) && frame.size() > 4 &&
         frame[3] == (board::kCommandArea & 0xFF) && frame[4] == (board::kCommandArea >> 8);
}

Failure SequenceTrace::ClassifyFailure(bool isWrite) const {
  if (std::none_of(transactions_.begin(), transactions_.end(), Answered)) return Failure::NoBoard;
  // The start-up is the first step; a search that began has reported more. Only a board that
  // was sent its configuration can have refused it.
  if (steps_.size() <= 1) {
    const bool configured = std::any_of(transactions_.begin(), transactions_.end(),
                                        [](const Transaction& t) { return IsConfiguration(t.sent); });
    return configured ? Failure::BoardStartFailed : Failure::NoBoard;
  }
  if (barFilled_) return Failure::BusSpeedNotSwitched;
  // The search places its ID read command once; a second command placed means the servo was
  // found and the write itself began.
  const auto placed =
      std::count_if(transactions_.begin(), transactions_.end(),
                    [](const Transaction& t) { return IsCommandAreaWrite(t.sent); });
  if (isWrite && placed >= 2) return Failure::WriteIncomplete;
  // Board memory writes only need the board; an unanswered one ended the search early.
  const Transaction& last = transactions_.back();
  if (HasCommand(last.sent, kMemWrite) && !Answered(last)) return Failure::BoardStopped;
  return Failure::NoServo;
}

bool SequenceTrace::MoveAnswered() const {
  if (transactions_.empty()) return false;
  const Transaction& send = transactions_.back();
  return std::all_of(transactions_.begin(), transactions_.end(), Answered) &&
         HasCommand(send.sent, kServoSend) && send.reply[2] == board::kAcknowledge;
}

Failure SequenceTrace::MoveFailure() const {
  // The board took every frame and answered the send, only not with its acknowledge: it sent
  // the command, and no servo with that ID answered at the present bus speed.
  const bool boardAnswered = !transactions_.empty() &&
                             std::all_of(transactions_.begin(), transactions_.end(), Answered) &&
                             HasCommand(transactions_.back().sent, kServoSend);
  return boardAnswered ? Failure::MoveServoSilent : Failure::MoveNotAnswered;
}

}  // namespace palvek::cli
