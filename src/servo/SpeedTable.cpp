/*
 * Turns a speed index into display text and typed text back into an index, using the header's
 * arrays, which share one index. An index outside 0 to 2 gives an empty name, which ServoStateText
 * shows as "?", so such a servo reads "ID 5 (?)".
 */
#include "servo/SpeedTable.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace palvek {

namespace {
bool SameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // std::tolower is undefined for a negative char, hence the casts.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}
}  // namespace

std::string SpeedName(int speedIndex) {
  return ValidSpeedIndex(speedIndex) ? std::string(SpeedNames[speedIndex]) : std::string();
}

std::optional<int> SpeedIndexByName(std::string_view name) {
  for (int i = 0; i < kSpeedCount; ++i) {
    // The rate must match digit for digit: "625000" gives 1, "625,000" gives nothing.
    if (SameText(name, SpeedNames[i]) || name == std::to_string(SpeedRates[i])) return i;
  }
  return std::nullopt;
}

std::string ServoStateText(int id, int speedIndex) {
  const std::string name = SpeedName(speedIndex);
  const std::string speed = name.empty() ? std::string("?") : name;
  return "ID " + std::to_string(id) + " (" + speed + ")";
}

}  // namespace palvek
