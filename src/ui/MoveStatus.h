// What the main window's status bar says after a position move, the one quiet report a move
// makes: no box, and the window stays enabled. GUI thread only (the texts follow the windows'
// language).
#pragma once

#include <string>

#include "servo/ServoOperations.h"

namespace palvek {

// The move as MovePosition returned it: "ID 5 → 9000" when the servo took the position, "ID 0:
// no servo answered" when the board sent it and no servo answered, else the board's failure as
// the core words it. lineLost: the port's device failed during it.
std::string MoveStatusText(const OperationResult& move, bool lineLost);

// A move to servo id that the serial component's error (its own words) cut short.
std::string MoveErrorText(int id, const std::string& error, bool lineLost);

}  // namespace palvek
