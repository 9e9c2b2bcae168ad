// The operating-system side of one serial port, as the port component relies on it. Each
// backend (linux/, windows/, fake/) implements it; nothing above this header sees an OS call.
//
// Threads: the component calls the read operations only from the UI thread, the write
// operations only from its transmit worker (WriteNow: from the UI thread, while the worker has
// no write of its own) and WaitCommEvent only from its line-event worker.
// Every other operation may be called from any of those threads at any moment, concurrently
// with a pending read, write or line-event wait; implementations guard their own state.
#pragma once

#include <cstdint>
#include <functional>

namespace palvek {

// The line-settings record. Field names and the flag word's bit layout are the ones the
// component sets and the tests compare; backends translate them to their driver.
struct CommLineSettings {
  std::uint32_t DCBlength = 28;
  std::uint32_t BaudRate = 0;
  std::uint32_t Flags = 0;  // see namespace commflag
  std::uint16_t wReserved = 0;
  std::uint16_t XonLim = 0;
  std::uint16_t XoffLim = 0;
  std::uint8_t ByteSize = 8;
  std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even
  std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  std::uint16_t wReserved1 = 0;

  bool operator==(const CommLineSettings&) const = default;
};

namespace commflag {
inline constexpr std::uint32_t kBinary = 0x0001;
inline constexpr std::uint32_t kParity = 0x0002;
inline constexpr std::uint32_t kOutxCtsFlow = 0x0004;
inline constexpr std::uint32_t kOutxDsrFlow = 0x0008;
inline constexpr int kDtrControlShift = 4;  // 2 bits: 0 disable, 1 enable, 2 handshake
inline constexpr std::uint32_t kDsrSensitivity = 0x0040;
inline constexpr std::uint32_t kTxContinueOnXoff = 0x0080;
inline constexpr std::uint32_t kOutX = 0x0100;
inline constexpr std::uint32_t kInX = 0x0200;
inline constexpr std::uint32_t kErrorChar = 0x0400;
inline constexpr std::uint32_t kNull = 0x0800;
inline constexpr int kRtsControlShift = 12;  // 2 bits: 0 disable, 1 enable, 2 handshake, 3 toggle
inline constexpr std::uint32_t kAbortOnError = 0x4000;

inline constexpr std::uint32_t DtrControl(std::uint32_t flags) {
  return (flags >> kDtrControlShift) & 3u;
}
inline constexpr std::uint32_t RtsControl(std::uint32_t flags) {
  return (flags >> kRtsControlShift) & 3u;
}
}  // namespace commflag

// Timeouts in milliseconds. The component always sets ReadIntervalTimeout to 0xFFFFFFFF and
// both multipliers to 0; the backends must give those values the meaning below.
struct CommTimeouts {
  std::uint32_t ReadIntervalTimeout = 0;
  std::uint32_t ReadTotalTimeoutMultiplier = 0;
  std::uint32_t ReadTotalTimeoutConstant = 0;
  std::uint32_t WriteTotalTimeoutMultiplier = 0;
  std::uint32_t WriteTotalTimeoutConstant = 0;

  bool operator==(const CommTimeouts&) const = default;
};

// Purge flags; combine with |.
inline constexpr std::uint32_t kPurgeTxAbort = 0x0001;
inline constexpr std::uint32_t kPurgeRxAbort = 0x0002;
inline constexpr std::uint32_t kPurgeTxClear = 0x0004;
inline constexpr std::uint32_t kPurgeRxClear = 0x0008;

// Line events for SetCommMask / WaitCommEvent.
inline constexpr std::uint32_t kEvRxChar = 0x0001;
inline constexpr std::uint32_t kEvBreak = 0x0040;
inline constexpr std::uint32_t kEvErr = 0x0080;

// Line error flags of ClearCommError.
inline constexpr std::uint32_t kCeRxOver = 0x01;
inline constexpr std::uint32_t kCeOverrun = 0x02;
inline constexpr std::uint32_t kCeRxParity = 0x04;
inline constexpr std::uint32_t kCeFrame = 0x08;
inline constexpr std::uint32_t kCeBreak = 0x10;

enum class CommEscape { SetRts, ClrRts, SetDtr, ClrDtr };

enum class IoStatus {
  Done,     // finished successfully; the count says how many bytes moved
  Pending,  // still going on; poll or wait again
  Failed,   // ended as failed (purged, device gone, driver error); the count is what moved
};

class CommDevice {
 public:
  virtual ~CommDevice() = default;

