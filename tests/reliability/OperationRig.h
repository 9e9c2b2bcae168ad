// A servo behind the simulated board, the servo operations over it, and a way to make one
// chosen transaction of an operation go wrong: the fault is armed the moment the transaction's
// sent line reaches the monitor, which is before its frame leaves, so it hits exactly that frame.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "servo/ServoOperations.h"
#include "sim/SimHost.h"
#include "tests/support/Recorders.h"
#include "tests/support/SimLink.h"

namespace palvek::test {

struct OperationRig {
  static constexpr int kServoId = 5;
  static constexpr int kServoSpeed = 0;

  OperationRig() : OperationRig(Options()) {}
  explicit OperationRig(sim::SimOptions options) : link(options) {
    monitor.onLine = [this](const std::string& line) { OnLine(line); };
  }

  // A board that answers at its power-up rate and a servo at 115.2k: every transaction of a read
  // runs once, and a failed one ends the operation.
  static sim::SimOptions Options(std::string linkPath = {}) {
    sim::SimOptions o;
    o.boardRate = 115200;
    o.servoId = kServoId;
    o.servoSpeedIndex = kServoSpeed;
    o.linkPath = std::move(linkPath);
    return o;
  }

  // Runs `action` when the sent line of the n-th transaction from now (counted from 1) appears.
  void AtTransaction(int n, std::function<void(const std::string& sentLine)> action) {
    sent_ = 0;
    place_ = 0;
    wroteSinceArming_ = false;
    target_ = n;
    action_ = std::move(action);
  }
  void ArmFault(int n, sim::Fault fault) {
    AtTransaction(n, [this, fault](const std::string& line) {
      armedLine = line;
      link.sim.SetFault(fault, -1, 1);
    });
  }

  // Transactions since the last AtTransaction / ArmFault, repeated probes included.
  int SentSinceArming() const { return sent_; }

  // Board command (0x02, 0x20, 0x0E) of a monitor sent line, -1 if none.
  static int CommandOfSentLine(const std::string& line) {
    // "> SS CC CC ...": size, then the command bytes.
    if (line.size() < 9 || line[0] != '>') return -1;
    const int first = std::stoi(line.substr(5, 2), nullptr, 16);
    if (first == 0x0E) return 0x0E;
    return std::stoi(line.substr(8, 2), nullptr, 16);
  }

  template <typename F>
  static double Seconds(F&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  SimLink link;
  Journal journal;
  RecordingMonitor monitor{&journal};
  RecordingProgress progress{&journal};
  ScriptedHost host{&journal};
  ServoOperations ops{link.comm, link.ui, monitor, progress, host};
  std::string armedLine;  // the sent line of the transaction the fault was armed for

 private:
  void OnLine(const std::string& line) {
    if (line.empty() || line[0] != '>') return;
    ++sent_;
    // The operation's first place is the probe the board answered. On a loaded machine the
    // board can miss the quick probe round's short timeout, and the probes that follow take the
    // first place again rather than push every later transaction one place on.
    const int command = CommandOfSentLine(line);
    if (command == board::kMemWriteCommand) wroteSinceArming_ = true;
    if (command == board::kMemReadCommand && !wroteSinceArming_ && place_ >= 1) return;
    if (++place_ == target_ && action_) {
      auto action = std::move(action_);
      action_ = nullptr;
      action(line);
    }
  }

  int sent_ = 0;   // every sent line since arming
  int place_ = 0;  // the place in the operation's order, repeated probes counted once
  bool wroteSinceArming_ = false;
  int target_ = -1;
  std::function<void(const std::string&)> action_;
};

}  // namespace palvek::test
