// The servo bus commands and the operations that place them in the board's command area, plus
// the two that prepare the bus (its speed, a cleared reply area). Each is one board memory write;
// nothing reaches the servo until the caller has the board send the placed command.
#pragma once

#include <cstdint>

#include "board/BoardLink.h"
#include "serial/Bytes.h"

namespace palvek {

namespace servo {
inline constexpr int kMaxId = 31;
inline constexpr int kRomSize = 58;  // the servo's ROM image
// The servo's answer to a ROM read as the board stores it: two bytes of its own, then the image.
inline constexpr int kRomAnswerSize = 2 + kRomSize;
// Speed field inside the ROM image: high and low four bits of the ROM speed code.
inline constexpr int kRomSpeedHigh = 26;
inline constexpr int kRomSpeedLow = 27;
inline constexpr int kClearSize = 128;  // bytes of the reply area that a fill sets
// The reply area's usual fill, and the other one that tells fill from a servo's answer.
inline constexpr std::uint8_t kClearFill = 0xFF;
inline constexpr std::uint8_t kSecondFill = 0x00;
// The bits of the ID answer that hold the ID; the servo's other three are its own business.
inline constexpr std::uint8_t kIdBits = 0x1F;

// Lengths of the placed commands, the counts SendToServo is given.
inline constexpr int kIdCommandSize = 4;
inline constexpr int kRomReadSize = 2;
inline constexpr int kRomWriteSize = 2 + kRomSize;
inline constexpr int kPositionSize = 3;

inline constexpr int kMinPosition = 3500;
inline constexpr int kMaxPosition = 11500;
inline constexpr int kCentrePosition = 7500;

// Command bytes, pure.
Bytes IdReadCommand();
Bytes IdWriteCommand(int id);
Bytes RomReadCommand(int id);
Bytes RomWriteCommand(int id, const Bytes& image);
Bytes PositionCommand(int id, std::uint8_t high, std::uint8_t low);
// The two position bytes: bits 13..7 and bits 6..0.
std::uint8_t PositionHigh(int position);
std::uint8_t PositionLow(int position);
// IDs are taken as unsigned, so every negative value is refused as well.
inline constexpr bool ValidId(int id) {
  return static_cast<unsigned>(id) <= kMaxId;
}
}  // namespace servo

class ServoCommands {
 public:
  explicit ServoCommands(BoardLink& board) : board_(board) {}

  bool PlaceIdRead();
  bool PlaceNewId(int id);
  // image: the 58-byte ROM image (a shorter or longer one is refused).
  bool PlaceRomWrite(const Bytes& image, int id);
  bool PlaceRomRead(int id);
  bool PlacePosition(std::uint8_t high, std::uint8_t low, int id);
  bool SetBusSpeed(int speedIndex);
  bool ClearBusReply();
  // Fills the reply area as ClearBusReply does, with another byte: a second fetch over a
  // different fill shows which bytes the servo really sent.
  bool FillBusReply(std::uint8_t fill);

 private:
  bool Place(Bytes command);
  BoardLink& board_;
};

}  // namespace palvek
