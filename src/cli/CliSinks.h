// The sinks and host palvekctl hands to the servo operations: the monitor goes to stderr when
// asked for, and the progress indicator becomes a progress line on a terminal. Why an operation
// failed is told from its result (servo/Failures.h), not from these. UI thread only, like the
// operations themselves.
#pragma once

#include <functional>
#include <string>

#include "board/MonitorSink.h"
#include "cli/Console.h"
#include "text/Language.h"
#include "servo/OperationHost.h"
#include "servo/ProgressSink.h"

namespace palvek::cli {

class CliMonitor final : public MonitorSink {
 public:
  // console: where the lines are shown, or nullptr to keep them out of sight.
  explicit CliMonitor(Console* console) : console_(console) {}
  // A terminal keeps what it was shown.
  void Clear() override {}
  void AppendLine(const std::string& line) override;

 private:
  Console* console_;
};

class CliProgress final : public ProgressSink {
 public:
  // language: of the step labels it is given and shows.
  CliProgress(Console& console, Language language) : console_(console), language_(language) {}
  void ShowProgress(int maximum, const std::string& message) override;
  void StepProgress(const std::string& message) override;
  void SetProgress(int position, const std::string& message) override;
  void HideProgress() override;
  std::string Message() const override { return message_; }
  Language LabelLanguage() const override { return language_; }

 private:
  void Draw();

  Console& console_;
  Language language_;
  int maximum_ = 0;
  int position_ = 0;
  bool shown_ = false;
  std::string message_;
};

// palvekctl prints its own outcome, so the GUI's message box and window state have nothing to
// do here; the found servo is taken from the operation's result. What it answers about stop
// requests is set by the command that runs the operation, for each operation.
class CliHost final : public OperationHost {
 public:
  // language: of the monitor's step and outcome lines, as of every other text palvekctl shows.
  explicit CliHost(Language language) : language_(language) {}
  void SetWindowEnabled(bool) override {}
  void ShowFound(int, int) override {}
  void ShowMessage(const std::string&, const std::string&) override {}
  bool StopRequested() override { return stopRequested && stopRequested(); }
  bool WriteMayBegin() override { return writeMayBegin ? writeMayBegin() : !StopRequested(); }
  Language TextLanguage() const override { return language_; }

  // Unset: no stop request ends an operation, and every write may begin.
  std::function<bool()> stopRequested;
  std::function<bool()> writeMayBegin;

 private:
  Language language_;
};

}  // namespace palvek::cli
