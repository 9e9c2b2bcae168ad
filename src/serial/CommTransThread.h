// The transmit worker: writes the blocks that Write hands over, in order, switches RTS around
// each batch in the half-duplex modes and reports line errors of failed writes.
//
// Threads: Post, the discard flag and the character time are used from the UI thread; Run is
// the worker's own thread. The blocks waiting to be written are guarded by blocksLock_.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "serial/CommWorker.h"

namespace palvek {

class TCustomCommX;
class CommDevice;

class TCommTransThread final : public CommWorker {
 public:
  TCommTransThread(TCustomCommX& owner, CommDevice& device);
  ~TCommTransThread() override;

  // Any thread: appends a block, which belongs to the worker from here on. Throws
  // std::bad_alloc only, and then the block stays with the caller.
  void Post(std::int32_t length, std::unique_ptr<std::uint8_t[]>& block);

  // Set by PurgeTrans while it runs: blocks are finished without being written.
  std::atomic<bool> discard{false};
  // Milliseconds of one character on the line, for the RTS steps.
  std::atomic<std::int32_t> characterTime{0};

 private:
  struct Block {
    std::int32_t length;
    std::unique_ptr<std::uint8_t[]> data;
  };

  void Run() override;
  void Wake() override;
  bool TakeBlock(Block& block);
  void WriteBlock(const Block& block, bool& batchStarted);
  bool Stopping() const;
  void StartOfBatch();
  void EndOfBatch();

  TCustomCommX& owner_;
  CommDevice& device_;
  std::mutex blocksLock_;
  std::condition_variable arrived_;  // a block arrived, or the worker is told to end
  std::deque<Block> blocks_;  // guarded by blocksLock_
};

}  // namespace palvek
