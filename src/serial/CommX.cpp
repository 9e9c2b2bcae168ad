#include "serial/CommX.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "serial/CommErrors.h"
#include "serial/CommReceiveThread.h"
#include "serial/CommTransThread.h"
#include "serial/Pauses.h"

namespace palvek {

namespace {

constexpr auto kStep = std::chrono::milliseconds(1);

// The flag word of the line-settings record for each flow-control mode. Parity checking is on
// in every mode, whatever ParityBit says.
std::uint32_t FlowCtrlFlags(TCommFlowCtrls mode) {
  using namespace commflag;
  std::uint32_t flags = kBinary | kParity;
  std::uint32_t dtr = 1;  // enable
  std::uint32_t rts = 1;  // enable
  switch (mode) {
    case cfcRtsCts:
      flags |= kOutxCtsFlow;
      rts = 2;  // handshake
      break;
    case cfcDtrDsr:
      flags |= kOutxDsrFlow;
      dtr = 2;  // handshake
      break;
    case cfcXonXoff:
      flags |= kOutX | kInX;
      break;
    case cfcHalfHigh:
      rts = 0;  // low at rest; the transmit worker raises it around each batch
      break;
    case cfcHalfLow:
    case cfcNone:
      break;
  }
  return flags | (dtr << kDtrControlShift) | (rts << kRtsControlShift);
}

}  // namespace

std::int32_t CharacterTimeMs(std::int32_t bitRate) {
  return 1000 / (bitRate / 10) + 1;
}

TCustomCommX::TCustomCommX(UiThread& ui, DeviceOpener opener)
    : ui_(ui), opener_(std::move(opener)) {
  // The line-event worker waits only for the events someone listens to; a new handler must end
  // its current wait so that it waits again for the new set.
  const auto listenersChanged = [this] {
    if (device_ && receiveThread_) device_->WakeEventWait();
  };
  OnReceive.WhenAssigned(listenersChanged);
  OnBreak.WhenAssigned(listenersChanged);
  OnError.WhenAssigned(listenersChanged);
}

TCustomCommX::~TCustomCommX() {
  Close();
}

void TCustomCommX::Raise(CommFailure failure, OpenError openFailure) const {
  throw ECommError(CommErrorText(failure, language_), failure, std::move(openFailure));
}

void TCustomCommX::ApplyState(CommFailure failure) {
  if (!device_->SetCommState(dcb_)) Raise(failure);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TCustomCommX::Open() {
  if (IsOpen()) Raise(CommFailure::AlreadyOpen);
  const std::string path = devicePath_.empty() ? DevicePathForPort(portNo_) : devicePath_;
  OpenedDevice opened;
  try {
    if (opener_) opened = opener_(path);
  } catch (const std::exception&) {
    opened.device.reset();
  }
  if (!opened.device) {
    // An opener that gave no reason (none assigned, or one that threw) still fails the open.
    if (opened.error.kind == OpenErrorKind::None) opened.error.kind = OpenErrorKind::Other;
    Raise(CommFailure::OpenFailed, std::move(opened.error));
  }

  device_ = std::move(opened.device);
  if (++openings_ == static_cast<std::uint32_t>(PortOpening::None)) ++openings_;
  opening_ = static_cast<PortOpening>(openings_);
  try {
    {
      std::lock_guard<std::mutex> guard(countsLock_);
      pendingBytes_ = 0;
      queuedBlocks_ = 0;
    }
    ApplyBufLen();
    device_->Purge(kPurgeTxAbort | kPurgeTxClear);
    device_->Purge(kPurgeRxAbort | kPurgeRxClear);
    // The driver's settings are the base: fields no setter touches keep the driver's values.
    CommLineSettings current;
    if (device_->GetCommState(current)) {
      dcb_ = current;
      dcb_.DCBlength = 28;
    }
    SetBitRate(bitRate_);
    SetCharSize(charSize_);
    SetParityBit(parityBit_);
    SetStopBit(stopBit_);
    SetFlowCtrl(FlowCtrl());
    ApplyTimeOuts();
    SetXonChar(xonChar_);
    SetXoffChar(xoffChar_);
    device_->SetCommMask(kEvRxChar | kEvBreak | kEvErr);
    StartThreads();
  } catch (...) {
    Close();
    throw;
  }
}

void TCustomCommX::StartThreads() {
  if (!IsOpen()) return;
  // Workers of an earlier start must not outlive their replacement.
  if (std::exception_ptr failure = StopWorkers()) std::rethrow_exception(failure);
  try {
    transThread_ = std::make_unique<TCommTransThread>(*this, *device_);
    transThread_->characterTime = CharacterTimeMs(bitRate_);
    transThread_->Start();
  } catch (const std::exception&) {
    transThread_.reset();
    Raise(CommFailure::TransThread);
  }
  try {
    receiveThread_ = std::make_unique<TCommReceiveThread>(*this, *device_);
    receiveThread_->Start();
  } catch (const std::exception&) {
    receiveThread_.reset();
    Raise(CommFailure::ReceiveThread);
  }
  ui_.Pause(pauses::Ms(pauses::kAfterOpen));
}

void TCustomCommX::Close() {
  if (!IsOpen() || closing_) return;
  // A handler run while Close lets a notification through may call Close again.
  closing_ = true;
  SetDtr(false);
  SetRts(false);
  try {
    PurgeTrans();
  } catch (...) {
    // Only a handler run during the purge can throw, and Close must finish regardless: a
    // half-closed port could never be opened again.
  }
  PurgeReceive();
  ui_.Pause(pauses::Ms(pauses::kLinesDown));
  if (transThread_) transThread_->RequestTerminate();
  if (receiveThread_) receiveThread_->RequestTerminate();
  opening_ = PortOpening::None;
  ui_.Pause(pauses::Ms(pauses::kWorkersStopping));
  // With the port closed the notifications let through here call no handler; what else the UI
  // thread ran meanwhile has no caller to report to, as Close never raises.
  (void)StopWorkers();
  device_.reset();
  closing_ = false;
}

std::exception_ptr TCustomCommX::StopWorkers() {
  std::exception_ptr handlerFailure;
  for (CommWorker* worker : {static_cast<CommWorker*>(transThread_.get()),
                             static_cast<CommWorker*>(receiveThread_.get())}) {
    if (!worker) continue;
    worker->RequestTerminate();
    while (!worker->WaitFinished(kStep)) {
      std::exception_ptr failure = LetNotificationsThrough();
      if (failure && !handlerFailure) handlerFailure = failure;
    }
    worker->Join();
  }
  transThread_.reset();
  receiveThread_.reset();
  return handlerFailure;
}

std::exception_ptr TCustomCommX::LetNotificationsThrough() {
  if (sendsInFlight_.load(std::memory_order_acquire) == 0) return nullptr;
  // A handler's exception must not strand a worker in the middle of the wait; the caller
  // passes it on once the wait is over.
  try {
    ui_.ProcessMessages();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Properties

void TCustomCommX::SetPortNo(std::int32_t value) {
  portNo_ = value;
  if (IsOpen()) {
    Close();
    Open();
  }
}

void TCustomCommX::SetDevicePath(const std::string& value) {
  devicePath_ = value;
  if (IsOpen()) {
    Close();
    Open();
  }
}

void TCustomCommX::SetBitRate(std::int32_t value) {
  // Below 10 bit/s a character would last longer than the worker's arithmetic allows.
  if (value < 10) Raise(CommFailure::BitRate);
  bitRate_ = value;
  if (!IsOpen()) return;
  const std::uint32_t before = dcb_.BaudRate;
  const RefusedRate refused{static_cast<std::uint32_t>(value), 0};
  dcb_.BaudRate = refused.asked;
  if (!device_->SetCommState(dcb_)) {
    // What the driver runs at now tells a refusal, which leaves the rate it had, from a rate
    // it made in place of the one asked for.
    CommLineSettings now;
    const bool replaced =
        device_->GetCommState(now) && now.BaudRate != before && now.BaudRate != refused.asked;
    throw ECommError(CommErrorText(CommFailure::BitRate, language_), CommFailure::BitRate, {},
                     RefusedRate{refused.asked, replaced ? now.BaudRate : 0});
  }
  if (transThread_) transThread_->characterTime = CharacterTimeMs(value);
}

void TCustomCommX::SetCharSize(std::int32_t value) {
  charSize_ = value;
  if (!IsOpen()) return;
  dcb_.ByteSize = static_cast<std::uint8_t>(value & 0xFF);
  ApplyState(CommFailure::CharSize);
}

void TCustomCommX::SetParityBit(TCommParityBits value) {
  parityBit_ = value;
  if (!IsOpen()) return;
  dcb_.Parity = static_cast<std::uint8_t>(value);
  ApplyState(CommFailure::ParityBit);
}

void TCustomCommX::SetStopBit(TCommStopBits value) {
  stopBit_ = value;
  if (!IsOpen()) return;
  dcb_.StopBits = static_cast<std::uint8_t>(value);
  ApplyState(CommFailure::StopBit);
}

void TCustomCommX::SetFlowCtrl(TCommFlowCtrls value) {
  flowCtrl_.store(value, std::memory_order_relaxed);
  if (!IsOpen()) return;
  dcb_.Flags = FlowCtrlFlags(value);
  dcb_.XonLim = static_cast<std::uint16_t>(bufLenReceive_ / 4);
  dcb_.XoffLim = static_cast<std::uint16_t>(bufLenReceive_ / 4);
  ApplyState(CommFailure::FlowCtrl);
}

void TCustomCommX::SetTimeOutTrans(std::int32_t value) {
  timeOutTrans_ = value;
  ApplyTimeOuts();
}

void TCustomCommX::SetTimeOutReceive(std::int32_t value) {
  timeOutReceive_ = value;
  ApplyTimeOuts();
}

void TCustomCommX::SetXonChar(char value) {
  xonChar_ = value;
  if (!IsOpen()) return;
  dcb_.XonChar = value;
  ApplyState(CommFailure::XonChar);
}

void TCustomCommX::SetXoffChar(char value) {
  xoffChar_ = value;
  if (!IsOpen()) return;
  dcb_.XoffChar = value;
  ApplyState(CommFailure::XoffChar);
}

void TCustomCommX::SetBufLenTrans(std::int32_t value) {
  bufLenTrans_ = value;
  ApplyBufLen();
}

void TCustomCommX::SetBufLenReceive(std::int32_t value) {
  bufLenReceive_ = value;
  if (!IsOpen()) return;
  ApplyBufLen();
  SetFlowCtrl(FlowCtrl());
}

void TCustomCommX::ApplyTimeOuts() {
  if (!IsOpen()) return;
  CommTimeouts timeouts;
  device_->GetCommTimeouts(timeouts);
  timeouts.ReadIntervalTimeout = 0xFFFFFFFFu;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = static_cast<std::uint32_t>(timeOutReceive_);
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = static_cast<std::uint32_t>(timeOutTrans_);
  if (!device_->SetCommTimeouts(timeouts)) Raise(CommFailure::TimeOut);
}

void TCustomCommX::ApplyBufLen() {
  if (!IsOpen()) return;
  if (!device_->SetupComm(static_cast<std::uint32_t>(bufLenReceive_),
                          static_cast<std::uint32_t>(bufLenTrans_)))
    Raise(CommFailure::BufLen);
}

std::int32_t TCustomCommX::TransCharacterTime() const {
  return transThread_ ? transThread_->characterTime.load() : 0;
}

// ---------------------------------------------------------------------------------------------
// Small line operations

void TCustomCommX::PurgeReceive() {
  if (IsOpen()) device_->Purge(kPurgeRxAbort | kPurgeRxClear);
}

std::int32_t TCustomCommX::ReceiveCount() {
  if (!IsOpen()) return 0;
  std::uint32_t errors = 0;
  std::int32_t inQueue = 0;
  return device_->ClearCommError(errors, inQueue) ? inQueue : 0;
}

void TCustomCommX::SetRts(bool value) {
  if (IsOpen()) device_->EscapeCommFunction(value ? CommEscape::SetRts : CommEscape::ClrRts);
}

void TCustomCommX::SetDtr(bool value) {
  if (IsOpen()) device_->EscapeCommFunction(value ? CommEscape::SetDtr : CommEscape::ClrDtr);
}

// ---------------------------------------------------------------------------------------------
// Transmission

bool TCustomCommX::Write(const void* Buffer, std::int32_t Count) {
  if (Count == 0) return true;
  if (Count < 0 || Buffer == nullptr) return false;
  const auto* next = static_cast<const std::uint8_t*>(Buffer);
  std::int32_t remaining = Count;
  if (IsOpen() && transThread_) {
    const std::int32_t taken = WriteAtOnce(next, remaining);
    next += taken;
    remaining -= taken;
  }
  while (remaining > 0) {
    if (!IsOpen() || !transThread_) return false;
    {
      std::unique_lock<std::mutex> guard(countsLock_);
      if (queuedBlocks_ >= kMaxQueuedBlocks) {
        queueChanged_.wait_for(guard, kStep, [this] { return queuedBlocks_ < kMaxQueuedBlocks; });
        guard.unlock();
        ui_.ProcessMessages();
        continue;
      }
    }
    const std::int32_t length = std::min(std::max(bufLenTrans_, 1), remaining);
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[length]);
    if (!block) return false;
    std::memcpy(block.get(), next, static_cast<std::size_t>(length));
    {
      std::lock_guard<std::mutex> guard(countsLock_);
      pendingBytes_ += length;
      ++queuedBlocks_;
    }
    try {
      transThread_->Post(length, block);
    } catch (const std::bad_alloc&) {
      // Never handed over, so it must not be waited for.
      FinishBlock(length);
      return false;
    }
    next += length;
    remaining -= length;
  }
  return true;
}

std::int32_t TCustomCommX::WriteAtOnce(const std::uint8_t* data, std::int32_t count) {
  const TCommFlowCtrls mode = flowCtrl_.load(std::memory_order_relaxed);
  if (mode == cfcHalfHigh || mode == cfcHalfLow) return 0;
  if (transThread_->discard.load(std::memory_order_acquire)) return 0;
  {
    // Only this thread queues blocks, so an empty queue stays empty until it queues one.
    std::lock_guard<std::mutex> guard(countsLock_);
    if (queuedBlocks_ != 0) return 0;
  }
  std::int32_t done = 0;
  std::lock_guard<std::mutex> guard(writeLock_);
  // A failed attempt leaves the rest to the worker, which fails it again and reports why.
  device_->WriteNow(data, count, done);
  return std::clamp(done, 0, count);
}

bool TCustomCommX::WriteText(const Bytes& S) {
  if (S.empty()) return true;
  if (S.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  return Write(S.data(), static_cast<std::int32_t>(S.size()));
}

void TCustomCommX::FinishBlock(std::int32_t length) {
  {
    std::lock_guard<std::mutex> guard(countsLock_);
    pendingBytes_ = pendingBytes_ - length <= 0 ? 0 : pendingBytes_ - length;
    if (queuedBlocks_ > 0) --queuedBlocks_;
  }
  queueChanged_.notify_all();
}

void TCustomCommX::PurgeTrans() {
  if (!IsOpen()) return;
  if (!transThread_) {
    std::lock_guard<std::mutex> guard(writeLock_);
    device_->Purge(kPurgeTxAbort | kPurgeTxClear);
    return;
  }
  TCommTransThread& worker = *transThread_;
  worker.discard = true;
  std::exception_ptr handlerFailure;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(writeLock_);
      device_->Purge(kPurgeTxAbort | kPurgeTxClear);
    }
    {
      std::unique_lock<std::mutex> guard(countsLock_);
      if (queueChanged_.wait_for(guard, kStep, [this] { return pendingBytes_ == 0; })) break;
    }
    // The worker may be waiting for the UI thread to take a line-error report.
    std::exception_ptr failure = LetNotificationsThrough();
    if (failure && !handlerFailure) handlerFailure = failure;
    if (!IsOpen()) break;  // a handler closed the port, and the worker is gone
  }
  if (IsOpen()) worker.discard = false;
  if (handlerFailure) std::rethrow_exception(handlerFailure);
}

std::int32_t TCustomCommX::PendingByteCount() {
  std::lock_guard<std::mutex> guard(countsLock_);
  return pendingBytes_;
}

std::int32_t TCustomCommX::QueuedBlockCount() {
  std::lock_guard<std::mutex> guard(countsLock_);
  return queuedBlocks_;
}

// ---------------------------------------------------------------------------------------------
// Reception and notifications

std::int32_t TCustomCommX::Read(void* Buffer, std::int32_t Count) {
  if (!IsOpen() || !receiveThread_ || Buffer == nullptr || Count < 0) return -1;
  std::int32_t done = 0;
  IoStatus status = device_->StartRead(Buffer, Count, done);
  if (status == IoStatus::Pending) {
    // Messages are processed as often as the UI thread asks; when only Send brings them, the
    // wait sleeps until the read ends or Send wakes it, and costs nothing while the line is
    // silent.
    std::function<void()> waker = device_->ReadWaker();
    const int step = waker ? ui_.PumpIntervalMs() : std::max(ui_.PumpIntervalMs(), 1);
    struct WakerScope {
      UiThread& ui;
      std::function<void()> previous;
      ~WakerScope() { ui.ExchangeWaker(std::move(previous)); }
    } scope{ui_, ui_.ExchangeWaker(std::move(waker))};
    for (;;) {
      status = device_->PollRead(step, done);
      if (status != IoStatus::Pending) break;
      ui_.ProcessMessages();
      // A handler may have closed the port; the device is gone then.
      if (!IsOpen() || !receiveThread_) return -1;
    }
  }
  if (status == IoStatus::Done) return done;
  ReportLineErrors(*device_);
  return -1;
}

void TCustomCommX::ReportLineErrors(CommDevice& device) {
  std::uint32_t errors = 0;
  std::int32_t inQueue = 0;
  if (!device.ClearCommError(errors, inQueue)) return;
  const std::uint32_t reported = errors & kReportedLineErrors;
  if (reported != 0) SendNotification(Notification::Error, reported);
}

std::uint32_t TCustomCommX::ListenedEvents() const {
  return (OnReceive.Assigned() ? kEvRxChar : 0u) | (OnBreak.Assigned() ? kEvBreak : 0u) |
         (OnError.Assigned() ? kEvErr : 0u);
}

void TCustomCommX::SendNotification(Notification what, std::uint32_t errors) {
  // A handler assigned after this check misses only what it would have missed a moment later;
  // one unassigned after it is checked again on the UI thread.
  const bool listened = (what == Notification::Receive && OnReceive.Assigned()) ||
                        (what == Notification::Break && OnBreak.Assigned()) ||
                        (what == Notification::Error && OnError.Assigned());
  if (!listened) return;
  sendsInFlight_.fetch_add(1, std::memory_order_acq_rel);
  struct Done {
    std::atomic<int>& count;
    ~Done() { count.fetch_sub(1, std::memory_order_acq_rel); }
  } done{sendsInFlight_};
  ui_.Send([this, what, errors] { DeliverNotification(what, errors); });
}

void TCustomCommX::DeliverNotification(Notification what, std::uint32_t errors) {
  if (!IsOpen()) return;
  switch (what) {
    case Notification::Receive:
      if (OnReceive) {
        const std::int32_t count = ReceiveCount();
        if (count != 0) OnReceive(*this, count);
      }
      break;
    case Notification::Break:
      if (OnBreak) OnBreak(*this);
      break;
    case Notification::Error:
      if (OnError) OnError(*this, static_cast<std::int32_t>(errors));
      break;
  }
}

}  // namespace palvek
