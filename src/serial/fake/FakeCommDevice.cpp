/*
 * Plays a serial port in memory: the device half reads, changes and waits on state held in a
 * shared FakeLine, while the test changes the same state from the other side. Both sides meet
 * under the line's lock_, and changes that can end a wait notify changed_. Input flows from Send
 * through input_ into the buffer given to StartRead; output flows from StartWrite or WriteNow into
 * written_. An operation that comes back Pending is finished by PollRead or WaitWrite, using the
 * buffer, count and abort count saved at its start. A line is named through FakePorts before its
 * path can be opened.
 */
#include "serial/fake/FakeCommDevice.h"

#include <algorithm>
#include <cstring>

namespace palvek {

using namespace std::chrono;

// ---------------------------------------------------------------------------------------------
// The device end

class FakeCommDevice final : public CommDevice {
 public:
  explicit FakeCommDevice(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}

  // Frees the path for the next open, which is Busy while deviceOpen_ is set. The line itself
  // lives on in its other owners, so the log and written bytes can still be read.
  ~FakeCommDevice() override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    line_->deviceOpen_ = false;
    line_->Record("CloseDevice", 0);
    line_->changed_.notify_all();
  }

  bool SetupComm(std::uint32_t inQueue, std::uint32_t outQueue) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    // Only the input queue size reaches the log; neither size limits what the line holds.
    line_->Record("SetupComm", inQueue);
    (void)outQueue;
    return !line_->vanished_ && !line_->refuseSetupComm_;
  }

  bool Purge(std::uint32_t flags) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    line_->Record("Purge", flags);
    if (flags & kPurgeRxClear) line_->input_.clear();
    // Aborts are counted, not flagged: an operation compares the count with the one it saved at
    // its start, so a purge ends only what was already in progress and needs no reset afterwards.
    if (flags & kPurgeRxAbort) ++line_->rxAborts_;
    if (flags & kPurgeTxAbort) ++line_->txAborts_;
    line_->changed_.notify_all();
    return !line_->vanished_;
  }

  bool GetCommState(CommLineSettings& settings) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    settings = line_->state_;
    return !line_->vanished_;
  }

  bool SetCommState(const CommLineSettings& settings) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    line_->Record("SetCommState", settings.Flags);
    // The predicate runs with lock_ held, and std::mutex is not recursive, so it must not call
    // FakeLine members that lock. A refused record leaves state_ as it was.
    if (line_->vanished_ || (line_->refuseState_ && line_->refuseState_(settings))) return false;
    line_->state_ = settings;
    // The new record stays in force although the call fails. After ReplaceRate(9600, 9000), asking
    // for 9600 returns false, State() shows 9000 with the other new settings, and DTR and RTS keep
    // their levels because the return comes before they are set.
    if (const auto replaced = line_->replacedRates_.find(settings.BaudRate);
        replaced != line_->replacedRates_.end()) {
      line_->state_.BaudRate = replaced->second;
      return false;
    }
    // The control modes set the lines' resting levels, as a driver does.
    const std::uint32_t dtr = commflag::DtrControl(settings.Flags);
    const std::uint32_t rts = commflag::RtsControl(settings.Flags);
    // A control value of 2 leaves the level alone and 1 raises it; 0 lowers it.
    if (dtr != 2) line_->dtr_ = dtr == 1;
    if (rts != 2) line_->rts_ = rts == 1;
    return true;
  }

  bool GetCommTimeouts(CommTimeouts& timeouts) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    timeouts = line_->timeouts_;
    return !line_->vanished_;
  }

  bool SetCommTimeouts(const CommTimeouts& timeouts) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    line_->Record("SetCommTimeouts", timeouts.ReadTotalTimeoutConstant);
    if (line_->vanished_ || line_->refuseTimeouts_) return false;
    line_->timeouts_ = timeouts;
    return true;
  }

  bool SetCommMask(std::uint32_t mask) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    line_->Record("SetCommMask", mask);
    line_->mask_ = mask;
    // The wake is remembered, so a wait that begins after this call ends as well.
    if (mask == 0) line_->wake_ = true;
    line_->changed_.notify_all();
    return !line_->vanished_;
  }

  bool WaitCommEvent(std::uint32_t& mask) override {
    std::unique_lock<std::mutex> guard(line_->lock_);
    // Losing the line does not end this wait; it only stops events from ending it. The caller
    // sleeps on until WakeEventWait or SetCommMask(0).
    line_->changed_.wait(guard, [this] {
      return line_->wake_ || (!line_->vanished_ && (line_->events_ & line_->mask_) != 0);
    });
    // A wake wins over events that are also pending; those stay in events_ for the next wait.
    if (line_->wake_) {
      line_->wake_ = false;
      mask = 0;
      return false;
    }
    mask = line_->events_ & line_->mask_;
    // Clears events outside the current mask too, so ones remembered under an earlier mask do not
    // surface later.
    line_->events_ = 0;
    return true;
  }

  void WakeEventWait() override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    line_->wake_ = true;
    line_->changed_.notify_all();
  }

  bool ClearCommError(std::uint32_t& errors, std::int32_t& inQueue) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    // On a vanished line neither output is written and the collected errors are kept.
    if (line_->vanished_) return false;
    // Reading the errors resets them, so each flag is reported once, however often it was raised
    // in between.
    errors = line_->errors_;
    line_->errors_ = 0;
    inQueue = static_cast<std::int32_t>(line_->input_.size());
    return true;
  }

  bool EscapeCommFunction(CommEscape function) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    line_->Record("Escape", static_cast<std::uint32_t>(function));
    switch (function) {
      case CommEscape::SetRts:
        line_->rts_ = true;
        break;
      case CommEscape::ClrRts:
        line_->rts_ = false;
        break;
      case CommEscape::SetDtr:
        line_->dtr_ = true;
        break;
      case CommEscape::ClrDtr:
        line_->dtr_ = false;
        break;
    }
    return !line_->vanished_;
  }

  IoStatus StartRead(void* buffer, std::int32_t count, std::int32_t& done) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    done = 0;
    if (line_->vanished_) return IoStatus::Failed;
    // The buffer is kept, not copied: it must stay valid until the read ends.
    readBuffer_ = static_cast<std::uint8_t*>(buffer);
    readCount_ = count;
    readAborts_ = line_->rxAborts_;
    readDeadline_ = steady_clock::now() + milliseconds(line_->timeouts_.ReadTotalTimeoutConstant);
    // Input already queued ends the read at once, even if short: with 3 bytes waiting and a count
    // of 10, done is 3. With a timeout constant of 0 and nothing queued, the read is Done with 0
    // bytes.
    if (!line_->input_.empty() || line_->timeouts_.ReadTotalTimeoutConstant == 0 || count == 0) {
      done = TakeInput(count);
      return IoStatus::Done;
    }
    return IoStatus::Pending;
  }

  IoStatus PollRead(int waitMs, std::int32_t& done) override {
    std::unique_lock<std::mutex> guard(line_->lock_);
    // A negative wait lasts to the read's own deadline; otherwise the earlier of the two ends it.
    const auto until = waitMs < 0
                           ? readDeadline_
                           : std::min(readDeadline_, steady_clock::now() + milliseconds(waitMs));
    line_->changed_.wait_until(guard, until, [this] { return ReadEnded() || line_->readWake_; });
    // Cleared whatever ended the wait. A waker called before the poll still ends that poll early,
    // but not the one after it.
    line_->readWake_ = false;
    done = 0;
    // Looked at before the input, so an aborted read takes nothing and bytes that were not purged
    // remain for the next read.
    if (line_->vanished_ || line_->rxAborts_ != readAborts_) return IoStatus::Failed;
    // Unlike StartRead, this holds out for the full count until the deadline. With 4 of 10 bytes
    // in and time left, the result is Pending, done is 0 and the 4 bytes stay in input_; at the
    // deadline they are taken and the read is Done with 4.
    if (static_cast<std::int32_t>(line_->input_.size()) >= readCount_ ||
        steady_clock::now() >= readDeadline_) {
      done = TakeInput(readCount_);
      return IoStatus::Done;
    }
    return IoStatus::Pending;
  }

  std::function<void()> ReadWaker() override {
    // The line outlives the device, so the waker may outlive it too.
    return [line = line_] {
      std::lock_guard<std::mutex> guard(line->lock_);
      line->readWake_ = true;
      line->changed_.notify_all();
    };
  }

  IoStatus StartWrite(const void* buffer, std::int32_t count, std::int32_t& done) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    done = 0;
    // Logged before the vanished check, so a failed start counts among the write lengths too.
    line_->writeLengths_.push_back(count);
    line_->Record("StartWrite", static_cast<std::uint32_t>(count));
    if (line_->vanished_) return IoStatus::Failed;
    writeBuffer_ = static_cast<const std::uint8_t*>(buffer);
    writeCount_ = count;
    writeAborts_ = line_->txAborts_;
    if (!line_->holdWrites_) {
      done = Transmit();
      return IoStatus::Done;
    }
    // Lets a WaitUntil predicate see that a write is being held, so a test can purge or release it
    // at a known moment.
    line_->writePending_ = true;
    line_->changed_.notify_all();
    return IoStatus::Pending;
  }

  // Looks at the abort count and transmits under the line's lock, which Purge takes too: the
  // purge and the resumed write are atomic, as the interface asks.
  IoStatus WaitWrite(std::int32_t& done) override {
    std::unique_lock<std::mutex> guard(line_->lock_);
    const std::uint32_t limit = line_->timeouts_.WriteTotalTimeoutConstant;
    auto ended = [this] {
      return !line_->holdWrites_ || line_->vanished_ || line_->txAborts_ != writeAborts_;
    };
    // A limit of 0 waits without end. The plain wait returns nothing, hence the comma that
    // supplies true; wait_for returns false only if the time ran out with the condition still
    // unmet.
    const bool ok = limit == 0 ? (line_->changed_.wait(guard, ended), true)
                               : line_->changed_.wait_for(guard, milliseconds(limit), ended);
    line_->writePending_ = false;
    line_->changed_.notify_all();
    done = 0;
    if (!ok) {
      line_->Record("WriteTimedOut", 0);
      return IoStatus::Done;  // held past the write timeout: ends with nothing written
    }
    // Checked before transmitting: if the hold was lifted and the output aborted before this
    // thread woke, the write still sends nothing.
    if (line_->vanished_ || line_->txAborts_ != writeAborts_) {
      line_->Record("WriteAborted", 0);
      return IoStatus::Failed;
    }
    done = Transmit();
    return IoStatus::Done;
  }

  IoStatus WriteNow(const void* buffer, std::int32_t count, std::int32_t& done) override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    done = 0;
    line_->Record("WriteNow", static_cast<std::uint32_t>(count));
    if (line_->vanished_) return IoStatus::Failed;
    // The attempt is in the call log by now, but not in writeLengths_, which gets the length only
    // when the bytes are taken.
    if (line_->holdWrites_) return IoStatus::Done;  // held output takes nothing
    line_->writeLengths_.push_back(count);
    writeBuffer_ = static_cast<const std::uint8_t*>(buffer);
    writeCount_ = count;
    done = Transmit();
    return IoStatus::Done;
  }

  // Writes reach the far end when they complete; nothing is left to go out.
  bool FlushOutput() override {
    std::lock_guard<std::mutex> guard(line_->lock_);
    line_->Record("FlushOutput", 0);
    return !line_->vanished_;
  }

 private:
  // lock_ held for all of these.
  bool ReadEnded() const {
    // The deadline is left out here because PollRead's timed wait covers it.
    return line_->vanished_ || line_->rxAborts_ != readAborts_ ||
           static_cast<std::int32_t>(line_->input_.size()) >= readCount_;
  }
  std::int32_t TakeInput(std::int32_t count) {
    // count must not be negative, as the cast would turn it into a huge size and the whole queue
    // would be copied.
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), line_->input_.size());
    if (n > 0) std::memcpy(readBuffer_, line_->input_.data(), n);
    line_->input_.erase(line_->input_.begin(), line_->input_.begin() + static_cast<long>(n));
    return static_cast<std::int32_t>(n);
  }
  std::int32_t Transmit() {
    // Takes the whole write in one step, so a fake write moves all of its bytes or none.
    line_->written_.insert(line_->written_.end(), writeBuffer_, writeBuffer_ + writeCount_);
    line_->changed_.notify_all();
    return writeCount_;
  }

  std::shared_ptr<FakeLine> line_;
  // The one read (UI thread) and the one write (transmit worker) in progress.
  std::uint8_t* readBuffer_ = nullptr;
  std::int32_t readCount_ = 0;
  std::uint64_t readAborts_ = 0;
  steady_clock::time_point readDeadline_;
  const std::uint8_t* writeBuffer_ = nullptr;
  std::int32_t writeCount_ = 0;
  std::uint64_t writeAborts_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The far end and the script

