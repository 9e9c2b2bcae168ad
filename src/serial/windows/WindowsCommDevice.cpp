#include "serial/windows/WindowsCommDevice.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>

#include "serial/windows/WindowsDcb.h"

namespace palvek::os_windows {

bool IsDeviceLoss(unsigned long error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:         // 5: the handle lost its device (USB adapter pulled)
    case ERROR_BAD_COMMAND:           // 22: the device no longer knows the request
    case ERROR_GEN_FAILURE:           // 31: the device stopped working
    case ERROR_DEVICE_REMOVED:        // 1617
    case ERROR_DEVICE_NOT_CONNECTED:  // 1167
      return true;
    default:
      return false;
  }
}

namespace {

// How long the destructor gives a cancelled request to end before it stops waiting for it.
constexpr DWORD kCancelGraceMs = 2000;

// One overlapped request slot and the event the driver signals when it ends.
struct Slot {
  OVERLAPPED ov{};
  bool pending = false;

  bool Init() {
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return ov.hEvent != nullptr;
  }
  void Rearm() {
    HANDLE event = ov.hEvent;
    ov = OVERLAPPED{};
    ov.hEvent = event;
    ResetEvent(event);
  }
};

// Everything the driver may still write into while a request is pending. Kept apart from the
// device object so that a request that outlives its cancellation never writes into freed memory.
struct Records {
  Slot read;
  Slot write;
  Slot event;
  DWORD eventMask = 0;  // filled by a completed WaitCommEvent
};

std::int32_t ToCount(DWORD n) {
  return static_cast<std::int32_t>(std::min<DWORD>(n, INT32_MAX));
}

// An auto-reset event that ends a PollRead early. Shared with the read wakers, which may outlive
// the device.
struct ReadWakeEvent {
  HANDLE handle = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ~ReadWakeEvent() {
    if (handle != nullptr) CloseHandle(handle);
  }
};

}  // namespace

// Threads: read slot on the UI thread, write slot on the transmit worker, event slot and
// eventsStopped_ on the line-event worker; each slot is used by its one thread only. Every
// other call goes straight to the driver, which serialises them itself. lost_ (an event) and
// gone_ (atomic) are shared by all.
class WindowsCommDevice final : public CommDevice {
 public:
  WindowsCommDevice(HANDLE handle, std::unique_ptr<Records> records, HANDLE wake, HANDLE lost)
      : handle_(handle), records_(std::move(records)), wake_(wake), lost_(lost) {}

  ~WindowsCommDevice() override {
    Records& r = *records_;
    bool settled = true;
    for (Slot* slot : {&r.read, &r.write, &r.event}) {
      if (!slot->pending) continue;
      CancelIoEx(handle_, &slot->ov);
      if (WaitForSingleObject(slot->ov.hEvent, kCancelGraceMs) != WAIT_OBJECT_0) settled = false;
    }
    CloseHandle(handle_);
    CloseHandle(wake_);
    CloseHandle(lost_);
    if (!settled) {
      // A driver that ignores cancellation may still complete into these: leave them be.
      (void)records_.release();
      return;
    }
    for (Slot* slot : {&r.read, &r.write, &r.event}) CloseHandle(slot->ov.hEvent);
  }

  bool SetupComm(std::uint32_t inQueue, std::uint32_t outQueue) override {
    return Check(::SetupComm(handle_, inQueue, outQueue));
  }

  // The driver moves a pending write's bytes itself, and PURGE_TXABORT ends that write inside
  // the driver: nothing of ours runs between the purge and the write's progress.
  bool Purge(std::uint32_t flags) override {
    DWORD purge = 0;
    if (flags & kPurgeTxAbort) purge |= PURGE_TXABORT;
    if (flags & kPurgeRxAbort) purge |= PURGE_RXABORT;
    if (flags & kPurgeTxClear) purge |= PURGE_TXCLEAR;
    if (flags & kPurgeRxClear) purge |= PURGE_RXCLEAR;
    return Check(::PurgeComm(handle_, purge));
  }

