#include "sim/FaultTable.h"

#include <algorithm>

namespace palvek::sim {
namespace {

constexpr int kServoPortSend = 0x0E;

bool IsServoFault(Fault f) {
  return f == Fault::ServoAbsent || f == Fault::ServoOtherSpeed || f == Fault::PartialRom;
}

}  // namespace

void FaultTable::Set(Fault fault, int command, int times) {
  if (fault == Fault::None || times == 0) return;
  rules_.push_back({fault, command, times < 0 ? -1 : times});
}

void FaultTable::Clear() {
  rules_.clear();
}

void FaultTable::Hit(Rule& rule) {
  if (rule.times > 0) --rule.times;
}

BoardFaults FaultTable::TakeBoard(int command) {
  BoardFaults hit;
  for (auto& rule : rules_) {
    if (IsServoFault(rule.fault) || (rule.command != -1 && rule.command != command)) continue;
    Hit(rule);
    switch (rule.fault) {
      case Fault::Silent:
        hit.silent = true;
        break;
      case Fault::WrongChecksum:
        hit.wrongChecksum = true;
        break;
      case Fault::ShortByOne:
        hit.shortByOne = true;
        break;
      case Fault::ExtraBytes:
        hit.extraBytes = true;
        break;
      case Fault::LateReply:
        hit.lateReply = true;
        break;
      case Fault::NonAcknowledge:
        hit.nonAcknowledge = true;
        break;
      case Fault::Vanish:
        hit.vanish = true;
        break;
      default:
        break;
    }
  }
  std::erase_if(rules_, [](const Rule& r) { return r.times == 0; });
  return hit;
}

ServoConditions FaultTable::TakeServo(bool romRead) {
  ServoConditions hit;
  for (auto& rule : rules_) {
    if (!IsServoFault(rule.fault)) continue;
    if (rule.command != -1 && rule.command != kServoPortSend) continue;
    if (rule.fault == Fault::PartialRom && !romRead) continue;
    Hit(rule);
    if (rule.fault == Fault::ServoAbsent) hit.absent = true;
    if (rule.fault == Fault::ServoOtherSpeed) hit.otherSpeed = true;
    if (rule.fault == Fault::PartialRom) hit.partialRom = true;
  }
  std::erase_if(rules_, [](const Rule& r) { return r.times == 0; });
  return hit;
}

}  // namespace palvek::sim