void FakeLine::Record(const std::string& name, std::uint32_t value) {
  // Called with lock_ held, so the log's order is the order in which the calls got the lock.
  calls_.push_back(Call{name, value, Clock::now()});
}

// An empty function lifts the refusal, as SetCommState tests for one before calling it.
void FakeLine::RefuseState(std::function<bool(const CommLineSettings&)> refuse) {
  std::lock_guard<std::mutex> guard(lock_);
  refuseState_ = std::move(refuse);
}

void FakeLine::ReplaceRate(std::uint32_t asked, std::uint32_t made) {
  std::lock_guard<std::mutex> guard(lock_);
  replacedRates_[asked] = made;
}

void FakeLine::SetDriverState(const CommLineSettings& settings) {
  std::lock_guard<std::mutex> guard(lock_);
  // Bypasses refusals and replaced rates, and leaves the DTR and RTS levels and the call log
  // untouched.
  state_ = settings;
}

void FakeLine::RefuseSetupComm(bool refuse) {
  std::lock_guard<std::mutex> guard(lock_);
  refuseSetupComm_ = refuse;
}

void FakeLine::RefuseTimeouts(bool refuse) {
  std::lock_guard<std::mutex> guard(lock_);
  refuseTimeouts_ = refuse;
}

void FakeLine::HoldWrites(bool hold) {
  std::lock_guard<std::mutex> guard(lock_);
  holdWrites_ = hold;
  // Wakes a WaitWrite whose write was held; that thread, not this one, then moves the bytes.
  changed_.notify_all();
}

