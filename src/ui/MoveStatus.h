// What the main window's status bar says after a position move, the one quiet report a move
// makes: no box, and the window stays enabled. GUI thread only (the texts follow the windows'
// language).
#pragma once

#include <string>

#include "servo/ServoOperations.h"

namespace palvek {

// A line for the status bar, and what it stands for in full, for its tool tip ("" when the
// line says it all).
struct MoveStatus {
  std::string line;
  std::string whole;
};

// The move as MovePosition returned it: "ID 5 → 9000" when the servo took the position, "ID 0:
// no servo answered" when the board sent it and no servo answered, else that the board did not
// answer, with the core's whole reason and advice as the tool tip. lineLost: the port's device
// failed during it.
MoveStatus MoveStatusText(const OperationResult& move, bool lineLost);

// A move to servo id that the serial component's error (its own words) cut short.
MoveStatus MoveErrorText(int id, const std::string& error, bool lineLost);

}  // namespace palvek
