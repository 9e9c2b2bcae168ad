/*
 * Provides StartDemoBoard for systems without a pseudo-terminal: it throws and never returns a
 * board.
 */
#include <stdexcept>

#include "ui/DemoBoard.h"

namespace palvek {

std::unique_ptr<DemoBoard> StartDemoBoard() {
  throw std::runtime_error("demo mode needs a pseudo-terminal, which this system does not have");
}

}  // namespace palvek
