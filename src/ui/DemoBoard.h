// The simulated board and servo of demo mode, served inside the program. The simulator needs a
// pseudo-terminal: where the system has none, starting it fails with a message and the program
// carries on with the real ports.
#pragma once

#include <memory>
#include <string>

#include "ports/SerialPorts.h"

namespace palvek {

class DemoBoard {
 public:
  virtual ~DemoBoard() = default;
  // The simulator's port: its path, and as description the name the port list shows for it.
  virtual SerialPort Port() const = 0;
  // Shown in place of the closed-port message once its port is open at start: the board is
  // ready, and the simulated servo's ID and speed.
  virtual std::string ReadyMessage() const = 0;
};

// Throws std::exception with the reason when the simulator cannot start.
std::unique_ptr<DemoBoard> StartDemoBoard();

}  // namespace palvek
