// Whether a servo with a given ID answers at a given bus speed, asked by its address: a read
// of its ID cannot tell, as every servo at that speed answers it and the answers collide. A ROM
// read reaches only the servo with that ID and changes nothing in it.
//
// Threads: UI thread only, between operations (never inside a transaction's wait).
#pragma once

#include <optional>

#include "servo/ServoOperations.h"

namespace palvek {

// True when the servo answered, false when the board sent the ROM read and no servo answered:
// the board did not acknowledge the send, or the reply area kept its fill. Nothing when the
// board did not take a command or a fill did not take (or the line failed: see
// Board().LineLost()). The board's bus speed is left at speedIndex; the receive timeout is put
// back as it was.
std::optional<bool> ServoAnswersAt(ServoOperations& ops, int id, int speedIndex);

}  // namespace palvek
