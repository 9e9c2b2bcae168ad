// The progress sink of palvekctl assign: a write shows its progress line as in `write`; the
// reads that wait for a servo stay out of sight (one every moment would flicker over the
// request shown meanwhile).
//
// Threads: the UI thread only. Switched only between operations, never inside one.
#pragma once

#include <string>

#include "cli/CliSinks.h"
#include "cli/Console.h"
#include "servo/ProgressSink.h"

namespace palvek::cli {

class AssignProgress final : public ProgressSink {
 public:
  // language: of the step labels, as in `write`.
  explicit AssignProgress(Console& console, Language language = Language::Japanese)
      : quietConsole_(nullptr, false), shown_(console, language), quiet_(quietConsole_, language) {}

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
  Language LabelLanguage() const override { return active_->LabelLanguage(); }

 private:
  Console quietConsole_;  // no terminal: draws nothing, and is never given a line
  CliProgress shown_;
  CliProgress quiet_;
  ProgressSink* active_ = &quiet_;
};

}  // namespace palvek::cli
