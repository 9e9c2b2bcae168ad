// Whether palvekctl assign may write the servo a read has just found. The ID write reaches every
// servo on the bus at that speed, so a servo the run has already done must never be in reach of
// a write: neither the servo found (one put back) nor one still beside it (one left on the bus).
// A read cannot count the servos that answer together; what the run did before, and whether
// the bus has been quiet since, decide instead.
//
// Pure: no line, no clock. The loop asks the servo it is told to address and comes back with
// the answer.
#pragma once

#include <optional>
#include <vector>

namespace palvek::cli {

// How a servo answered: its ID and the bus speed (index) it answered at.
struct BusServo {
  int id = -1;
  int speed = -1;
  bool operator==(const BusServo&) const = default;
};

// What the run has done so far.
struct AssignHistory {
  std::vector<BusServo> done;  // each servo given its ID or found already set, as it was left
  // One of them that may still be on the bus: the last that answered, with no read since that
  // found the bus quiet and no address that it left unanswered.
  std::optional<BusServo> maybeThere;
};

enum class AssignStep {
  Write,         // go on: give the servo its ID (or leave it, when it already has it)
  AlreadyDone,   // the servo found answers as one this run did: ask for it to be disconnected
  AddressFirst,  // first address `servo` (a ROM read at its ID and speed) and decide again
  StillThere,    // `servo` answered its address: ask for it to be disconnected
};

struct AssignDecision {
  AssignStep step = AssignStep::Write;
  BusServo servo;  // the servo the step names; for Write, the one found
  bool operator==(const AssignDecision&) const = default;
};

// found: what the read found. addressed: nothing until the loop has addressed the servo an
// AddressFirst named, then whether it answered.
AssignDecision DecideAssign(const AssignHistory& history, const BusServo& found,
                            std::optional<bool> addressed);

}  // namespace palvek::cli
