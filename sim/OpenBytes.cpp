/*
 * Varies the reply bytes that carry no promised meaning and keeps the rest. The two Vary methods
 * pick the bytes by command, and AnyByte picks each value from the sequence Next produces. Every
 * draw advances state_, so the same starting state and the same calls give the same bytes.
 */
#include "sim/OpenBytes.h"

#include <array>

#include "sim/BoardModel.h"
#include "sim/Frames.h"

namespace palvek::sim {
namespace {

// Values a program could mistake for a meaning: the verdicts, the command numbers that an echo
// would repeat, and the two fill values.
constexpr std::array<std::uint8_t, 7> kTempting = {kAck,       kNak, kMemWrite, kMemRead,
                                                   kServoSend, 0x00, 0xFF};

constexpr std::uint8_t kIdBits = 0x1F;

}  // namespace

// splitmix64: tiny, fast, and the same sequence everywhere.
std::uint64_t OpenBytes::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint8_t OpenBytes::AnyByte(std::uint8_t plain) {
  const std::uint64_t r = Next();
  // Bit 0 picks the branch and the higher bits the value. The other branch has eight outcomes: the
  // seven tempting values or the plain byte.
  if ((r & 1) == 0) return static_cast<std::uint8_t>(r >> 8);
  const std::size_t pick = (r >> 8) % (kTempting.size() + 1);
  return pick == kTempting.size() ? plain : kTempting[pick];
}

void OpenBytes::VaryReply(int command, Bytes& frame) {
  if (frame.size() < 3) return;
  frame[0] = AnyByte(frame[0]);
  frame[1] = AnyByte(frame[1]);
  if (frame.size() == 4 && command == kMemWrite) {
    frame[2] = AnyByte(frame[2]);
  } else if (frame.size() == 4 && command == kServoSend && frame[2] != kAck) {
    std::uint8_t refusal;
    // A refusal must not turn into an acknowledge, so that value is drawn again.
    do {
      refusal = AnyByte(frame[2]);
    } while (refusal == kAck);
    frame[2] = refusal;
  }
  // Comes last, so the checksum matches the varied bytes.
  frame.back() = Checksum(frame, frame.size() - 1);
}

void OpenBytes::VaryServoAnswer(ServoCommand command, Bytes& answer) {
  switch (command) {
    case ServoCommand::IdRead:
      // Only the top three bits vary: 0xE5 with a drawn 0x5A gives 0x40 | 0x05 = 0x45.
      if (!answer.empty())
        answer[0] =
            static_cast<std::uint8_t>((AnyByte(answer[0]) & ~kIdBits) | (answer[0] & kIdBits));
      break;
    case ServoCommand::RomRead:
      for (std::size_t i = 0; i < 2 && i < answer.size(); ++i) answer[i] = AnyByte(answer[i]);
      break;
    case ServoCommand::IdWrite:
    case ServoCommand::RomWrite:
    case ServoCommand::Position:
      for (std::uint8_t& b : answer) b = AnyByte(b);
      break;
    case ServoCommand::None:
      break;
  }
}

}  // namespace palvek::sim