  // Driver input and output queue sizes. false when the driver refuses them.
  virtual bool SetupComm(std::uint32_t inQueue, std::uint32_t outQueue) = 0;

  // Empties the queue of the direction(s) named and, with an abort flag, ends a pending read or
  // write of that direction, which then completes as Failed. A purge of output is atomic
  // against the pending write's progress: once Purge returns, the write it ended moves no
  // further byte, even into the room its own clear made.
  virtual bool Purge(std::uint32_t flags) = 0;

  // Reads back / applies the whole line-settings record. SetCommState returns false when the
  // driver rejects any value (including a line speed it cannot make).
  virtual bool GetCommState(CommLineSettings& settings) = 0;
  virtual bool SetCommState(const CommLineSettings& settings) = 0;

  virtual bool GetCommTimeouts(CommTimeouts& timeouts) = 0;
  virtual bool SetCommTimeouts(const CommTimeouts& timeouts) = 0;

  // Selects the events WaitCommEvent completes on; a mask of 0 also ends a pending wait.
  virtual bool SetCommMask(std::uint32_t mask) = 0;

  // Line-event worker only. Blocks until a selected event occurs (true, mask filled), or until
  // WakeEventWait, SetCommMask(0) or the loss of the device ends the wait (false). A wait that
  // cannot be started also blocks until woken.
  virtual bool WaitCommEvent(std::uint32_t& mask) = 0;
  // Any thread: ends a current WaitCommEvent, or the next one if none is waiting.
  virtual void WakeEventWait() = 0;

  // Returns and clears the line error flags; inQueue gets the bytes waiting to be read.
  virtual bool ClearCommError(std::uint32_t& errors, std::int32_t& inQueue) = 0;

  // Sets or clears RTS or DTR at once.
  virtual bool EscapeCommFunction(CommEscape function) = 0;

  // UI thread only, one read at a time. With the component's timeouts a read completes at once
  // with the waiting bytes when any are waiting; otherwise when count bytes have arrived or
  // ReadTotalTimeoutConstant ms have passed (possibly with none); at once with a constant of 0.
  // StartRead returns Done (with done set) or Pending; PollRead waits at most waitMs (with a
  // negative waitMs, as long as the read goes on) for the pending read to end, returning early
  // when the read waker is called, and returns Pending if the read has not ended. The buffer
  // stays in use while Pending. A read that ends by its timeout is Done, not Failed.
  virtual IoStatus StartRead(void* buffer, std::int32_t count, std::int32_t& done) = 0;
  virtual IoStatus PollRead(int waitMs, std::int32_t& done) = 0;
  // A function for any thread that ends the current PollRead early, or the next one if none is
  // waiting. It stays safe to call after the device is gone. Empty when the backend cannot be
  // woken; the component then waits in short steps.
  virtual std::function<void()> ReadWaker() { return {}; }

  // Transmit worker only, one write at a time. StartWrite returns Done or Pending; WaitWrite
  // blocks until the pending write ends: Done when every byte went out or when
  // WriteTotalTimeoutConstant ms (when not 0) passed with output held, with the bytes written so
  // far; Failed when a purge or the device ended it.
  virtual IoStatus StartWrite(const void* buffer, std::int32_t count, std::int32_t& done) = 0;
  virtual IoStatus WaitWrite(std::int32_t& done) = 0;
  // UI thread, under the component's write lock and only while the transmit worker is idle:
  // hands the driver what it takes at once, without waiting and without a write timeout, and
  // returns Done with the count taken (0 to all of it) or Failed. Lets a short frame go out
  // without waking the worker; what is not taken goes to the worker, which waits for room and
  // reports failures. Backends that cannot write without waiting take nothing.
  virtual IoStatus WriteNow(const void* /*buffer*/, std::int32_t /*count*/, std::int32_t& done) {
    done = 0;
    return IoStatus::Done;
  }
  // Transmit worker only: blocks until the output the driver has taken is on the line, or a
  // purge or the loss of the device ends the wait. Lets the half-duplex RTS steps follow the
  // last bit rather than the hand-over to the driver.
  virtual bool FlushOutput() = 0;
};

}  // namespace palvek