void FakeLine::Vanish() {
  std::lock_guard<std::mutex> guard(lock_);
  vanished_ = true;
  // A pending read or held write wakes and fails. The state lasts until the path is opened again.
  changed_.notify_all();
}

void FakeLine::Send(const Bytes& bytes, std::uint32_t ceFlags) {
  std::lock_guard<std::mutex> guard(lock_);
  input_.insert(input_.end(), bytes.begin(), bytes.end());
  errors_ |= ceFlags;
  // Like a driver, only the events selected when they occur are remembered for a wait.
  std::uint32_t occurred = bytes.empty() ? 0u : kEvRxChar;
  // Errors and a break are separate events. Sending one byte with kCeBreak while only kEvRxChar is
  // selected remembers just kEvRxChar, yet ClearCommError still reports the break.
  if (ceFlags & ~kCeBreak) occurred |= kEvErr;
  if (ceFlags & kCeBreak) occurred |= kEvBreak;
  events_ |= occurred & mask_;
  changed_.notify_all();
}

void FakeLine::SetPendingErrors(std::uint32_t ceFlags) {
  std::lock_guard<std::mutex> guard(lock_);
  errors_ |= ceFlags;
}

Bytes FakeLine::Written() const {
  std::lock_guard<std::mutex> guard(lock_);
  return written_;
}

