// The serial port component: one port with settable line settings, output through a transmit
// worker, timed reads on the caller's thread and line-event notifications.
//
// Threads: every public operation runs on the UI thread (the thread behind the UiThread given
// to the constructor). An open port has two workers of its own, the transmit worker and the
// line-event worker; they reach the UI thread only through UiThread::Send, and OnReceive,
// OnBreak and OnError always run on the UI thread. After Close returns no worker is left.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "serial/Bytes.h"
#include "serial/CommDevice.h"
#include "serial/OpenError.h"
#include "serial/UiThread.h"

namespace palvek {

enum TCommParityBits { cpbNone, cpbOdd, cpbEven };
enum TCommStopBits { csb1, csb1p5, csb2 };
enum TCommFlowCtrls { cfcRtsCts, cfcDtrDsr, cfcXonXoff, cfcHalfHigh, cfcHalfLow, cfcNone };
enum TCommLanguage { clJapanese, clEnglish };

enum class CommFailure;  // serial/CommErrors.h

// A bit rate the port's driver did not take: refused outright, or replaced by one too far off
// for the far end to read.
struct RefusedRate {
  std::uint32_t asked = 0;
  std::uint32_t made = 0;  // the rate the driver runs at instead; 0 when it refused outright
};

// Raised for configuration and start-up failures; what() is the UTF-8 message in the
// component's language. Failure() says which step failed; when the device itself would not
// open (CommFailure::OpenFailed), OpenFailure() says why, as the system told the opener; when
// an open port's driver did not take a bit rate, RateRefusal() says what it did instead.
class ECommError : public std::runtime_error {
 public:
  ECommError(const std::string& message, CommFailure failure, OpenError openFailure = {},
             std::optional<RefusedRate> rateRefusal = std::nullopt)
      : std::runtime_error(message),
        failure_(failure),
        openFailure_(std::move(openFailure)),
        rateRefusal_(rateRefusal) {}

  CommFailure Failure() const { return failure_; }
  const OpenError& OpenFailure() const { return openFailure_; }
  const std::optional<RefusedRate>& RateRefusal() const { return rateRefusal_; }

 private:
  CommFailure failure_;
  OpenError openFailure_;
  std::optional<RefusedRate> rateRefusal_;
};

class TCustomCommX;
class TCommTransThread;
class TCommReceiveThread;

// An event property: assigned, tested and called like the std::function it holds. The workers
// ask Assigned() from their own threads, so that they send no notification that the UI thread
// would only drop; the handler itself is touched on the UI thread only.
template <typename... Args>
class TCommEvent {
 public:
  using Handler = std::function<void(Args...)>;

  TCommEvent() = default;
  TCommEvent(const TCommEvent&) = delete;
  TCommEvent& operator=(const TCommEvent&) = delete;

  // UI thread.
  TCommEvent& operator=(Handler handler) {
    handler_ = std::move(handler);
    assigned_.store(static_cast<bool>(handler_), std::memory_order_release);
    if (assignedChanged_) assignedChanged_();
    return *this;
  }
  // UI thread: called after every assignment; the owner tells its line-event worker.
  void WhenAssigned(std::function<void()> hook) { assignedChanged_ = std::move(hook); }
  explicit operator bool() const { return static_cast<bool>(handler_); }
  void operator()(Args... args) const { handler_(args...); }

  // Any thread.
  bool Assigned() const { return assigned_.load(std::memory_order_acquire); }

