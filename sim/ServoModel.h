// The bus servo: what it hears on its bus and what it answers. Pure: no I/O, no clocks.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "serial/Bytes.h"
#include "sim/SimHost.h"

namespace palvek::sim {

inline constexpr int kSpeedCount = 3;
inline constexpr std::array<int, kSpeedCount> kBusRates = {115200, 625000, 1250000};
inline constexpr std::array<std::uint8_t, kSpeedCount> kBusSpeedBytes = {0x00, 0x20, 0x40};
inline constexpr std::array<int, kSpeedCount> kRomSpeedCodes = {10, 1, 0};
inline constexpr std::size_t kRomSpeedField = 26;  // bytes 26 (high nibble) and 27 (low nibble)

// Speed index named by a board bus speed byte, or -1 when the byte names none.
int SpeedIndexOfBusByte(std::uint8_t value);
// Speed index named by the ROM image's speed field, or -1 for an unknown code.
int SpeedIndexOfRom(const std::array<std::uint8_t, kRomSize>& rom);
void SetRomSpeed(std::array<std::uint8_t, kRomSize>& rom, int speedIndex);

enum class ServoCommand { None, IdRead, IdWrite, RomRead, RomWrite, Position };

// What the command bytes ask for (None when they form no command the servo knows).
ServoCommand ClassifyServoCommand(const Bytes& command);

// Conditions that faults impose on one exchange.
struct ServoConditions {
  bool absent = false;      // nobody answers
  bool otherSpeed = false;  // listens one speed further on than its own
  bool partialRom = false;  // a ROM read answer stops half-way through the image
};

struct ServoAnswer {
  bool answered = false;
  Bytes bytes;
  ServoCommand command = ServoCommand::None;
};

// The servo hears `command` at bus speed `busSpeedIndex` (-1: no valid speed) and acts on it.
ServoAnswer ServoHear(ServoState& servo, const Bytes& command, int busSpeedIndex,
                      const ServoConditions& conditions);

// How long after the last command byte the servo starts answering when timing is realistic.
std::chrono::microseconds ServoAnswerDelay(ServoCommand command);

}  // namespace palvek::sim
