// The faults a test has asked for, and which of them hit the frame at hand.
#pragma once

#include <vector>

#include "sim/ServoModel.h"
#include "sim/SimHost.h"

namespace palvek::sim {

// Board-level faults that hit one received frame.
struct BoardFaults {
  bool silent = false;
  bool wrongChecksum = false;
  bool shortByOne = false;
  bool extraBytes = false;
  bool lateReply = false;
  bool nonAcknowledge = false;
  bool vanish = false;
  bool blindAcknowledge = false;
};

class FaultTable {
 public:
  void Set(Fault fault, int command, int times);
  void Clear();
  // Board faults for a frame carrying `command`; each rule that hits uses up one of its times.
  BoardFaults TakeBoard(int command);
  // Servo faults for one servo-port send. PartialRom only hits sends that carry a ROM read.
  ServoConditions TakeServo(bool romRead);

 private:
  struct Rule {
    Fault fault;
    int command;  // -1: any
    int times;    // -1: until cleared
  };
  template <typename Applies, typename Apply>
  void Take(Applies applies, Apply apply);

  std::vector<Rule> rules_;
};

}  // namespace palvek::sim
