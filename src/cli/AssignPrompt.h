// The person at the board as palvekctl assign meets them: the request shown on standard error
// (with a spinner on a terminal, once as a line otherwise), q read from standard input, and
// stop requests (Ctrl-C, SIGTERM) as the run's InterruptDeferral holds them.
//
// Threads: the main thread only.
#pragma once

#include <string>

#include "cli/AssignKeys.h"
#include "cli/AssignLoop.h"
#include "cli/Console.h"
#include "cli/InterruptDeferral.h"
#include "cli/Messages.h"

namespace palvek::cli {

class AssignPrompt final : public AssignPerson {
 public:
  // The spinner turns, and keys and stop requests are looked at, this often (ms).
  static constexpr int kTurnMs = 100;

  AssignPrompt(Console& console, const Messages& messages, AssignKeys& keys,
               InterruptDeferral& deferral)
      : console_(console), msgs_(messages), keys_(keys), deferral_(deferral) {}

  bool Wait(AssignAsk ask, int id, int ms) override;
  void Clear() override { console_.ClearBar(); }
  bool QuitPressed() override { return keys_.WaitForQuit(0); }
  bool StopRequested() const override { return deferral_.Requested(); }
  void WriteUnderWay(bool underWay) override { deferral_.WriteUnderWay(underWay); }

 private:
  std::string Request(AssignAsk ask, int id) const;

  Console& console_;
  const Messages& msgs_;
  AssignKeys& keys_;
  InterruptDeferral& deferral_;
  std::string shown_;  // the request last printed as a line, when err is no terminal
  unsigned turn_ = 0;
};

}  // namespace palvek::cli