  bool GetCommState(CommLineSettings& settings) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!Check(::GetCommState(handle_, &dcb))) return false;
    settings = FromDcb(dcb);
    return true;
  }

  bool SetCommState(const CommLineSettings& settings) override {
    DCB dcb{};
    ToDcb(settings, dcb);
    return Check(::SetCommState(handle_, &dcb));
  }

  bool GetCommTimeouts(CommTimeouts& t) override {
    COMMTIMEOUTS c{};
    if (!Check(::GetCommTimeouts(handle_, &c))) return false;
    t.ReadIntervalTimeout = c.ReadIntervalTimeout;
    t.ReadTotalTimeoutMultiplier = c.ReadTotalTimeoutMultiplier;
    t.ReadTotalTimeoutConstant = c.ReadTotalTimeoutConstant;
    t.WriteTotalTimeoutMultiplier = c.WriteTotalTimeoutMultiplier;
    t.WriteTotalTimeoutConstant = c.WriteTotalTimeoutConstant;
    return true;
  }

  bool SetCommTimeouts(const CommTimeouts& t) override {
    COMMTIMEOUTS c{};
    c.ReadIntervalTimeout = t.ReadIntervalTimeout;
    c.ReadTotalTimeoutMultiplier = t.ReadTotalTimeoutMultiplier;
    c.ReadTotalTimeoutConstant = t.ReadTotalTimeoutConstant;
    c.WriteTotalTimeoutMultiplier = t.WriteTotalTimeoutMultiplier;
    c.WriteTotalTimeoutConstant = t.WriteTotalTimeoutConstant;
    return Check(::SetCommTimeouts(handle_, &c));
  }

  bool SetCommMask(std::uint32_t mask) override {
    // EV_* values are the driver's own.
    mask_.store(mask, std::memory_order_release);
    return Check(::SetCommMask(handle_, mask));
  }

  bool WaitCommEvent(std::uint32_t& mask) override {
    mask = 0;
    Slot& slot = records_->event;
    if (eventsStopped_ || gone_.load(std::memory_order_acquire)) return WaitForWake();
    // With no event selected the driver refuses the wait: sleep until woken instead.
    if (!slot.pending && mask_.load(std::memory_order_acquire) == 0) return WaitForWake();
    if (!slot.pending) {
      slot.Rearm();
      records_->eventMask = 0;
      if (::WaitCommEvent(handle_, &records_->eventMask, &slot.ov)) {
        mask = records_->eventMask;
        return mask != 0;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING) {
        NoteFailure(error);
        eventsStopped_ = true;
        return WaitForWake();
      }
      slot.pending = true;
    }
    // A wake leaves the request pending; the next call waits on it again, and SetCommMask(0) or
    // the destructor ends it.
    const HANDLE waits[] = {slot.ov.hEvent, wake_, lost_};
    const DWORD which = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
    if (which == WAIT_OBJECT_0 + 1) return false;
    DWORD ignored = 0;
    if (which == WAIT_OBJECT_0 + 2 && !GetOverlappedResult(handle_, &slot.ov, &ignored, FALSE) &&
        GetLastError() == ERROR_IO_INCOMPLETE) {
      // Another request saw the device go; this one may never end by itself.
      CancelIoEx(handle_, &slot.ov);
      WaitForSingleObject(slot.ov.hEvent, kCancelGraceMs);
    }
    if (WaitForSingleObject(slot.ov.hEvent, 0) != WAIT_OBJECT_0) {
      eventsStopped_ = true;  // a request we cannot end: stay clear of its record
      return false;
    }
    slot.pending = false;
    if (!GetOverlappedResult(handle_, &slot.ov, &ignored, FALSE)) {
      // Ended by the driver (ERROR_OPERATION_ABORTED) or by the device's loss: the wait is over
      // at once. Only a lost device stops further waits.
      NoteFailure(GetLastError());
      if (gone_.load(std::memory_order_acquire)) eventsStopped_ = true;
      return false;
    }
    mask = records_->eventMask;
    return mask != 0;
  }

  void WakeEventWait() override { SetEvent(wake_); }

  bool ClearCommError(std::uint32_t& errors, std::int32_t& inQueue) override {
    DWORD flags = 0;
    COMSTAT stat{};
    errors = 0;
    inQueue = 0;
    if (!Check(::ClearCommError(handle_, &flags, &stat))) return false;
    errors = flags;  // CE_* values are the driver's own
    inQueue = ToCount(stat.cbInQue);
    return true;
  }

  bool EscapeCommFunction(CommEscape function) override {
    DWORD code = CLRDTR;
    switch (function) {
      case CommEscape::SetRts:
        code = SETRTS;
        break;
      case CommEscape::ClrRts:
        code = CLRRTS;
        break;
      case CommEscape::SetDtr:
        code = SETDTR;
        break;
      case CommEscape::ClrDtr:
        code = CLRDTR;
        break;
    }
    return Check(::EscapeCommFunction(handle_, code));
  }

  IoStatus StartRead(void* buffer, std::int32_t count, std::int32_t& done) override {
    return Issue(records_->read, count, done, [&](DWORD n, OVERLAPPED* ov) {
      return ::ReadFile(handle_, buffer, n, nullptr, ov);
    });
  }

  IoStatus PollRead(int waitMs, std::int32_t& done) override {
    return Poll(records_->read, waitMs < 0 ? INFINITE : static_cast<DWORD>(waitMs), done,
                readWake_->handle);
  }

  std::function<void()> ReadWaker() override {
    if (readWake_->handle == nullptr) return {};  // no event: the component waits in steps
    return [wake = readWake_] { SetEvent(wake->handle); };
  }

  IoStatus StartWrite(const void* buffer, std::int32_t count, std::int32_t& done) override {
    return Issue(records_->write, count, done, [&](DWORD n, OVERLAPPED* ov) {
      return ::WriteFile(handle_, buffer, n, nullptr, ov);
    });
  }

  IoStatus WaitWrite(std::int32_t& done) override { return Poll(records_->write, INFINITE, done); }

  bool FlushOutput() override { return Check(::FlushFileBuffers(handle_)); }

 private:
  // Issues a ReadFile or WriteFile (`io`) on the slot: Done at once, Pending, or Failed.
  template <typename Io>
  IoStatus Issue(Slot& slot, std::int32_t count, std::int32_t& done, Io io) {
    done = 0;
    if (slot.pending || count < 0) return IoStatus::Failed;
    if (gone_.load(std::memory_order_acquire)) return IoStatus::Failed;
    slot.Rearm();
    if (!io(static_cast<DWORD>(count), &slot.ov)) {
      const DWORD error = GetLastError();
      if (error != ERROR_IO_PENDING) {
        NoteFailure(error);
        return IoStatus::Failed;
      }
      slot.pending = true;
      return IoStatus::Pending;
    }
    DWORD moved = 0;
    GetOverlappedResult(handle_, &slot.ov, &moved, FALSE);
    done = ToCount(moved);
    return IoStatus::Done;
  }

  // Waits at most waitMs for the slot's request to end, or until `woken` is set. The loss of the
  // device, seen by any request, ends the wait at once: the request is cancelled rather than
  // left to its timeout.
  IoStatus Poll(Slot& slot, DWORD waitMs, std::int32_t& done, HANDLE woken = nullptr) {
    done = 0;
    if (!slot.pending) return IoStatus::Failed;
    const HANDLE waits[] = {slot.ov.hEvent, lost_, woken};
    const DWORD which = WaitForMultipleObjects(woken != nullptr ? 3 : 2, waits, FALSE, waitMs);
    DWORD moved = 0;
    if (GetOverlappedResult(handle_, &slot.ov, &moved, FALSE)) {
      slot.pending = false;
      done = ToCount(moved);
      return IoStatus::Done;
    }
    DWORD error = GetLastError();
    if (error == ERROR_IO_INCOMPLETE) {
      if (which != WAIT_OBJECT_0 + 1) return IoStatus::Pending;
      CancelIoEx(handle_, &slot.ov);
      if (WaitForSingleObject(slot.ov.hEvent, kCancelGraceMs) != WAIT_OBJECT_0)
        return IoStatus::Pending;  // cannot end it: the record stays in use
      GetOverlappedResult(handle_, &slot.ov, &moved, FALSE);
      error = ERROR_OPERATION_ABORTED;
    }
    slot.pending = false;
    done = ToCount(moved);
    NoteFailure(error);
    return IoStatus::Failed;
  }

  bool Check(BOOL ok) {
    if (!ok) NoteFailure(GetLastError());
    return ok != 0;
  }

  // A purge ends a pending request with ERROR_OPERATION_ABORTED, so that code ends the one
  // request only; the loss codes mark the whole device lost.
  void NoteFailure(DWORD error) {
    if (!IsDeviceLoss(error)) return;
    if (!gone_.exchange(true, std::memory_order_acq_rel)) SetEvent(lost_);
  }

  // Line-event worker: no wait can run, so sleep until Close wakes us.
  bool WaitForWake() {
    WaitForSingleObject(wake_, INFINITE);
    return false;
  }

  const HANDLE handle_;
  std::unique_ptr<Records> records_;
  const HANDLE wake_;  // auto-reset: one wake ends the current or the next line-event wait
  const HANDLE lost_;  // manual-reset: set once the device is seen to be gone
  const std::shared_ptr<ReadWakeEvent> readWake_ = std::make_shared<ReadWakeEvent>();
  std::atomic<bool> gone_{false};
  std::atomic<std::uint32_t> mask_{0};  // the events selected last, for any thread
  bool eventsStopped_ = false;  // line-event worker only
};

namespace {

// The kind of a CreateFile error on a port.
OpenErrorKind OpenErrorKindOf(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return OpenErrorKind::Absent;
    // A COM port held by another program answers "access denied", not a sharing violation.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return OpenErrorKind::Busy;
    default:
      return OpenErrorKind::Other;
  }
}

}  // namespace

OpenedDevice OpenWindowsCommDevice(const std::string& path) {
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const unsigned long error = GetLastError();
    return {nullptr, {OpenErrorKindOf(error), static_cast<int>(error), {}}};
  }
  auto records = std::make_unique<Records>();
  const HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  const HANDLE lost = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const bool ready = records->read.Init() && records->write.Init() && records->event.Init() &&
                     wake != nullptr && lost != nullptr;
  if (!ready) {
    const unsigned long error = GetLastError();
    for (HANDLE h :
         {records->read.ov.hEvent, records->write.ov.hEvent, records->event.ov.hEvent, wake, lost})
      if (h != nullptr) CloseHandle(h);
    CloseHandle(handle);
    return {nullptr, {OpenErrorKind::Other, static_cast<int>(error), {}}};
  }
  return {std::make_unique<WindowsCommDevice>(handle, std::move(records), wake, lost), {}};
}

}  // namespace palvek::os_windows
