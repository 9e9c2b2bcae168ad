// The three servo bus speeds, one row per speed index, shared by the read, write and move
// operations and by the front ends' speed lists.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace palvek {

inline constexpr int kSpeedCount = 3;

// Display names, also the items of the speed lists (index = speed index).
inline constexpr std::array<std::string_view, kSpeedCount> SpeedNames = {"115.2k", "625k", "1.25M"};
// Bus speed byte the board takes at its address 0x0001: the index in bits 5 and 6.
inline constexpr std::array<std::uint8_t, kSpeedCount> BusSpeedBytes = {0x00, 0x20, 0x40};
// The code a write puts into the speed field of the servo's ROM image.
inline constexpr std::array<std::uint8_t, kSpeedCount> RomSpeedCodes = {10, 1, 0};
// The bus speed itself, for people and the command-line tool.
inline constexpr std::array<int, kSpeedCount> SpeedRates = {115200, 625000, 1250000};

inline constexpr bool ValidSpeedIndex(int index) {
  return index >= 0 && index < kSpeedCount;
}

// The display name of a speed index; "" when it names no speed (a servo not found).
std::string SpeedName(int speedIndex);

// Speed index for a display name ("625k"), or its rate written out ("625000"); nothing when the
// text names no speed. Case-insensitive so that "1.25m" is taken too.
std::optional<int> SpeedIndexByName(std::string_view name);

// A servo's ID and bus speed as people read them: "ID 5 (625k)".
std::string ServoStateText(int id, int speedIndex);

}  // namespace palvek
