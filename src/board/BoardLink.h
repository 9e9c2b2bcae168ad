// The link to the controller board: one command-and-reply transaction at a time, each reported
// to an observer as a record (board/Exchange.h), and the board's three memory commands and its
// start-up built on it.
//
// Threads: everything here runs on the UI thread, which owns all the state below; no lock is
// needed. busy_ exists because handlers can run inside the wait of a transaction (the message
// pump) and might try to start another one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/Exchange.h"
#include "board/MonitorLines.h"
#include "board/MonitorSink.h"
#include "serial/Bytes.h"
#include "serial/CommX.h"
#include "serial/UiThread.h"

namespace palvek {

namespace board {
// Board memory the program uses.
inline constexpr int kConfigAddress = 0x0000;  // start-up configuration block, 12 bytes
inline constexpr int kBusSpeedAddress = 0x0001;
inline constexpr int kCommandArea = 0x0300;  // the servo command to send
inline constexpr int kReplyArea = 0x0400;    // the servo's answer as the board stores it

// Line rates the start-up tries, in order; the last is also the rate of normal work.
inline constexpr int kProbeRates[] = {115200, 625000, 1250000};
inline constexpr int kWorkRate = 1250000;

// The byte that tells the board's three commands apart in a frame sent to it.
inline constexpr std::uint8_t kMemWriteCommand = 0x02;
inline constexpr std::uint8_t kMemReadCommand = 0x20;
inline constexpr std::uint8_t kServoSendCommand = 0x0E;

// Byte 2 of a servo-port send's reply when the servo answered. Of every other reply only the
// length, the checksum and a memory read's data bytes are defined: the rest is the board's own
// business and is never looked at.
inline constexpr std::uint8_t kAcknowledge = 0x06;
inline constexpr std::size_t kAcknowledgePlace = 2;

// A board at the probed rate answers a probe within a few milliseconds, a USB adapter holding
// its data for 16 ms included; the first round of probes waits this long (ms) at each rate.
inline constexpr int kQuickProbeTimeout = 100;

// The board answers a servo-port send only once the servo has answered or the board has stopped
// waiting for it: any send may take this long (ms) to be answered, whatever it carries.
inline constexpr int kServoReplyTimeout = 2100;

// The order InitBoard probes in: the rate the board last answered at (0: none known), then the
// rest of kProbeRates in their own order.
std::vector<int> ProbeOrder(int knownRate);
}  // namespace board

class BoardLink {
 public:
  // Every exchange goes to observer.
  BoardLink(TCommX& comm, UiThread& ui, LinkObserver& observer);
  // Every exchange is shown on monitor as its frame lines, and goes nowhere else.
  BoardLink(TCommX& comm, UiThread& ui, MonitorSink& monitor);
  BoardLink(const BoardLink&) = delete;
  BoardLink& operator=(const BoardLink&) = delete;

  // Sends frame and reads one reply of `expected` bytes (0: none). On return frame holds the
  // whole, good reply, a send's missing acknowledge included (or the frame sent, when none was
  // expected), or is empty on failure; expected holds the number of bytes received, or -1 when
  // the port could not read. A call made while another transaction waits (from a handler run
  // by the message pump) fails at once without touching the line or telling the observer.
  bool Transact(Bytes& frame, int& expected);

  // data: the bytes to store at address; on return the board's 4-byte reply, or empty. Any
  // whole reply with a good checksum counts as stored: the reply says nothing more. Where what
  // was stored decides what follows, the caller reads it back.
  bool MemWrite(Bytes& data, int address);
  // reply: the whole reply frame (data from byte 2 on), or empty on failure. count 1..252.
  bool MemRead(Bytes& reply, int address, int count);
  // Has the board send `count` bytes of its command area out of the servo port. The send is
  // given at least the servo reply timeout to be answered; the operation's own timeout is put
  // back.
  bool SendToServo(int count);
  // Finds the board's line rate, writes its start-up configuration and leaves the line at the
  // rate of normal work. The rate the board last answered at is probed first (FindBoard).
  // ECommError from a refused rate passes to the caller.
  bool InitBoard();
  // The rate of `order` the board answers a probe at, or 0 when it answers at none: each rate
  // first with a quick timeout and, only when none answers, again with the full one. The line is
  // left at the rate that answered, or at the last one tried.
  int FindBoard(const std::vector<int>& order);

  // Whether every frame sent on this port opening has had its answer, so that what comes back
  // next can only answer the next frame. Not so on a fresh opening (a run that ended while the
  // board still worked on its frame leaves the answer on the line) nor after a transaction gave
  // up on its reply.
  bool InStep() const;
  // Brings the link in step, when it is not, by the start-up's probe at the present line rate
  // (FindBoard). False when the board did not answer it.
  bool ComeInStep();

  // The bus speed byte the board held when the last InitBoard found it, before the start-up
  // configuration set it to 0x00: what an operation stopped part-way puts back. Nothing when
  // that InitBoard did not give the board its configuration.
  std::optional<std::uint8_t> BusSpeedBeforeStartUp() const { return busSpeedBefore_; }

  // The line rate at which the board last answered on the port as it is open now; 0 when it
  // has not answered since the port was opened.
  int KnownRate() const;
  // Sets it from outside (what an earlier run learned): a rate the board no longer answers at
  // costs one quick probe. Anything but one of kProbeRates is ignored.
  void ExpectRate(int rate);

  // The longest the board may take to answer a servo-port send (ms): kServoReplyTimeout unless
  // set otherwise, for a model of a board that is known to answer sooner (the fuzzer's).
  void SetServoReplyTimeout(int ms) { servoReplyTimeout_ = ms; }

  // A transaction is on the link right now.
  bool Busy() const { return busy_; }
  // The port's device failed while open (an adapter unplugged, a board switched off): a read
  // could not be made at all. Stays so until the port is opened again.
  bool LineLost() const {
    return lostOpening_ != PortOpening::None && lostOpening_ == comm_.Opening();
  }

  TCommX& Comm() { return comm_; }

 private:
  TCommX& comm_;
  UiThread& ui_;
  std::optional<MonitorLines> ownLines_;  // the observer when built over a monitor sink
  LinkObserver& observer_;
  bool busy_ = false;
  // A reply that did not come whole: the rest of it, or all of it late, may still be on its way.
  struct ShortReply {
    int rate;
    int length;
  };
  std::optional<ShortReply> unsettled_;
  PortOpening inStepOpening_ = PortOpening::None;  // the opening the link is in step on
  int servoReplyTimeout_ = board::kServoReplyTimeout;
  // The rate of the last good reply, and the port opening it belongs to.
  PortOpening knownOpening_ = PortOpening::None;
  int knownRate_ = 0;
  PortOpening lostOpening_ = PortOpening::None;  // the opening whose device failed
  std::optional<std::uint8_t> probed_;           // the bus speed byte the last probe read
  std::optional<std::uint8_t> busSpeedBefore_;   // of the last InitBoard that configured

  // The whole transaction, reported to the observer; nothing when the link is busy or expected
  // is out of range, and the frame never went out.
  std::optional<Exchange> Run(const Bytes& frame, int expected);
  int ReadReply(Bytes& reply, int expected);
  void Settle(int expected);
  bool Drain(int quietMs);
  void Remember(int rate);
  enum class ProbeAnswer { None, Alone, BehindOthers };
  ProbeAnswer ProbeHere();
  int ProbeRound(const std::vector<int>& order);
};

}  // namespace palvek
