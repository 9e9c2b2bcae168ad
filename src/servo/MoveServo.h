// A position sent to a servo whose bus speed may not be the board's: the board's bus speed is
// set to each speed in turn until the servo takes the position, in the order a read searches.
// One operation for every front end, so that where it looks and what it leaves on the board are
// decided once.
//
// Threads: the UI thread only, like the operations it runs.
#pragma once

#include <functional>
#include <optional>

#include "servo/ServoOperations.h"

namespace palvek {

// What became of a move.
struct MoveResult {
  int id = -1;                           // the servo the position was for
  std::optional<OperationResult> moved;  // the last position sent; nothing when none went out
  // The bus speed the servo took the position at: the one the search found, else the board's
  // own, read back; -1 when it failed or the board does not tell.
  int speedIndex = -1;
  bool everySpeed = false;  // the search tried every bus speed and no servo answered
  bool lineLost = false;    // the port's device failed during the move
  bool stopped = false;     // a stop request ended the search: no servo took the position

  bool ok() const { return moved && moved->ok(); }
};

// Sends position to servo id. With searchSpeeds, the board's bus speed is set first, to the
// known speed (ops.KnownSpeed()) and then to each other in turn until the servo answers, which
// then becomes the known speed; a search that finds no servo puts back the bus speed the board
// had, so that the servo that worked before still does. Without, it goes out at the board's
// present bus speed. Nothing goes out when the board does not answer the probe that brings the
// link in step (BoardLink::ComeInStep). The caller decides whether the port is open.
// stopRequested, when given, is asked before each speed of the search: true ends it there,
// the board's bus speed put back as a search that found nothing puts it back.
MoveResult MoveServo(ServoOperations& ops, int id, int position, bool searchSpeeds,
                     const std::function<bool()>& stopRequested = {});

}  // namespace palvek
