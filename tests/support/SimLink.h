// A serial component opened on the simulator's pseudo-terminal with the board link's line
// settings, on a UI thread that can run handlers inside its message pump. The simulator runs in
// the conformance mode when the tests run under that label (Conformance.h). Link with
// palvek_serial and palvek_sim.
#pragma once

#include <vector>

#include "board/BoardLine.h"
#include "serial/CommX.h"
#include "sim/SimHost.h"
#include "tests/support/Conformance.h"
#include "tests/support/HookedUiThread.h"

namespace palvek::test {

struct SimLink {
  explicit SimLink(sim::SimOptions options = {}, int receiveTimeoutMs = 500)
      : sim(AsThisRunWants(std::move(options))), comm(ui) {
    comm.SetDevicePath(sim.SlavePath());
    ConfigureBoardLine(comm);
    comm.SetTimeOutReceive(receiveTimeoutMs);
    comm.Open();
  }

  // Frames the board received, in order, with the line rate each was seen at.
  std::vector<sim::LogEntry> HostFrames() const {
    std::vector<sim::LogEntry> out;
    for (const sim::LogEntry& e : sim.Log())
      if (e.fromHost) out.push_back(e);
    return out;
  }

  sim::SimHost sim;
  HookedUiThread ui;
  TCommX comm;
};

}  // namespace palvek::test
