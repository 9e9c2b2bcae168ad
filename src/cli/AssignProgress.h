// The progress sink of palvekctl assign: a write shows its progress line as in `write`; the
// reads that wait for a servo stay out of sight (one every moment would flicker over the
// request shown meanwhile). Both feed the trace, which tells afterwards why an operation failed.
//
// Threads: the UI thread only. Switched only between operations, never inside one.
#pragma once

#include <string>

#include "cli/CliSinks.h"
#include "cli/Console.h"
#include "cli/SequenceTrace.h"
#include "servo/ProgressSink.h"

namespace palvek::cli {

class AssignProgress final : public ProgressSink {
 public:
  AssignProgress(Console& console, SequenceTrace& trace)
      : quietConsole_(nullptr, false), shown_(console, trace), quiet_(quietConsole_, trace) {}

  void Show(bool shown) { active_ = shown ? &shown_ : &quiet_; }

  void ShowProgress(int maximum, const std::string& message) override {
    active_->ShowProgress(maximum, message);
  }
  void StepProgress(const std::string& message) override { active_->StepProgress(message); }
  void SetProgress(int position, const std::string& message) override {
    active_->SetProgress(position, message);
  }
  void HideProgress() override { active_->HideProgress(); }
  std::string Message() const override { return active_->Message(); }

 private:
  Console quietConsole_;  // no terminal: draws nothing, and is never given a line
  CliProgress shown_;
  CliProgress quiet_;
  ProgressSink* active_ = &quiet_;
};

}  // namespace palvek::cli
