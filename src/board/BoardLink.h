// The link to the controller board: one command-and-reply transaction at a time, logged to the
// traffic monitor, and the board's three memory commands and its start-up built on it.
//
// Threads: everything here runs on the UI thread. The one piece of state, busy_, is owned by
// that thread and needs no lock; it exists because handlers can run inside the wait of a
// transaction (the message pump) and might try to start another one.
#pragma once

#include <cstdint>
#include <string>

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

inline constexpr std::uint8_t kAcknowledge = 0x06;
}  // namespace board

class BoardLink {
 public:
  BoardLink(TCommX& comm, UiThread& ui, MonitorSink& monitor);
  BoardLink(const BoardLink&) = delete;
  BoardLink& operator=(const BoardLink&) = delete;

  static void BuildFrame(Bytes& payload);
  static bool CheckFrame(const Bytes& frame);
  static std::string HexText(const Bytes& bytes);

  // Sends frame and reads one reply of `expected` bytes (0: none). On return frame holds the
  // verified reply (or the frame sent, when none was expected), or is empty on failure;
  // expected holds the number of bytes received, or -1 when the port could not read.
  // A call made while another transaction waits (from a handler run by the message pump)
  // fails at once without touching the line.
  bool Transact(Bytes& frame, int& expected);

  // data: the bytes to store at address; on return the board's 4-byte reply, or empty.
  bool MemWrite(Bytes& data, int address);
  // reply: the whole reply frame (data from byte 2 on), or empty on failure. count 1..252.
  bool MemRead(Bytes& reply, int address, int count);
  // Has the board send `count` bytes of its command area out of the servo port.
  bool SendToServo(int count);
  // Finds the board's line rate, writes its start-up configuration and leaves the line at the
  // rate of normal work. ECommError from a refused rate passes to the caller.
  bool InitBoard();

  // A transaction is on the link right now.
  bool Busy() const { return busy_; }

  TCommX& Comm() { return comm_; }
  MonitorSink& Monitor() { return monitor_; }

 private:
  TCommX& comm_;
  UiThread& ui_;
  MonitorSink& monitor_;
  bool busy_ = false;  // UI thread only
  // A reply came short: the rest, or the whole reply late, may still be on its way. UI thread only.
  bool unsettled_ = false;

  void Settle();
};

}  // namespace palvek
