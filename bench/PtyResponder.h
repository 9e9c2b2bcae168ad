// The far end of the latency benchmarks: a pseudo-terminal whose master side answers every
// 10-byte probe with a 5-byte reply at once, from its own thread. No line timing: what is left
// is the cost of the host side, which is what the benchmarks compare.
//
// Threads: the responder thread owns the master fd and its input buffer; silent_ is the only
// state shared with the caller (atomic).
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "serial/Bytes.h"

namespace palvek::bench {

// The memory read of two bytes at 0x0000 and a well-formed 5-byte reply to it.
extern const Bytes kProbeFrame;
extern const Bytes kProbeReply;

class PtyResponder {
 public:
  PtyResponder();  // throws std::runtime_error when no pty can be had
  ~PtyResponder();
  PtyResponder(const PtyResponder&) = delete;
  PtyResponder& operator=(const PtyResponder&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  // A silent responder takes the probes and never answers.
  void SetSilent(bool silent) { silent_.store(silent, std::memory_order_relaxed); }

 private:
  void Serve();

  int master_ = -1;
  int stopFd_ = -1;
  std::string slavePath_;
  std::atomic<bool> silent_{false};
  std::thread thread_;
};

}  // namespace palvek::bench
