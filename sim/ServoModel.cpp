#include "sim/ServoModel.h"

namespace palvek::sim {
namespace {

constexpr std::uint8_t kKindMask = 0xE0;
constexpr std::uint8_t kIdMask = 0x1F;
constexpr std::uint8_t kPosition = 0x80;
constexpr std::uint8_t kRomRead = 0xA0;
constexpr std::uint8_t kRomWrite = 0xC0;
constexpr std::uint8_t kIdFamily = 0xE0;

// The ROM holds 29 one-byte parameters, each split into two nibbles (high first, each in the
// low half of its byte), like the speed field. Parameter 13 is the speed code.
constexpr std::array<std::uint8_t, kRomSize / 2> kDefaultParameters = {
    0x5A,  // model
    0x13,  // firmware revision
    0x3C,  // stretch
    0x40,  // punch
    0x1B,  // lower position limit, high 7 bits (3500)
    0x2C,  // lower position limit, low 7 bits
    0x59,  // upper position limit, high 7 bits (11500)
    0x6C,  // upper position limit, low 7 bits
    0x3A,  // neutral, high 7 bits (7500)
    0x4C,  // neutral, low 7 bits
    0x08,  // dead band
    0x64,  // damping
    0x02,  // response delay
    0x0A,  // speed code (replaced per speed index)
    0x7F,  // temperature limit
    0x96,  // current limit
    0x01,  // reverse flag
    0x20,  // soft start
    0xC8,  // speed limit
    0x45,  // serial number, byte 0
    0xB7,  // serial number, byte 1
    0x2E,  // serial number, byte 2
    0xD1,  // serial number, byte 3
    0x33,  // reserved
    0x0F,  // reserved
    0xE4,  // reserved
    0x71,  // reserved
    0x9B,  // reserved
    0x5C,  // image check
};

bool Addressed(const ServoState& servo, std::uint8_t first) {
  return (first & kIdMask) == servo.id;
}

}  // namespace

std::array<std::uint8_t, kRomSize> DefaultRom(int speedIndex) {
  std::array<std::uint8_t, kRomSize> rom{};
  for (std::size_t i = 0; i < kDefaultParameters.size(); ++i) {
    rom[2 * i] = kDefaultParameters[i] >> 4;
    rom[2 * i + 1] = kDefaultParameters[i] & 0x0F;
  }
  SetRomSpeed(rom, speedIndex);
  return rom;
}

int SpeedIndexOfBusByte(std::uint8_t value) {
  for (int i = 0; i < kSpeedCount; ++i)
    if (kBusSpeedBytes[static_cast<std::size_t>(i)] == value) return i;
  return -1;
}

int SpeedIndexOfRom(const std::array<std::uint8_t, kRomSize>& rom) {
  const int code = (rom[kRomSpeedField] & 0x0F) * 16 + (rom[kRomSpeedField + 1] & 0x0F);
  for (int i = 0; i < kSpeedCount; ++i)
    if (kRomSpeedCodes[static_cast<std::size_t>(i)] == code) return i;
  return -1;
}

void SetRomSpeed(std::array<std::uint8_t, kRomSize>& rom, int speedIndex) {
  if (speedIndex < 0 || speedIndex >= kSpeedCount) return;
  const int code = kRomSpeedCodes[static_cast<std::size_t>(speedIndex)];
  rom[kRomSpeedField] = static_cast<std::uint8_t>(code / 16);
  rom[kRomSpeedField + 1] = static_cast<std::uint8_t>(code % 16);
}

ServoCommand ClassifyServoCommand(const Bytes& c) {
  if (c.empty()) return ServoCommand::None;
  switch (c[0] & kKindMask) {
    case kIdFamily:
      if (c.size() != 4) return ServoCommand::None;
      if (c == Bytes{0xE0, 0x00, 0x00, 0x00}) return ServoCommand::IdRead;
      if (c[1] == 0x01 && c[2] == 0x01 && c[3] == 0x01) return ServoCommand::IdWrite;
      return ServoCommand::None;
    case kRomRead:
      return c.size() == 2 && c[1] == 0x00 ? ServoCommand::RomRead : ServoCommand::None;
    case kRomWrite:
      return c.size() == 2 + kRomSize && c[1] == 0x00 ? ServoCommand::RomWrite : ServoCommand::None;
    case kPosition:
      return c.size() == 3 && c[1] < 0x80 && c[2] < 0x80 ? ServoCommand::Position
                                                         : ServoCommand::None;
    default:
      return ServoCommand::None;
  }
}

namespace {

ServoAnswer OneServoHears(ServoState& servo, const Bytes& c, int busSpeedIndex,
                          const ServoConditions& conditions) {
  ServoAnswer answer;
  if (!servo.present || conditions.absent || busSpeedIndex < 0) return answer;
  const int listening =
      conditions.otherSpeed ? (servo.speedIndex + 1) % kSpeedCount : servo.speedIndex;
  if (busSpeedIndex != listening) return answer;  // bytes at another speed are noise to it
  answer.command = ClassifyServoCommand(c);
  const auto id = static_cast<std::uint8_t>(servo.id & kIdMask);
  switch (answer.command) {
    case ServoCommand::None:
      return answer;
    case ServoCommand::IdRead:
      answer.bytes = {static_cast<std::uint8_t>(kIdFamily | id)};
      break;
    case ServoCommand::IdWrite:
      // Unaddressed: the one servo on the port takes whatever ID it is given.
      servo.id = c[0] & kIdMask;
      answer.bytes = {c[0]};
      break;
    case ServoCommand::RomRead:
      if (!Addressed(servo, c[0])) return {};
      answer.bytes = {c[0], 0x00};
      answer.bytes.insert(
          answer.bytes.end(), servo.rom.begin(),
          conditions.partialRom ? servo.rom.begin() + kRomSize / 2 : servo.rom.end());
      break;
    case ServoCommand::RomWrite: {
      if (!Addressed(servo, c[0])) return {};
      std::copy(c.begin() + 2, c.end(), servo.rom.begin());
      // An unknown speed code leaves the bus speed alone; the image is stored as given.
      const int speed = SpeedIndexOfRom(servo.rom);
      answer.bytes = {c[0]};
      if (speed >= 0) servo.speedIndex = speed;
      break;
    }
    case ServoCommand::Position:
      if (!Addressed(servo, c[0])) return {};
      servo.position = (c[1] << 7) | c[2];
      answer.bytes = {c[0], c[1], c[2]};
      break;
  }
  answer.answered = true;
  return answer;
}

}  // namespace

ServoAnswer ServoHear(ServoState& servo, const Bytes& c, int busSpeedIndex,
                      const ServoConditions& conditions) {
  ServoAnswer answer = OneServoHears(servo, c, busSpeedIndex, conditions);
  for (ServoState& other : servo.others) {
    const ServoAnswer beside = OneServoHears(other, c, busSpeedIndex, conditions);
    if (!beside.answered) continue;
    if (!answer.answered) {
      answer = beside;
      continue;
    }
    // The line idles high: where one answer is already over, the other goes through alone.
    for (std::size_t i = 0; i < beside.bytes.size(); ++i) {
      if (i < answer.bytes.size()) {
        answer.bytes[i] &= beside.bytes[i];
      } else {
        answer.bytes.push_back(beside.bytes[i]);
      }
    }
  }
  return answer;
}

std::chrono::microseconds ServoAnswerDelay(ServoCommand command) {
  using std::chrono::microseconds;
  switch (command) {
    case ServoCommand::IdWrite:
      return microseconds(20'000);
    case ServoCommand::RomWrite:
      return microseconds(1'000'000);  // the image goes to flash before the servo answers
    default:
      return microseconds(100);
  }
}

}  // namespace palvek::sim
