// Holds back a request to stop palvekctl (Ctrl-C, Ctrl-Break, SIGTERM, a terminal hanging up)
// while a write runs: a write cut off between its ID write and its ROM write would leave the
// servo half set up. The request is remembered, a notice is printed at once, and the caller
// stops as soon as the write has ended.
//
// Threads: one deferral at a time, created and destroyed on the main thread; the request flag
// is set from a signal handler (or the console's control thread) and read on the main thread.
#pragma once

#include <string>

namespace palvek::cli {

class InterruptDeferral {
 public:
  // notice: one line, printed to standard error when the first request arrives.
  explicit InterruptDeferral(std::string notice);
  ~InterruptDeferral();  // stops holding requests back; a held one is not delivered again
  InterruptDeferral(const InterruptDeferral&) = delete;
  InterruptDeferral& operator=(const InterruptDeferral&) = delete;

  bool Requested() const;

 private:
  std::string notice_;
};

}  // namespace palvek::cli
