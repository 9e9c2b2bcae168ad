// A read or a write on the simulator with a fault armed the moment a given line shows on the
// monitor: each way a sequence can fail, made on demand and the same for every layer's tests.
// Link with palvek_servo and palvek_sim.
#pragma once

#include <string>

#include "servo/ServoOperations.h"
#include "tests/support/ServoRig.h"

namespace palvek::test {

// One failure to make: on which operation, and the fault with the line that arms it.
struct FaultCase {
  const char* what;
  bool present;         // a servo (ID 3 at 115.2k) on the bus
  bool write;           // RunWrite(7, 2), else RunRead
  const char* faultAt;  // the monitor line after which the fault holds; "" for from the start
  sim::Fault fault;
  int command;  // the board command it hits; -1 for every one
};

struct FaultedRun : ServoRig {
  explicit FaultedRun(const FaultCase& c) : ServoRig(Servo(1250000, 3, 0, c.present)) {
    const std::string at = c.faultAt;
    const auto arm = [this, c] { link.sim.SetFault(c.fault, c.command); };
    if (c.fault == sim::Fault::None) return;
    if (at.empty()) {
      arm();
    } else {
      monitor.onLine = [at, arm](const std::string& line) {
        if (line == at) arm();
      };
    }
  }
  OperationResult Run(const FaultCase& c) { return c.write ? ops.RunWrite(7, 2) : ops.RunRead(); }
};

}  // namespace palvek::test
