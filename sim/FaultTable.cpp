/*
 * Holds the requested faults as rules and reports which of them hit. TakeBoard and TakeServo share
 * Take but split the rules by IsServoFault, so a servo send can draw on both without spending one
 * rule twice. Each take changes the table, so ask once per frame or send.
 */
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
  // A rule stored with 0 times would still hit once, since Take applies it before erasing it.
  if (fault == Fault::None || times == 0) return;
  rules_.push_back({fault, command, times < 0 ? -1 : times});
}

void FaultTable::Clear() {
  rules_.clear();
}

// Each rule that applies to the frame uses up one of its times and is handed to `apply`.
template <typename Applies, typename Apply>
void FaultTable::Take(Applies applies, Apply apply) {
  // The loop doesn't stop at the first match: two Silent rules of 2 times each are both gone after
  // two frames, not four.
  for (auto& rule : rules_) {
    if (!applies(rule)) continue;
    if (rule.times > 0) --rule.times;
    apply(rule.fault);
  }
  std::erase_if(rules_, [](const Rule& r) { return r.times == 0; });
}

BoardFaults FaultTable::TakeBoard(int command) {
  BoardFaults hit;
  Take(
      [command](const Rule& r) {
        return !IsServoFault(r.fault) && (r.command == -1 || r.command == command);
      },
      [&hit](Fault f) {
        hit.silent |= f == Fault::Silent;
        hit.wrongChecksum |= f == Fault::WrongChecksum;
        hit.shortByOne |= f == Fault::ShortByOne;
        hit.extraBytes |= f == Fault::ExtraBytes;
        hit.lateReply |= f == Fault::LateReply;
        hit.nonAcknowledge |= f == Fault::NonAcknowledge;
        hit.vanish |= f == Fault::Vanish;
        hit.blindAcknowledge |= f == Fault::BlindAcknowledge;
      });
  return hit;
}

ServoConditions FaultTable::TakeServo(bool romRead) {
  ServoConditions hit;
  Take(
      [romRead](const Rule& r) {
        // A PartialRom rule keeps its times until a ROM read comes.
        return IsServoFault(r.fault) && (r.command == -1 || r.command == kServoPortSend) &&
               (r.fault != Fault::PartialRom || romRead);
      },
      [&hit](Fault f) {
        hit.absent |= f == Fault::ServoAbsent;
        hit.otherSpeed |= f == Fault::ServoOtherSpeed;
        hit.partialRom |= f == Fault::PartialRom;
      });
  return hit;
}

}  // namespace palvek::sim
