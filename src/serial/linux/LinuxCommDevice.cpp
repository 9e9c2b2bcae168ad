#include "serial/linux/LinuxCommDevice.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "serial/Bytes.h"
#include "serial/PortHolders.h"
#include "serial/linux/ControllingTerminal.h"
#include "serial/linux/LowLatency.h"
#include "serial/linux/MarkDecoder.h"
#include "serial/linux/Termios2.h"

namespace palvek::os_linux {

namespace {

using Clock = std::chrono::steady_clock;

// Input we keep for the caller beyond this is dropped and reported as a queue overflow.
constexpr std::size_t kInputLimit = 1u << 20;

void Signal(int eventFd) {
  const std::uint64_t one = 1;
  (void)!::write(eventFd, &one, sizeof one);
}

void Consume(int eventFd) {
  std::uint64_t count;
  (void)!::read(eventFd, &count, sizeof count);
}

int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// An eventfd shared with whoever holds a read waker, so that waking stays harmless after the
// device is gone.
struct WakeFd {
  WakeFd() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~WakeFd() {
    if (fd >= 0) ::close(fd);
  }
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;
  const int fd;
};

// The kind of an errno from opening or locking a device.
OpenErrorKind OpenErrorKindOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ENXIO:  // a device node whose hardware is gone
    case ENODEV:
      return OpenErrorKind::Absent;
    case ELOOP:
      return OpenErrorKind::LinkLoop;
    case EACCES:
    case EPERM:
      return OpenErrorKind::Denied;
    case EBUSY:  // another opener set TIOCEXCL
    case EWOULDBLOCK:  // another opener holds the advisory lock
      return OpenErrorKind::Busy;
    case ENOTTY:
    case EISDIR:
      return OpenErrorKind::NotSerial;
    default:
      return OpenErrorKind::Other;
  }
}

// An ioctl that a pseudo-terminal or a bare-bones driver does not have is no failure.
bool Unsupported(int error) {
  return error == ENOTTY || error == EINVAL;
}

}  // namespace