 private:
  Handler handler_;                        // UI thread
  std::function<void()> assignedChanged_;  // UI thread
  std::atomic<bool> assigned_{false};
};

using TCommReceiveEvent = TCommEvent<TCustomCommX& /*Sender*/, std::int32_t /*ReceiveSize*/>;
using TCommBreakEvent = TCommEvent<TCustomCommX& /*Sender*/>;
using TCommErrEvent = TCommEvent<TCustomCommX& /*Sender*/, std::int32_t /*ErrorState*/>;

// Opens a device path exclusively; without a device, the result says why (absent, in use, ...).
// Backends provide the default.
using DeviceOpener = std::function<OpenedDevice(const std::string& path)>;
DeviceOpener DefaultDeviceOpener();
// "\\.\COMn" on Windows; "/dev/ttyS<n-1>" on POSIX.
std::string DevicePathForPort(std::int32_t portNo);

// Tells one opening of a port from the next, so that what was learned about the far end during
// one (the board's line rate, the servo's bus speed) is not taken for true after a close and
// reopen. None while closed.
enum class PortOpening : std::uint32_t { None = 0 };

// Overrun, parity and framing: the only line errors ever reported.
inline constexpr std::uint32_t kReportedLineErrors = 0x0E;

// Blocks handed to the transmit worker and not yet finished, at most.
inline constexpr std::int32_t kMaxQueuedBlocks = 32;

// 1000 div (bitRate div 10) + 1: one character's time on the line, in whole milliseconds.
std::int32_t CharacterTimeMs(std::int32_t bitRate);

class TCustomCommX {
 public:
  explicit TCustomCommX(UiThread& ui, DeviceOpener opener = DefaultDeviceOpener());
  ~TCustomCommX();  // closes an open port
  TCustomCommX(const TCustomCommX&) = delete;
  TCustomCommX& operator=(const TCustomCommX&) = delete;

  void Open();
  void Close();
  void StartThreads();
  void ApplyTimeOuts();
  void ApplyBufLen();
  void PurgeReceive();
  std::int32_t ReceiveCount();
  void SetRts(bool value);
  void SetDtr(bool value);

  bool Write(const void* Buffer, std::int32_t Count);
  bool WriteText(const Bytes& S);
  void PurgeTrans();
  std::int32_t Read(void* Buffer, std::int32_t Count);

  std::int32_t PortNo() const { return portNo_; }
  void SetPortNo(std::int32_t value);
  // Device path to open; empty (the default) means DevicePathForPort(PortNo). Setter behaves as
  // SetPortNo's (close and reopen when open). Lets Linux ports be opened by their /dev path.
  const std::string& DevicePath() const { return devicePath_; }
  void SetDevicePath(const std::string& value);
  std::int32_t BitRate() const { return bitRate_; }
  void SetBitRate(std::int32_t value);
  std::int32_t CharSize() const { return charSize_; }
  void SetCharSize(std::int32_t value);
  TCommParityBits ParityBit() const { return parityBit_; }
  void SetParityBit(TCommParityBits value);
  TCommStopBits StopBit() const { return stopBit_; }
  void SetStopBit(TCommStopBits value);
  TCommFlowCtrls FlowCtrl() const { return flowCtrl_.load(std::memory_order_relaxed); }
  void SetFlowCtrl(TCommFlowCtrls value);
  std::int32_t TimeOutTrans() const { return timeOutTrans_; }
  void SetTimeOutTrans(std::int32_t value);
  std::int32_t TimeOutReceive() const { return timeOutReceive_; }
  void SetTimeOutReceive(std::int32_t value);
  char XonChar() const { return xonChar_; }
  void SetXonChar(char value);
  char XoffChar() const { return xoffChar_; }
  void SetXoffChar(char value);
  std::int32_t BufLenTrans() const { return bufLenTrans_; }
  void SetBufLenTrans(std::int32_t value);
  std::int32_t BufLenReceive() const { return bufLenReceive_; }
  void SetBufLenReceive(std::int32_t value);
  TCommLanguage Language() const { return language_; }
  void SetLanguage(TCommLanguage value) { language_ = value; }
  // A new value at every Open; PortOpening::None while closed.
  PortOpening Opening() const { return opening_; }
  bool IsOpen() const { return opening_ != PortOpening::None; }

  TCommReceiveEvent OnReceive;
  TCommBreakEvent OnBreak;
  TCommErrEvent OnError;

  // For inspection (tests, diagnostics): the line-settings record as last applied, and the
  // transmit counters. Both read on the UI thread.
  const CommLineSettings& LineSettings() const { return dcb_; }
  std::int32_t PendingByteCount();
  std::int32_t QueuedBlockCount();
  // The transmit worker's character time in ms; 0 when there is no worker.
  std::int32_t TransCharacterTime() const;

 private:
  friend class TCommTransThread;
  friend class TCommReceiveThread;

  // What a worker reports to the UI thread; each becomes the event of the same name.
  enum class Notification { Receive, Break, Error };

