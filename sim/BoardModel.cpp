/*
 * Works out the board's answer to one frame at a time. Execute sorts the frame by command, draws
 * the faults that hit it, and lets one handler act on the memory and build a reply, which is then
 * varied, spoiled and delayed in that order. A servo send takes its command from board memory and
 * stores the servo's answer there, so a program writes memory, sends, then reads memory. Nothing
 * here waits or changes the line rate: the caller must act on delay, rateAfter and vanish.
 */
#include "sim/BoardModel.h"

#include <cmath>

#include "sim/Frames.h"
#include "sim/OpenBytes.h"
#include "sim/ServoModel.h"

namespace palvek::sim {
namespace {

constexpr std::size_t kMemorySize = 0x10000;
constexpr std::size_t kMaxReadCount = 252;  // the reply must fit a 255-byte frame

Bytes Reply(int command, const Bytes& body) {
  Bytes payload;
  payload.reserve(body.size() + 1);
  payload.push_back(static_cast<std::uint8_t>(command));
  for (std::uint8_t b : body) payload.push_back(b);
  return BuildFrame(payload);
}

BoardResult Answer(int command, std::uint8_t status) {
  return {true, Reply(command, {status}), {}, 0, false};
}

}  // namespace

std::chrono::microseconds BusTimeout(bool realistic) {
  return realistic ? std::chrono::microseconds(1'500'000) : std::chrono::microseconds(5'000);
}

std::chrono::microseconds CharTime(int rate) {
  if (rate <= 0) return std::chrono::microseconds(0);
  // Rounds up to whole microseconds: at 115200 baud, 12 bits take 104.17 and count as 105.
  return std::chrono::microseconds((12LL * 1'000'000 + rate - 1) / rate);
}

bool RateMatches(int lineRate, int boardRate, double tolerancePercent) {
  if (lineRate == boardRate) return true;
  if (lineRate <= 0 || boardRate <= 0) return false;
  // The difference is a percentage of the board's rate: 117000 against 115200 is 1800 off, or 1.56
  // percent, which a tolerance of 2 accepts.
  const double off = std::abs(static_cast<double>(lineRate) - boardRate) * 100.0 / boardRate;
  return off <= tolerancePercent;
}

int CommandOf(const Bytes& frame) {
  if (frame.size() < 3) return -1;
  if (frame[1] == kServoSend) return kServoSend;
  // Memory commands carry a zero before their number. Four bytes are required because in a
  // three-byte frame frame[2] is the checksum.
  if (frame[1] == 0x00 && frame.size() >= 4 && (frame[2] == kMemWrite || frame[2] == kMemRead))
    return frame[2];
  return -1;
}

BoardModel::BoardModel(int rate) : rate_(rate), memory_(kMemorySize, 0x00) {}

std::uint8_t& BoardModel::At(int address) {
  // The mask wraps addresses, so 0x10000 lands on 0. It works only while kMemorySize is a power of
  // two.
  return memory_[static_cast<std::size_t>(address) & (kMemorySize - 1)];
}

std::uint8_t BoardModel::Peek(int address) const {
  return memory_[static_cast<std::size_t>(address) & (kMemorySize - 1)];
}

BoardResult BoardModel::Execute(const Bytes& frame, ServoState& servo, FaultTable& faults,
                                const BoardTiming& timing, OpenBytes* openBytes) {
  const int command = CommandOf(frame);
  if (command < 0) return {};  // unknown commands are ignored, as a board would
  const Bytes payload(frame.begin() + 1, frame.end() - 1);
  // Taking faults uses them up, so this comes after the command check: an ignored frame costs no
  // rule a hit.
  const BoardFaults f = faults.TakeBoard(command);
  if (f.vanish) return {false, {}, {}, 0, true};
  if (f.silent) return {};

  BoardResult result;
  // The refusal replaces the command: memory stays as it was, and no servo fault is used up.
  if (f.nonAcknowledge) {
    result = Answer(command, kNak);
  } else if (command == kMemWrite) {
    result = MemoryWrite(payload);
  } else if (command == kMemRead) {
    result = MemoryRead(payload);
  } else {
    result = ServoSend(payload, servo, faults, timing, openBytes);
    // The send has already run, so its memory changes and delay stand and only the status is
    // overwritten. A malformed send still gets no reply, because result.reply stays false.
    if (f.blindAcknowledge || (openBytes != nullptr && openBytes->AcknowledgesEverySend()))
      result.frame = Reply(kServoSend, {kAck});
  }
  if (!result.reply) return result;

  // Before the faults, which then spoil a varied reply as they would a plain one.
  if (openBytes != nullptr) openBytes->VaryReply(command, result.frame);
  if (f.wrongChecksum) ++result.frame.back();
  // Follows the checksum fault, so when both hit, the altered checksum is the byte that is
  // dropped.
  if (f.shortByOne) result.frame.pop_back();
  if (f.extraBytes) {
    result.frame.push_back(0x5A);
    result.frame.push_back(0xA5);
  }
  if (f.lateReply) result.delay += std::chrono::milliseconds(timing.lateReplyMs);
  // Adds the request's own time on the line: 10 bytes at 115200 baud give 10 * 105 + 200 = 1250
  // microseconds.
  if (timing.realistic)
    result.delay += CharTime(rate_) * static_cast<int>(frame.size()) + kTurnaround;
  return result;
}

BoardResult BoardModel::MemoryWrite(const Bytes& p) {
  // 00 02 addrLo addrHi 00 data...
  if (p.size() < 5 || p[4] != 0x00) return {};
  const int address = p[2] | (p[3] << 8);
  for (std::size_t i = 5; i < p.size(); ++i) At(address + static_cast<int>(i - 5)) = p[i];
  BoardResult result = Answer(kMemWrite, kAck);
  // Bit 7 of configuration byte 0 selects the fast link, taken once the reply is out.
  const bool coversZero =
      p.size() > 5 &&
      (address == 0 || static_cast<std::size_t>(address) + (p.size() - 5) > kMemorySize);
  // Peeks after the data is stored, so the new bit counts. A write can also reach byte 0 by
  // wrapping: 3 bytes at 0xFFFE give 65534 + 3 = 65537, above 65536.
  if (coversZero && (Peek(0) & 0x80) != 0) result.rateAfter = kFastLinkRate;
  return result;
}

BoardResult BoardModel::MemoryRead(const Bytes& p) {
  // 00 20 00 00 00 addrLo addrHi count
  if (p.size() != 8 || p[2] != 0 || p[3] != 0 || p[4] != 0) return {};
  const std::size_t count = p[7];
  if (count > kMaxReadCount) return Answer(kMemRead, kNak);
  const int address = p[5] | (p[6] << 8);
  Bytes data;
  for (std::size_t i = 0; i < count; ++i) data.push_back(At(address + static_cast<int>(i)));
  return {true, Reply(kMemRead, data), {}, 0, false};
}

BoardResult BoardModel::ServoSend(const Bytes& p, ServoState& servo, FaultTable& faults,
                                  const BoardTiming& timing, OpenBytes* openBytes) {
  // 0E 00 count srcLo srcHi dstLo dstHi
  if (p.size() != 7 || p[1] != 0x00) return {};
  const int count = p[2];
  const int source = p[3] | (p[4] << 8);
  const int destination = p[5] | (p[6] << 8);
  Bytes command;
  for (int i = 0; i < count; ++i) command.push_back(At(source + i));

  // Looked up on each send, so a memory write to the speed byte takes effect from the next one.
  const int busSpeed = SpeedIndexOfBusByte(Peek(kBusSpeedAddress));
  const ServoConditions conditions =
      faults.TakeServo(ClassifyServoCommand(command) == ServoCommand::RomRead);
  ServoAnswer answer = ServoHear(servo, command, busSpeed, conditions);
  if (openBytes != nullptr) openBytes->VaryServoAnswer(answer.command, answer.bytes);
  for (std::size_t i = 0; i < answer.bytes.size(); ++i)
    At(destination + static_cast<int>(i)) = answer.bytes[i];

  BoardResult result = Answer(kServoSend, answer.answered ? kAck : kNak);
  if (!answer.answered) {
    result.delay = BusTimeout(timing.realistic);
  } else if (timing.realistic) {
    // The bus is busy for the command, the answer and the closing silence: 4 bytes out and 6 back
    // make 4 + 6 + 3 = 13 character times.
    const auto busChar = CharTime(kBusRates[static_cast<std::size_t>(busSpeed)]);
    result.delay = ServoAnswerDelay(answer.command) +
                   busChar * (count + static_cast<int>(answer.bytes.size()) + kEndOfAnswerChars);
  }
  // The timeout is added to the command's own time on the bus. A negative speed index has no entry
  // in kBusRates, so it adds nothing.
  if (!answer.answered && timing.realistic && busSpeed >= 0)
    result.delay += CharTime(kBusRates[static_cast<std::size_t>(busSpeed)]) * count;
  return result;
}

}  // namespace palvek::sim
