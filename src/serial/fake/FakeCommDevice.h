// An in-memory serial port for deterministic tests. A FakeLine is the far end and the script:
// the test queues input, sees output, refuses settings, injects line errors and breaks, holds
// output as flow control would, and reads the log of calls. FakePorts hands out devices by
// path, one opener at a time per path, like an exclusive open.
//
// Threads: every member of FakeLine may be called from any thread; one mutex (lock_) guards all
// of its state, and changed_ wakes the device's waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "serial/Bytes.h"
#include "serial/CommDevice.h"
#include "serial/CommX.h"

namespace palvek {

class FakeLine {
 public:
  using Clock = std::chrono::steady_clock;

  struct Call {
    std::string name;         // "SetupComm", "Purge", "SetCommState", "Escape", ...
    std::uint32_t value = 0;  // the flags, the escape function, the first queue size, ...
    Clock::time_point when;
  };

  // --- Script ---
  // SetCommState fails while `refuse` says so for the record offered.
  void RefuseState(std::function<bool(const CommLineSettings&)> refuse);
  // The driver runs at `made` when `asked` is asked for, and SetCommState fails, as a backend's
  // does when the rate it reads back is too far off for the far end.
  void ReplaceRate(std::uint32_t asked, std::uint32_t made);
  void RefuseSetupComm(bool refuse);
  // The record the driver holds before the component changes it.
  void SetDriverState(const CommLineSettings& settings);
  void RefuseTimeouts(bool refuse);
  // While held, writes stay pending without moving a byte, as under flow control.
  void HoldWrites(bool hold);
  // Makes the device's operations fail, as a vanished device would.
  void Vanish();

  // --- The far end ---
  // Bytes arrive in the input queue, with the line error flags (kCe*) they caused, in one
  // line event: EV_RXCHAR for bytes, EV_ERR for errors, EV_BREAK for kCeBreak.
  void Send(const Bytes& bytes, std::uint32_t ceFlags = 0);
  // Error flags present in the driver without any line event (only ClearCommError sees them).
  void SetPendingErrors(std::uint32_t ceFlags);
  Bytes Written() const;                           // every byte written so far
  std::vector<std::int32_t> WriteLengths() const;  // each write started or taken at once
  std::vector<Call> Calls() const;
  std::vector<Call> CallsNamed(const std::string& name) const;
  CommLineSettings State() const;
  CommTimeouts Timeouts() const;
  bool Rts() const;
  bool Dtr() const;
  bool DeviceOpen() const;
  std::int32_t InputCount() const;

  // Waits until `ready` holds (checked under the line's lock after every change), at most
  // `timeout`; returns whether it held.
  bool WaitUntil(const std::function<bool(const FakeLine&)>& ready,
                 std::chrono::milliseconds timeout) const;
  // For WaitUntil predicates: unlocked views of the state (already under the lock).
  std::size_t WriteCountLocked() const { return writeLengths_.size(); }
  bool WritePendingLocked() const { return writePending_; }

 private:
  friend class FakeCommDevice;
  friend class FakePorts;
  void Record(const std::string& name, std::uint32_t value);  // lock_ held

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  // All guarded by lock_.
  std::function<bool(const CommLineSettings&)> refuseState_;
  std::map<std::uint32_t, std::uint32_t> replacedRates_;  // asked -> made
  bool refuseSetupComm_ = false;
  bool refuseTimeouts_ = false;
  bool holdWrites_ = false;
  bool vanished_ = false;
  bool deviceOpen_ = false;
  CommLineSettings state_{28, 9600, 0x1013, 0, 0, 0, 8, 0, 0, 17, 19, 0, 0, 0, 0};
  CommTimeouts timeouts_;
  std::uint32_t mask_ = 0;
  std::uint32_t events_ = 0;  // events that occurred and are waiting for WaitCommEvent
  bool wake_ = false;
  bool readWake_ = false;  // ends the device's PollRead early
  std::uint32_t errors_ = 0;
  Bytes input_;
  Bytes written_;
  std::vector<std::int32_t> writeLengths_;
  std::vector<Call> calls_;
  bool rts_ = false;
  bool dtr_ = false;
  std::uint64_t rxAborts_ = 0;
  std::uint64_t txAborts_ = 0;
  bool writePending_ = false;
};

// Hands out fake devices by path; each path's line is created on first use.
class FakePorts {
 public:
  std::shared_ptr<FakeLine> Line(const std::string& path);
  // Only the paths that Line() has named exist; another path is Absent, a path whose device is
  // open is Busy.
  DeviceOpener Opener();

 private:
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<FakeLine>> lines_;  // guarded by lock_
};

}  // namespace palvek