  [[noreturn]] void Raise(CommFailure failure, OpenError openFailure = {}) const;
  // Sends the whole line-settings record to the open port; raises `failure` when refused.
  void ApplyState(CommFailure failure);
  // Stops and joins whatever workers exist, letting their notifications through meanwhile;
  // returns what a handler threw meanwhile.
  std::exception_ptr StopWorkers();

  // Worker side: deliver a notification on the UI thread and wait until it has been handled.
  // Skipped when no handler for it is assigned, as the UI thread would do nothing with it.
  // errors: the reported line errors, for Notification::Error.
  void SendNotification(Notification what, std::uint32_t errors = 0);
  // Any thread: the line events whose handlers are assigned. The line-event worker waits for
  // these alone, so that replies nobody listens to do not wake it.
  std::uint32_t ListenedEvents() const;
  // Runs on the UI thread: turns a notification into OnReceive / OnBreak / OnError.
  void DeliverNotification(Notification what, std::uint32_t errors);
  // Collects the line errors and reports overrun, parity and framing (any thread).
  void ReportLineErrors(CommDevice& device);
  // While the UI thread waits for a worker without its event loop: lets a worker's pending
  // notification through so that neither waits for the other.
  // Returns what a handler threw meanwhile, for the caller to pass on after its wait.
  std::exception_ptr LetNotificationsThrough();
  // UI thread: writes what the driver takes at once while the transmit worker is idle, and
  // returns the count taken. A short frame then goes out without waking the worker (two thread
  // switches per frame); the half-duplex modes keep every byte with the worker, which switches
  // RTS around each batch, and so does a write during PurgeTrans, whose blocks are discarded.
  std::int32_t WriteAtOnce(const std::uint8_t* data, std::int32_t count);
  // Transmit worker side: a block has been written or discarded.
  void FinishBlock(std::int32_t length);

  // Fixed at construction.
  UiThread& ui_;
  DeviceOpener opener_;

  // UI thread: the device exists exactly while the port is open (and until Close has joined the
  // workers, which use it through their own pointer meanwhile).
  std::unique_ptr<CommDevice> device_;
  std::unique_ptr<TCommTransThread> transThread_;
  std::unique_ptr<TCommReceiveThread> receiveThread_;
  PortOpening opening_ = PortOpening::None;
  std::uint32_t openings_ = 0;  // how many times Open has opened a device
  bool closing_ = false;

  // Properties: written on the UI thread. FlowCtrl is also read by the transmit worker.
  std::int32_t portNo_ = 1;
  std::string devicePath_;
  std::int32_t bitRate_ = 9600;
  std::int32_t charSize_ = 8;
  TCommParityBits parityBit_ = cpbNone;
  TCommStopBits stopBit_ = csb1;
  std::atomic<TCommFlowCtrls> flowCtrl_{cfcRtsCts};
  std::int32_t timeOutTrans_ = 3000;
  std::int32_t timeOutReceive_ = 3000;
  char xonChar_ = 17;
  char xoffChar_ = 19;
  std::int32_t bufLenTrans_ = 2048;
  std::int32_t bufLenReceive_ = 2048;
  TCommLanguage language_ = clJapanese;
  CommLineSettings dcb_;  // UI thread

  // The write lock: held while a write is issued (by the worker, together with its look at the
  // discard flag, or by WriteAtOnce) or output is purged, so that a purge falls before a write
  // or after it has handed its bytes over. The rest of a pending write, which the device moves
  // in WaitWrite as the line takes it, runs without it: there the device makes the purge and the
  // resumed write atomic itself (CommDevice::Purge). Never held together with countsLock_.
  std::mutex writeLock_;
  // The counts lock guards the two counters of what waits to be written; queueChanged_ is signalled
  // whenever they fall.
  std::mutex countsLock_;
  std::condition_variable queueChanged_;
  std::int32_t pendingBytes_ = 0;  // guarded by countsLock_
  std::int32_t queuedBlocks_ = 0;  // guarded by countsLock_

  // Worker notifications that are waiting for the UI thread (any thread; atomic).
  std::atomic<int> sendsInFlight_{0};
};

class TCommX final : public TCustomCommX {
 public:
  using TCustomCommX::TCustomCommX;
};

}  // namespace palvek
