// The sinks and host palvekctl hands to the servo operations: the monitor goes to stderr when
// asked for, the progress indicator becomes a progress line on a terminal, and both feed the
// trace that explains a failure afterwards. UI thread only, like the operations themselves.
#pragma once

#include <string>

#include "board/MonitorSink.h"
#include "cli/Console.h"
#include "cli/SequenceTrace.h"
#include "servo/OperationHost.h"
#include "servo/ProgressSink.h"

namespace palvek::cli {

class CliMonitor final : public MonitorSink {
 public:
  // console: where the lines are shown, or nullptr to keep them out of sight.
  CliMonitor(Console* console, SequenceTrace& trace) : console_(console), trace_(trace) {}
  void Clear() override { trace_.Clear(); }
  void AppendLine(const std::string& line) override;

 private:
  Console* console_;
  SequenceTrace& trace_;
};

class CliProgress final : public ProgressSink {
 public:
  CliProgress(Console& console, SequenceTrace& trace) : console_(console), trace_(trace) {}
  void ShowProgress(int maximum, const std::string& message) override;
  void StepProgress(const std::string& message) override;
  void SetProgress(int position, const std::string& message) override;
  void HideProgress() override;
  std::string Message() const override { return message_; }

 private:
  void Draw();

  Console& console_;
  SequenceTrace& trace_;
  int maximum_ = 0;
  int position_ = 0;
  bool shown_ = false;
  std::string message_;
};

// palvekctl prints its own outcome, so the GUI's message box and window state have nothing to
// do here; the found servo is taken from the operation's result.
class CliHost final : public OperationHost {
 public:
  void SetWindowEnabled(bool) override {}
  void ShowFound(int, int) override {}
  void ShowMessage(const std::string&, const std::string&) override {}
};

}  // namespace palvek::cli
