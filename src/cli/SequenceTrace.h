// What went over the line during one operation, as the monitor and the progress indicator saw
// it. palvekctl runs the very sequences the GUI runs; this record lets it say afterwards why one
// failed (no board, no servo, stopped part-way) without a hook inside them.
#pragma once

#include <string>
#include <vector>

#include "cli/Messages.h"
#include "serial/Bytes.h"

namespace palvek::cli {

class SequenceTrace {
 public:
  void Clear();
  void Step(const std::string& label) { steps_.push_back(label); }
  void BarFilled() { barFilled_ = true; }
  // A monitor line: ">" frames sent and "<" replies are recorded, other lines ignored.
  void MonitorLine(const std::string& line);

  const std::string& LastStep() const;
  // Why a read (isWrite false) or a write that reported failure failed.
  Failure ClassifyFailure(bool isWrite) const;
  // A position command: the board took the placed command and acknowledged the send.
  bool MoveAnswered() const;
  // Why a position command was not answered: the board itself, or the servo behind it.
  Failure MoveFailure() const;

 private:
  struct Transaction {
    Bytes sent;
    Bytes reply;
    bool replied = false;  // later "<" lines are strays shown while the line settled
  };
  static bool Answered(const Transaction& t);
  static bool IsCommandAreaWrite(const Bytes& frame);
  static bool IsConfiguration(const Bytes& frame);

  std::vector<std::string> steps_;
  std::vector<Transaction> transactions_;
  bool barFilled_ = false;
};

}  // namespace palvek::cli
