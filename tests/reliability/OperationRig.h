// A servo behind the simulated board, the servo operations over it, and a way to make one
// chosen transaction of an operation go wrong: the rig watches the link, arms the fault as the
// transaction's frame is about to leave, so that it hits exactly that frame, and keeps the
// link's record of the transaction it hit.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "board/BoardLink.h"
#include "board/Exchange.h"
#include "sim/SimHost.h"
#include "tests/support/BoardFrames.h"
#include "tests/support/ServoRig.h"

namespace palvek::test {

struct OperationRig : ServoRig {
  static constexpr int kServoId = 5;
  static constexpr int kServoSpeed = 0;

  OperationRig() : OperationRig(Options()) {}
  explicit OperationRig(sim::SimOptions options) : ServoRig(std::move(options)) {
    watch.onSending = [this](const Bytes& frame) { OnSending(frame); };
    watch.onExchanged = [this](const Exchange& exchange) {
      if (!awaitingRecord_) return;
      awaitingRecord_ = false;
      armed = exchange;
    };
  }

  // A board that answers at its power-up rate and a servo at 115.2k: every transaction of a read
  // runs once, and a failed one ends the operation.
  static sim::SimOptions Options(std::string linkPath = {}) {
    sim::SimOptions o = Servo(115200, kServoId, kServoSpeed);
    o.linkPath = std::move(linkPath);
    return o;
  }

  // Runs `action` as the frame of the n-th transaction from now (counted from 1) is about to go
  // out, and keeps that transaction's record in `armed`.
  void AtTransaction(int n, std::function<void()> action) {
    sent_ = 0;
    place_ = 0;
    wroteSinceArming_ = false;
    target_ = n;
    action_ = std::move(action);
    awaitingRecord_ = false;
    armed.reset();
  }
  void ArmFault(int n, sim::Fault fault) {
    AtTransaction(n, [this, fault] { link.sim.SetFault(fault, -1, 1); });
  }

  // Transactions since the last AtTransaction / ArmFault, repeated probes included.
  int SentSinceArming() const { return sent_; }

  template <typename F>
  static double Seconds(F&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // The link's record of the transaction the action ran for; none until it has ended.
  std::optional<Exchange> armed;

 private:
  void OnSending(const Bytes& frame) {
    ++sent_;
    awaitingRecord_ = false;  // a transaction that threw leaves no record
    // The operation's first place is the probe the board answered. On a loaded machine the
    // board can miss the quick probe round's short timeout, and the probes that follow take the
    // first place again rather than push every later transaction one place on.
    const BoardRequest request = BoardFrames::Decode(frame);
    if (request.IsMemWrite()) wroteSinceArming_ = true;
    if (request.IsMemRead() && !wroteSinceArming_ && place_ >= 1) return;
    if (++place_ == target_ && action_) {
      auto action = std::move(action_);
      action_ = nullptr;
      awaitingRecord_ = true;
      action();
    }
  }

  int sent_ = 0;   // every frame sent since arming
  int place_ = 0;  // the place in the operation's order, repeated probes counted once
  bool wroteSinceArming_ = false;
  int target_ = -1;
  std::function<void()> action_;
  bool awaitingRecord_ = false;  // the action ran; its transaction's record is next
};

}  // namespace palvek::test
