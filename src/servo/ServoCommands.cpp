/*
 * Composes servo commands as bytes and stores them in board memory through the board link. The
 * composing functions check nothing; the placing methods check the ID first and return false
 * without a write when it is out of range. Each placing starts at the same address, so it
 * overwrites the command before it.
 */
#include "servo/ServoCommands.h"

#include <algorithm>

#include "servo/SpeedTable.h"

namespace palvek {

namespace servo {

namespace {
// The ID fills the low five bits, which every kind leaves clear: 0xA0 with ID 5 gives 0xA5. ID 32
// would carry into the kind and turn a ROM read into 0xC0, a ROM write.
std::uint8_t First(std::uint8_t kind, int id) {
  return static_cast<std::uint8_t>(kind + id);
}
}  // namespace

Bytes IdReadCommand() {
  return {0xE0, 0x00, 0x00, 0x00};
}
Bytes IdWriteCommand(int id) {
  return {First(0xE0, id), 0x01, 0x01, 0x01};
}
Bytes RomReadCommand(int id) {
  return {First(0xA0, id), 0x00};
}

Bytes RomWriteCommand(int id, const Bytes& image) {
  Bytes command(2 + image.size());
  command[0] = First(0xC0, id);
  std::copy(image.begin(), image.end(), command.begin() + 2);
  return command;
}

Bytes PositionCommand(int id, std::uint8_t high, std::uint8_t low) {
  return {First(0x80, id), high, low};
}

// Position 7500 splits into 58 here and 76 in the low byte, as 58 * 128 + 76 = 7500.
std::uint8_t PositionHigh(int position) {
  return static_cast<std::uint8_t>((position >> 7) & 0x7F);
}
std::uint8_t PositionLow(int position) {
  return static_cast<std::uint8_t>(position & 0x7F);
}

}  // namespace servo

bool ServoCommands::Place(Bytes command) {
  return board_.MemWrite(command, board::kCommandArea);
}

bool ServoCommands::PlaceIdRead() {
  return Place(servo::IdReadCommand());
}

bool ServoCommands::PlaceNewId(int id) {
  return servo::ValidId(id) && Place(servo::IdWriteCommand(id));
}

bool ServoCommands::PlaceRomRead(int id) {
  return servo::ValidId(id) && Place(servo::RomReadCommand(id));
}

bool ServoCommands::PlaceRomWrite(const Bytes& image, int id) {
  // A wrong-sized image would shift the servo's ROM fields; it never goes out.
  return servo::ValidId(id) && image.size() == servo::kRomSize &&
         Place(servo::RomWriteCommand(id, image));
}

bool ServoCommands::PlacePosition(std::uint8_t high, std::uint8_t low, int id) {
  return servo::ValidId(id) && Place(servo::PositionCommand(id, high, low));
}

bool ServoCommands::SetBusSpeed(int speedIndex) {
  if (!ValidSpeedIndex(speedIndex)) return false;
  Bytes data{BusSpeedBytes[speedIndex]};
  return board_.MemWrite(data, board::kBusSpeedAddress);
}

bool ServoCommands::ClearBusReply() {
  return FillBusReply(servo::kClearFill);
}

// The 128 bytes filled more than cover the 60 of a ROM answer.
bool ServoCommands::FillBusReply(std::uint8_t fill) {
  Bytes bytes(servo::kClearSize, fill);
  return board_.MemWrite(bytes, board::kReplyArea);
}

}  // namespace palvek