class LinuxCommDevice final : public CommDevice {
 public:
  LinuxCommDevice(int fd, const std::string& path) : fd_(fd) {
    (void)savedLine_.Save(fd_);
    eventWakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    txWakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = eventWakeFd_;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, eventWakeFd_, &ev);
    // Edge-triggered: each arrival of input is one event, however long the bytes stay unread.
    ev.events = EPOLLIN | EPOLLET;
    ev.data.fd = fd_;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd_, &ev);

    haveCounters_ = ioctl(fd_, TIOCGICOUNT, &eventCounters_) == 0;
    errorCounters_ = eventCounters_;
    lowLatency_.Apply(fd_, path);

    LineTermios line;
    if (ReadLineTermios(fd_, line) == 0) FillSettings(line);
  }

  bool Usable() const {
    return eventWakeFd_ >= 0 && txWakeFd_ >= 0 && epollFd_ >= 0 && readWake_->fd >= 0;
  }

  ~LinuxCommDevice() override {
    lowLatency_.Restore();
    (void)savedLine_.Restore(fd_);
    (void)ioctl(fd_, TIOCNXCL);
    for (int fd : {epollFd_, txWakeFd_, eventWakeFd_, fd_})
      if (fd >= 0) ::close(fd);
  }

  bool SetupComm(std::uint32_t inQueue, std::uint32_t outQueue) override {
    // The tty layer sizes its own queues; refuse only what no driver could take.
    constexpr std::uint32_t kMax = 1u << 24;
    return inQueue > 0 && outQueue > 0 && inQueue <= kMax && outQueue <= kMax;
  }

  bool Purge(std::uint32_t flags) override {
    bool ok = true;
    if (flags & (kPurgeTxAbort | kPurgeTxClear)) {
      // One step against every move of a write (txLock_): a write moved its bytes before, and
      // the clear discards them, or it sees the abort and moves none after.
      std::lock_guard<std::mutex> guard(txLock_);
      if (flags & kPurgeTxAbort) {
        // Seen by a write about to wait, or woken from its wait: WaitWrite announces itself
        // before it looks at the count (both sequentially consistent).
        txAborts_.fetch_add(1);
        if (writeWaiting_.load()) Signal(txWakeFd_);
      }
      if (flags & kPurgeTxClear) ok = Flush(TCOFLUSH) && ok;
    }
    if (flags & (kPurgeRxAbort | kPurgeRxClear)) {
      std::lock_guard<std::mutex> guard(lock_);
      if (flags & kPurgeRxAbort) {
        ++rxAborts_;
        // A read waiting without limit must see the abort; with none, a signal left behind
        // would only cost the next read a spurious wake-up.
        if (readPending_) Signal(readWake_->fd);
      }
      if (flags & kPurgeRxClear) {
        ok = Flush(TCIFLUSH) && ok;
        input_.clear();
        decoder_.Reset();
      }
    }
    return ok;
  }

  bool GetCommState(CommLineSettings& settings) override {
    LineTermios line;
    if (ReadLineTermios(fd_, line) != 0) return false;
    std::lock_guard<std::mutex> guard(lock_);
    FillSettings(line);
    settings = settings_;
    return true;
  }

  bool SetCommState(const CommLineSettings& s) override {
    using namespace commflag;
    if (s.BaudRate == 0 || s.ByteSize < 5 || s.ByteSize > 8 || s.Parity > 2 || s.StopBits > 2)
      return false;
    // 1.5 stop bits exist only with 5 data bits, and 2 only with more.
    if ((s.StopBits == 1) != (s.StopBits != 0 && s.ByteSize == 5)) return false;
    LineTermios line;
    line.bitRate = s.BaudRate;
    line.dataBits = s.ByteSize;
    line.parity = s.Parity;
    line.twoStopBits = s.StopBits != 0;
    line.rtsCts = (s.Flags & kOutxCtsFlow) != 0 || RtsControl(s.Flags) == 2;
    line.xonXoffOut = (s.Flags & kOutX) != 0;
    line.xonXoffIn = (s.Flags & kInX) != 0;
    line.xonChar = s.XonChar;
    line.xoffChar = s.XoffChar;
    line.checkParity = (s.Flags & kParity) != 0 && s.Parity != 0;
    std::uint32_t actual = 0;
    if (WriteLineTermios(fd_, line, actual) != 0) return false;
    if (!RateMatches(s.BaudRate, actual)) return false;

    // Resting levels of the modem lines, as the control modes ask.
    const std::uint32_t dtr = DtrControl(s.Flags);
    const std::uint32_t rts = RtsControl(s.Flags);
    if (dtr != 0) SetModemLine(TIOCM_DTR, true);
    if (dtr == 0) SetModemLine(TIOCM_DTR, false);
    if (rts == 0) SetModemLine(TIOCM_RTS, false);
    if (rts == 1 || rts == 3) SetModemLine(TIOCM_RTS, true);

    std::lock_guard<std::mutex> guard(lock_);
    settings_ = s;
    dsrFlow_.store((s.Flags & kOutxDsrFlow) != 0, std::memory_order_relaxed);
    parityChecked_ = line.checkParity;
    return true;
  }

  bool GetCommTimeouts(CommTimeouts& timeouts) override {
    std::lock_guard<std::mutex> guard(lock_);
    timeouts = timeouts_;
    return true;
  }

  bool SetCommTimeouts(const CommTimeouts& timeouts) override {
    std::lock_guard<std::mutex> guard(lock_);
    timeouts_ = timeouts;
    return true;
  }

  bool SetCommMask(std::uint32_t mask) override {
    std::lock_guard<std::mutex> guard(lock_);
    // Breaks and errors arrive with input, so any of the three needs the input watched; with
    // none, arriving input costs the line-event worker nothing.
    const bool watchInput = (mask & (kEvRxChar | kEvBreak | kEvErr)) != 0;
    if (watchInput != inputWatched_ && !gone_) {
      epoll_event ev{};
      ev.events = (watchInput ? EPOLLIN : 0u) | EPOLLET;
      ev.data.fd = fd_;
      if (epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd_, &ev) == 0) inputWatched_ = watchInput;
    }
    mask_ = mask;
    if (mask == 0) {
      woken_ = true;
      Signal(eventWakeFd_);
    }
    return true;
  }

  bool WaitCommEvent(std::uint32_t& mask) override {
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (woken_) {
          woken_ = false;
          mask = 0;
          return false;
        }
        const std::uint32_t events = pendingEvents_ & mask_;
        pendingEvents_ = 0;
        if (events != 0) {
          mask = events;
          return true;
        }
      }
      epoll_event ready[2];
      const int n = epoll_wait(epollFd_, ready, 2, -1);
      if (n < 0 && errno != EINTR) {
        // Nothing left to wait on but the wake; sleep until Close sends it.
        pollfd wake{eventWakeFd_, POLLIN, 0};
        ::poll(&wake, 1, -1);
      }
      std::lock_guard<std::mutex> guard(lock_);
      for (int i = 0; i < n; ++i) {
        if (ready[i].data.fd == eventWakeFd_) {
          Consume(eventWakeFd_);
          continue;
        }
        if (ready[i].events & EPOLLIN) pendingEvents_ |= kEvRxChar;
        if (ready[i].events & (EPOLLHUP | EPOLLERR)) {
          // The device is gone: no more line events, only the wake from Close.
          gone_ = true;
          epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd_, nullptr);
        }
        CollectCounterEvents();
      }
    }
  }

  void WakeEventWait() override {
    std::lock_guard<std::mutex> guard(lock_);
    woken_ = true;
    Signal(eventWakeFd_);
  }

  bool ClearCommError(std::uint32_t& errors, std::int32_t& inQueue) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (haveCounters_) {
      serial_icounter_struct now{};
      if (ioctl(fd_, TIOCGICOUNT, &now) == 0) {
        errors_ |= CounterErrors(errorCounters_, now);
        errorCounters_ = now;
      }
    }
    errors = errors_;
    errors_ = 0;
    int waiting = 0;
    if (ioctl(fd_, TIOCINQ, &waiting) != 0) waiting = 0;
    inQueue = static_cast<std::int32_t>(input_.size()) + waiting;
    return !gone_;
  }

  bool EscapeCommFunction(CommEscape function) override {
    switch (function) {
      case CommEscape::SetRts:
        return SetModemLine(TIOCM_RTS, true);
      case CommEscape::ClrRts:
        return SetModemLine(TIOCM_RTS, false);
      case CommEscape::SetDtr:
        return SetModemLine(TIOCM_DTR, true);
      case CommEscape::ClrDtr:
        return SetModemLine(TIOCM_DTR, false);
    }
    return false;
  }

  IoStatus StartRead(void* buffer, std::int32_t count, std::int32_t& done) override {
    std::lock_guard<std::mutex> guard(lock_);
    done = 0;
    if (readPending_) return IoStatus::Failed;  // one read at a time
    Drain();
    if (!input_.empty() || timeouts_.ReadTotalTimeoutConstant == 0 || count == 0) {
      done = Take(static_cast<std::uint8_t*>(buffer), count);
      return done == 0 && gone_ ? IoStatus::Failed : IoStatus::Done;
    }
    if (gone_) return IoStatus::Failed;
    readPending_ = true;
    readBuffer_ = static_cast<std::uint8_t*>(buffer);
    readCount_ = count;
    readDone_ = 0;
    readAborts_ = rxAborts_;
    readDeadline_ = Clock::now() + std::chrono::milliseconds(timeouts_.ReadTotalTimeoutConstant);
    return IoStatus::Pending;
  }

  IoStatus PollRead(int waitMs, std::int32_t& done) override {
    // Poll first: StartRead and every PollRead before this one took all the driver had, so only
    // new input, a purge, a wake, the line's loss or the deadline can move the read on, and
    // each of them ends the poll.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {readWake_->fd, POLLIN, 0}};
    int wait;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!readPending_) {
        done = readDone_;
        return IoStatus::Failed;
      }
      wait = MsUntil(readDeadline_);
    }
    if (waitMs >= 0) wait = std::min(waitMs, wait);
    if (::poll(fds, 2, wait) < 0 && errno != EINTR) return EndRead(IoStatus::Failed, done);
    if (fds[1].revents & POLLIN) Consume(readWake_->fd);
    return AdvanceRead(done);
  }

  std::function<void()> ReadWaker() override {
    return [wake = readWake_] { Signal(wake->fd); };
  }

  IoStatus StartWrite(const void* buffer, std::int32_t count, std::int32_t& done) override {
    done = 0;
    writeBuffer_ = static_cast<const std::uint8_t*>(buffer);
    writeCount_ = count;
    writeDone_ = 0;
    std::lock_guard<std::mutex> guard(txLock_);
    writeAborts_ = txAborts_.load(std::memory_order_acquire);
    if (!dsrFlow_.load(std::memory_order_relaxed) || DsrHigh()) {
      if (!WriteSome()) return IoStatus::Failed;
    }
    done = writeDone_;
    return writeDone_ == writeCount_ ? IoStatus::Done : IoStatus::Pending;
  }

  IoStatus WaitWrite(std::int32_t& done) override {
    std::uint32_t limit;
    {
      std::lock_guard<std::mutex> guard(lock_);
      limit = timeouts_.WriteTotalTimeoutConstant;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit);
    writeWaiting_.store(true);
    IoStatus status = IoStatus::Pending;
    while (status == IoStatus::Pending) {
      if (txAborts_.load() != writeAborts_) {
        status = IoStatus::Failed;
        break;
      }
      if (writeDone_ == writeCount_) {
        status = IoStatus::Done;
        break;
      }
      const int wait = limit == 0 ? -1 : MsUntil(deadline);
      if (limit != 0 && wait == 0) {
        status = IoStatus::Done;  // held past the write timeout: done with what went out
        break;
      }
      // Linux has no DSR handshake of its own: output waits here while DSR is low, looking
      // again every few milliseconds (only in that mode).
      const bool heldByDsr = dsrFlow_.load(std::memory_order_relaxed) && !DsrHigh();
      pollfd fds[2] = {{txWakeFd_, POLLIN, 0},
                       {fd_, static_cast<short>(heldByDsr ? 0 : POLLOUT), 0}};
      const int n = ::poll(fds, 2, heldByDsr ? (wait < 0 ? 5 : std::min(wait, 5)) : wait);
      if (n < 0) {
        if (errno == EINTR) continue;
        status = IoStatus::Failed;
        break;
      }
      if (fds[0].revents & POLLIN) Consume(txWakeFd_);
      if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        status = IoStatus::Failed;
        break;
      }
      if (fds[1].revents & POLLOUT) {
        // The room may be the purge's own flush: the abort is looked at again under its lock.
        std::lock_guard<std::mutex> guard(txLock_);
        if (txAborts_.load() != writeAborts_ || !WriteSome()) status = IoStatus::Failed;
      }
    }
    writeWaiting_.store(false);
    done = writeDone_;
    return status;
  }

  IoStatus WriteNow(const void* buffer, std::int32_t count, std::int32_t& done) override {
    done = 0;
    if (dsrFlow_.load(std::memory_order_relaxed) && !DsrHigh()) return IoStatus::Done;
    std::lock_guard<std::mutex> guard(txLock_);
    const bool ok = WriteWhatFits(static_cast<const std::uint8_t*>(buffer), count, done);
    return ok ? IoStatus::Done : IoStatus::Failed;
  }

  bool FlushOutput() override {
    // tcdrain; a purge of the output queue ends it early.
    return ioctl(fd_, TCSBRK, 1) == 0;
  }

 private:
  bool Flush(int queue) { return ioctl(fd_, TCFLSH, queue) == 0; }

  bool SetModemLine(int line, bool on) {
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    return Unsupported(errno);
  }

  bool DsrHigh() {
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return true;  // no modem lines: nothing holds us
    return (lines & TIOCM_DSR) != 0;
  }

  // Transmit worker. false when the device failed.
  bool WriteSome() { return WriteWhatFits(writeBuffer_, writeCount_, writeDone_); }

  // Writes until everything went out or the driver's queue is full; false when the device
  // failed. done counts on from its value.
  bool WriteWhatFits(const std::uint8_t* buffer, std::int32_t count, std::int32_t& done) {
    while (done < count) {
      const ssize_t n = ::write(fd_, buffer + done, static_cast<std::size_t>(count - done));
      if (n > 0) {
        done += static_cast<std::int32_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return n < 0 && errno == EAGAIN;
    }
    return true;
  }

  IoStatus AdvanceRead(std::int32_t& done) {
    std::lock_guard<std::mutex> guard(lock_);
    done = readDone_;
    if (!readPending_) return IoStatus::Failed;
    if (rxAborts_ != readAborts_) return EndReadLocked(IoStatus::Failed, done);
    Drain();
    readDone_ += Take(readBuffer_ + readDone_, readCount_ - readDone_);
    done = readDone_;
    if (readDone_ == readCount_) return EndReadLocked(IoStatus::Done, done);
    if (gone_) return EndReadLocked(IoStatus::Failed, done);
    if (Clock::now() >= readDeadline_) return EndReadLocked(IoStatus::Done, done);
    return IoStatus::Pending;
  }

  IoStatus EndRead(IoStatus status, std::int32_t& done) {
    std::lock_guard<std::mutex> guard(lock_);
    return EndReadLocked(status, done);
  }

  IoStatus EndReadLocked(IoStatus status, std::int32_t& done) {
    readPending_ = false;
    done = readDone_;
    return status;
  }

  // lock_ held. Moves everything the driver has into input_, decoding the marks.
  void Drain() {
    std::uint8_t raw[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, raw, sizeof raw);
      if (n > 0) {
        Decode(raw, static_cast<std::size_t>(n));
        // A short read emptied the driver's queue: asking again would only hear EAGAIN.
        if (static_cast<std::size_t>(n) < sizeof raw) return;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      gone_ = true;  // end of file (hang-up) or EIO: the device has vanished
      return;
    }
  }

  // lock_ held.
  void Decode(const std::uint8_t* raw, std::size_t n) {
    std::size_t dropped = 0;
    const MarkDecoder::Found found = decoder_.Decode(raw, n, input_, kInputLimit, dropped);
    if (dropped != 0) errors_ |= kCeRxOver;
    if (found.breaks != 0) InBandEvent(kEvBreak, kCeBreak);
    if (found.badCharacters != 0) InBandEvent(kEvErr, parityChecked_ ? kCeRxParity : kCeFrame);
  }

  // lock_ held. Where the driver counts errors its counters are exact; the marks in the input
  // only tell us when it does not.
  void InBandEvent(std::uint32_t event, std::uint32_t error) {
    if (!haveCounters_) errors_ |= error;
    pendingEvents_ |= event;
    Signal(eventWakeFd_);
  }

  static std::uint32_t CounterErrors(const serial_icounter_struct& before,
                                     const serial_icounter_struct& now) {
    std::uint32_t errors = 0;
    if (now.overrun != before.overrun || now.buf_overrun != before.buf_overrun)
      errors |= kCeOverrun;
    if (now.parity != before.parity) errors |= kCeRxParity;
    if (now.frame != before.frame) errors |= kCeFrame;
    if (now.brk != before.brk) errors |= kCeBreak;
    return errors;
  }

  // lock_ held: turns changes of the driver's counters into line events.
  void CollectCounterEvents() {
    if (!haveCounters_) return;
    serial_icounter_struct now{};
    if (ioctl(fd_, TIOCGICOUNT, &now) != 0) return;
    const std::uint32_t changed = CounterErrors(eventCounters_, now);
    eventCounters_ = now;
    if (changed & kCeBreak) pendingEvents_ |= kEvBreak;
    if (changed & (kCeOverrun | kCeRxParity | kCeFrame)) pendingEvents_ |= kEvErr;
  }

  // lock_ held.
  std::int32_t Take(std::uint8_t* to, std::int32_t count) {
    const auto n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), input_.size());
    if (n == 0) return 0;
    std::memcpy(to, input_.data(), n);
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(n));
    return static_cast<std::int32_t>(n);
  }

  // lock_ held.
  void FillSettings(const LineTermios& line) {
    using namespace commflag;
    settings_.BaudRate = line.bitRate;
    settings_.ByteSize = static_cast<std::uint8_t>(line.dataBits);
    settings_.Parity = static_cast<std::uint8_t>(line.parity);
    settings_.StopBits = line.twoStopBits ? (line.dataBits == 5 ? 1 : 2) : 0;
    settings_.XonChar = line.xonChar;
    settings_.XoffChar = line.xoffChar;
    std::uint32_t flags = settings_.Flags & ~(kParity | kOutxCtsFlow | kOutX | kInX);
    flags |= kBinary;
    if (line.checkParity) flags |= kParity;
    if (line.xonXoffOut) flags |= kOutX;
    if (line.xonXoffIn) flags |= kInX;
    if (line.rtsCts)
      flags = (flags & ~(3u << kRtsControlShift)) | kOutxCtsFlow | (2u << kRtsControlShift);
    settings_.Flags = flags;
  }

  const int fd_;
  int eventWakeFd_ = -1;  // wakes WaitCommEvent: Close, SetCommMask(0) or an in-band event
  int txWakeFd_ = -1;     // ends WaitWrite's poll after a purge of output
  int epollFd_ = -1;
  // Ends PollRead's wait: a read waker or a purge of input. Shared with the read wakers.
  const std::shared_ptr<WakeFd> readWake_ = std::make_shared<WakeFd>();
  LowLatency lowLatency_;  // constructor and destructor only
  SavedTermios savedLine_;  // the line as Open found it; constructor and destructor only

  std::mutex lock_;
  // Guarded by lock_.
  CommLineSettings settings_;
  CommTimeouts timeouts_;
  bool parityChecked_ = false;
  std::uint32_t mask_ = 0;
  bool inputWatched_ = true;  // the descriptor's epoll registration includes EPOLLIN
  std::uint32_t pendingEvents_ = 0;
  bool woken_ = false;
  bool gone_ = false;
  std::uint32_t errors_ = 0;
  Bytes input_;  // received and decoded, not yet read
  MarkDecoder decoder_;
  bool haveCounters_ = false;  // set in the constructor, read-only afterwards
  serial_icounter_struct eventCounters_{};
  serial_icounter_struct errorCounters_{};
  std::uint64_t rxAborts_ = 0;
  // The one read in progress (UI thread; guarded by lock_ as it shares the input).
  bool readPending_ = false;
  std::uint8_t* readBuffer_ = nullptr;
  std::int32_t readCount_ = 0;
  std::int32_t readDone_ = 0;
  std::uint64_t readAborts_ = 0;
  Clock::time_point readDeadline_;

  // Held while output is purged and while a write moves bytes (started, resumed or at once), so
  // that a purge never falls between a write's look at the abort count and its bytes.
  std::mutex txLock_;
  // Any thread.
  std::atomic<std::uint64_t> txAborts_{0};
  std::atomic<bool> writeWaiting_{false};  // WaitWrite may be in its poll: a purge must wake it
  std::atomic<bool> dsrFlow_{false};
  // The one write in progress: transmit worker only.
  const std::uint8_t* writeBuffer_ = nullptr;
  std::int32_t writeCount_ = 0;
  std::int32_t writeDone_ = 0;
  std::uint64_t writeAborts_ = 0;
};

