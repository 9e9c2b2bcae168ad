// Runs a stretch of the link with a shorter receive timeout than the operation's, and puts the
// operation's own back afterwards: the quick probe round and the quiet wait after a short reply.
//
// Threads: UI thread only, like the component it adjusts.
#pragma once

#include "serial/CommX.h"

namespace palvek {

class ReceiveTimeoutScope {
 public:
  ReceiveTimeoutScope(TCommX& comm, int timeoutMs) : comm_(comm), saved_(comm.TimeOutReceive()) {
    comm_.SetTimeOutReceive(timeoutMs);
  }
  // Puts the saved timeout back; the component's refusal (ECommError) passes to the caller.
  void Restore() {
    if (restored_) return;
    restored_ = true;
    comm_.SetTimeOutReceive(saved_);
  }
  // Only reached without Restore when an error is already on its way out: a second refusal here
  // would add nothing to it.
  ~ReceiveTimeoutScope() {
    try {
      Restore();
    } catch (...) {
    }
  }
  ReceiveTimeoutScope(const ReceiveTimeoutScope&) = delete;
  ReceiveTimeoutScope& operator=(const ReceiveTimeoutScope&) = delete;

 private:
  TCommX& comm_;
  const int saved_;
  bool restored_ = false;
};

}  // namespace palvek