std::vector<std::int32_t> FakeLine::WriteLengths() const {
  std::lock_guard<std::mutex> guard(lock_);
  return writeLengths_;
}

std::vector<FakeLine::Call> FakeLine::Calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

std::vector<FakeLine::Call> FakeLine::CallsNamed(const std::string& name) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<Call> named;
  for (const Call& call : calls_)
    if (call.name == name) named.push_back(call);
  return named;
}

CommLineSettings FakeLine::State() const {
  std::lock_guard<std::mutex> guard(lock_);
  return state_;
}

CommTimeouts FakeLine::Timeouts() const {
  std::lock_guard<std::mutex> guard(lock_);
  return timeouts_;
}

bool FakeLine::Rts() const {
  std::lock_guard<std::mutex> guard(lock_);
  return rts_;
}

bool FakeLine::Dtr() const {
  std::lock_guard<std::mutex> guard(lock_);
  return dtr_;
}

bool FakeLine::DeviceOpen() const {
  std::lock_guard<std::mutex> guard(lock_);
  return deviceOpen_;
}

std::int32_t FakeLine::InputCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<std::int32_t>(input_.size());
}

bool FakeLine::WaitUntil(const std::function<bool(const FakeLine&)>& ready,
                         std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> guard(lock_);
  // The predicate is tried before any waiting, so a condition that already holds returns at once.
  // It runs under lock_ and must use the Locked views: Written() or Calls() would lock the same
  // mutex again.
  return changed_.wait_for(guard, timeout, [&] { return ready(*this); });
}

std::shared_ptr<FakeLine> FakePorts::Line(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  // Naming a path is what makes it exist for the opener; later calls return the same line.
  auto& line = lines_[path];
  if (!line) line = std::make_shared<FakeLine>();
  return line;
}

DeviceOpener FakePorts::Opener() {
  // Captures this, so the FakePorts object must outlive the opener.
  return [this](const std::string& path) -> OpenedDevice {
    std::shared_ptr<FakeLine> line;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Uses find, since indexing would add the unknown path to the map.
      auto found = lines_.find(path);
      if (found == lines_.end()) return {nullptr, {OpenErrorKind::Absent, 0, {}}};
      // The copied pointer keeps the line alive once the map's lock is released, so the two locks
      // are never held together here.
      line = found->second;
    }
    std::lock_guard<std::mutex> guard(line->lock_);
    // Exclusive, like the real thing.
    if (line->deviceOpen_) return {nullptr, {OpenErrorKind::Busy, 0, {}}};
    line->deviceOpen_ = true;
    // Opening brings a vanished line back, but queued input, errors, settings, script and log
    // carry over from the previous device.
    line->vanished_ = false;
    line->Record("OpenDevice", 0);
    return {std::make_unique<FakeCommDevice>(line), {}};
  };
}

}  // namespace palvek