OpenedDevice OpenLinuxCommDevice(const std::string& path) {
  const auto refused = [](int error, std::vector<std::string> holders = {}) {
    return OpenedDevice{nullptr, OpenError{OpenErrorKindOf(error), error, std::move(holders)}};
  };
  // Refused before it is opened, as opening a port already changes its modem lines: the user's
  // own terminal, and a port that another program uses without taking our lock (a terminal
  // program, a `cat`), which would take the board's replies away.
  if (IsControllingTerminal(path)) return {nullptr, {OpenErrorKind::OwnTerminal, 0, {}}};
  // Without a controlling terminal /dev/tty opens nothing, which is no absent port either.
  if (IsTerminalAlias(path)) return {nullptr, {OpenErrorKind::NotSerial, 0, {}}};
  if (PortHolders found = FindPortHolders(path); !found.Empty())
    return {nullptr,
            {OpenErrorKind::Busy, 0, std::move(found.holders), std::move(found.staleLocks)}};
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refused(errno);
  // TIOCEXCL alone does not stop a second opener with root rights; the advisory lock does, for
  // every program that takes it.
  const int failure = !isatty(fd) ? ENOTTY : flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
  if (failure != 0) {
    ::close(fd);
    return refused(failure);
  }
  (void)ioctl(fd, TIOCEXCL);
  auto device = std::make_unique<LinuxCommDevice>(fd, path);
  // What failed (an eventfd, epoll) has left no code that later calls did not overwrite.
  if (!device->Usable()) return {nullptr, {OpenErrorKind::Other, 0, {}}};
  return {std::move(device), {}};
}

}  // namespace palvek::os_linux
