// Holds back a request to stop palvekctl (Ctrl-C, Ctrl-Break, SIGTERM, a terminal hanging up)
// while a write runs: a write cut off between its ID write and its ROM write would leave the
// servo half set up. The request is remembered, a notice is printed at once, and the caller
// stops as soon as the write has ended. Before the write has begun to change the servo, a
// request may instead end the work at once: the deferral starts stoppable, and holds only from
// Hold on.
//
// Threads: one deferral at a time, created and destroyed on the main thread; the request is
// recorded from a signal handler (or the console's control thread) through the lock-free state
// below, and read on the main thread.
#pragma once

#include <atomic>
#include <string>

namespace palvek::cli {

class InterruptDeferral {
 public:
  // holdNotice: one line, printed to standard error when the first request arrives while
  // requests are held. stopNotice: printed instead when it arrives before Hold, and the caller
  // is to stop at once; without one, requests are held from the start. writeNotice: printed in
  // place of holdNotice while the caller says a write is under way (WriteUnderWay).
  explicit InterruptDeferral(std::string holdNotice, std::string stopNotice = {},
                             std::string writeNotice = {});
  ~InterruptDeferral();  // stops holding requests back; a held one is not delivered again
  InterruptDeferral(const InterruptDeferral&) = delete;
  InterruptDeferral& operator=(const InterruptDeferral&) = delete;

  bool Requested() const;
  // From now on requests are held. False when one came before: the caller stops instead.
  bool Hold();
  // Whether a write is under way, so that a request is told the write is finished first.
  void WriteUnderWay(bool underWay);

 private:
  std::string holdNotice_;
  std::string stopNotice_;
  std::string writeNotice_;
};

namespace interrupt {

// Where a request stands. Changed only by compare-and-swap, so that the handler and Hold agree
// on whether a request came before holding began, and so which notice it got.
enum Phase : int { kStoppable, kStopRequested, kHolding, kHeldRequest };
static_assert(std::atomic<int>::is_always_lock_free, "touched from a signal handler");

inline std::atomic<int> phase{kHolding};
inline std::atomic<const std::string*> stopNotice{nullptr};
inline std::atomic<const std::string*> holdNotice{nullptr};

// The handler's part: records the first request and gives the notice to print (nullptr: none).
inline const std::string* Record() {
  int expected = kStoppable;
  if (phase.compare_exchange_strong(expected, kStopRequested)) return stopNotice.load();
  expected = kHolding;
  if (phase.compare_exchange_strong(expected, kHeldRequest)) return holdNotice.load();
  return nullptr;
}

// The main thread's part of a deferral, the same on every system.
inline void Begin(const std::string& hold, const std::string& stop) {
  holdNotice = &hold;
  stopNotice = stop.empty() ? nullptr : &stop;
  phase = stop.empty() ? kHolding : kStoppable;
}
inline void End() {
  holdNotice = nullptr;
  stopNotice = nullptr;
}
inline bool Requested() {
  const int now = phase.load();
  return now == kStopRequested || now == kHeldRequest;
}
inline bool Hold() {
  int expected = kStoppable;
  return phase.compare_exchange_strong(expected, kHolding) || expected != kStopRequested;
}

}  // namespace interrupt

inline void InterruptDeferral::WriteUnderWay(bool underWay) {
  if (!writeNotice_.empty()) interrupt::holdNotice = underWay ? &writeNotice_ : &holdNotice_;
}

}  // namespace palvek::cli
