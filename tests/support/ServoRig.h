// The servo operations on the simulator as a front end runs them: recorders for the monitor, the
// indicator and the host, on one journal, and a watch on the link that sees each frame as it
// goes out and each transaction's record. Link with palvek_servo and palvek_sim.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "board/Exchange.h"
#include "servo/ServoOperations.h"
#include "sim/SimHost.h"
#include "tests/support/BoardFrames.h"
#include "tests/support/Recorders.h"
#include "tests/support/SimLink.h"

namespace palvek::test {

// The link's events as the operations' own monitor gets them, for a test that acts at an exact
// point of a sequence. A hook runs on the UI thread inside the link's call, so it must not start a
// transaction of its own.
class LinkWatch final : public LinkObserver {
 public:
  void Sending(const Bytes& frame) override {
    if (onSending) onSending(frame);
  }
  void Exchanged(const Exchange& exchange) override {
    if (onExchanged) onExchanged(exchange);
  }
  void Stray(const Bytes& /*bytes*/) override {}

  std::function<void(const Bytes& frame)> onSending;  // before the frame leaves
  std::function<void(const Exchange& exchange)> onExchanged;
};

struct ServoRig {
  explicit ServoRig(sim::SimOptions options = {}) : link(std::move(options)) {
    link.ui.pauses.clear();  // opening the port may pause; only the operations' pauses count
  }

  // A board that answers at boardRate and a servo with this ID at this bus speed on its bus.
  static sim::SimOptions Servo(int boardRate, int id, int speedIndex, bool present = true) {
    sim::SimOptions o;
    o.boardRate = boardRate;
    o.servoId = id;
    o.servoSpeedIndex = speedIndex;
    o.servoPresent = present;
    return o;
  }

  // Index of the first journal entry equal to entry, or -1.
  int At(const std::string& entry) const {
    const auto it = std::find(journal.begin(), journal.end(), entry);
    return it == journal.end() ? -1 : static_cast<int>(it - journal.begin());
  }

  // The frames the board has received so far, decoded.
  BoardFrames Frames() const { return BoardFrames(link.sim.Log()); }

  SimLink link;
  Journal journal;
  RecordingMonitor monitor{&journal};
  RecordingProgress progress{&journal};
  ScriptedHost host{&journal};
  LinkWatch watch;
  ServoOperations ops{link.comm, link.ui, monitor, progress, host, &watch};
};

}  // namespace palvek::test
