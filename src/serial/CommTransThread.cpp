#include "serial/CommTransThread.h"

#include <chrono>

#include "serial/CommX.h"
#include "serial/Pauses.h"

namespace palvek {

namespace {
std::chrono::milliseconds CharacterTime(const std::atomic<std::int32_t>& ms) {
  return std::chrono::milliseconds(ms.load(std::memory_order_relaxed));
}
}  // namespace

TCommTransThread::TCommTransThread(TCustomCommX& owner, CommDevice& device)
    : owner_(owner), device_(device) {}

TCommTransThread::~TCommTransThread() {
  StopAndJoin();
}

void TCommTransThread::Post(std::int32_t length, std::unique_ptr<std::uint8_t[]>& block) {
  {
    std::lock_guard<std::mutex> guard(blocksLock_);
    blocks_.push_back(Block{length, nullptr});
    blocks_.back().data = std::move(block);
  }
  arrived_.notify_one();
}

void TCommTransThread::Wake() {
  // The terminate flag is already set. Taking the lock once means the worker is either before
  // its check of the flag, and sees it, or already waiting, and gets the notify.
  { std::lock_guard<std::mutex> guard(blocksLock_); }
  arrived_.notify_one();
}

bool TCommTransThread::TakeBlock(Block& block) {
  std::lock_guard<std::mutex> guard(blocksLock_);
  if (blocks_.empty()) return false;
  block = std::move(blocks_.front());
  blocks_.pop_front();
  return true;
}

bool TCommTransThread::Stopping() const {
  return discard.load(std::memory_order_acquire) || TerminateRequested();
}

void TCommTransThread::Run() {
  for (;;) {
    bool batchStarted = false;
    {
      std::unique_lock<std::mutex> guard(blocksLock_);
      arrived_.wait(guard, [this] { return !blocks_.empty() || TerminateRequested(); });
    }
    // One batch: everything taken after this wake-up, including what arrives meanwhile.
    Block block;
    while (TakeBlock(block)) {
      WriteBlock(block, batchStarted);
      block.data.reset();
      owner_.FinishBlock(block.length);
    }
    if (batchStarted) EndOfBatch();
    if (TerminateRequested()) break;
  }
  pauses::Rest(pauses::kWorkerExit);
}

void TCommTransThread::WriteBlock(const Block& block, bool& batchStarted) {
  if (Stopping()) return;
  if (!batchStarted) {
    batchStarted = true;
    StartOfBatch();
  }
  const std::uint8_t* position = block.data.get();
  std::int32_t remaining = block.length;
  while (!Stopping()) {
    std::int32_t written = 0;
    IoStatus status;
    {
      std::lock_guard<std::mutex> guard(owner_.writeLock_);
      // Looked at again under the lock: a PurgeTrans that purged since the loop's check would
      // otherwise see this block go out after its purge, and stop waiting once it was done.
      if (Stopping()) return;
      status = device_.StartWrite(position, remaining, written);
    }
    if (status == IoStatus::Done) return;
    if (status == IoStatus::Failed) {
      owner_.ReportLineErrors(device_);
      return;
    }
    status = device_.WaitWrite(written);
    if (status == IoStatus::Done) return;
    owner_.ReportLineErrors(device_);
    // Go on with the rest only when the failed write made progress: a device that fails every
    // write without moving a byte would otherwise keep the worker spinning.
    if (written <= 0 || written >= remaining) return;
    position += written;
    remaining -= written;
  }
}

void TCommTransThread::StartOfBatch() {
  const TCommFlowCtrls mode = owner_.FlowCtrl();
  if (mode != cfcHalfHigh && mode != cfcHalfLow) return;
  pauses::Rest(pauses::kLineTurnaround);
  device_.EscapeCommFunction(mode == cfcHalfHigh ? CommEscape::SetRts : CommEscape::ClrRts);
  pauses::Rest(CharacterTime(characterTime));
}

void TCommTransThread::EndOfBatch() {
  const TCommFlowCtrls mode = owner_.FlowCtrl();
  if (mode != cfcHalfHigh && mode != cfcHalfLow) return;
  device_.FlushOutput();
  pauses::Rest(CharacterTime(characterTime));
  device_.EscapeCommFunction(mode == cfcHalfHigh ? CommEscape::ClrRts : CommEscape::SetRts);
}

}  // namespace palvek
