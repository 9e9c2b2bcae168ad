/*
 * Keeps an operation's progress as a position, a maximum and a label, and redraws the console's
 * bar on each change. Until ShowProgress, and after HideProgress, steps still update these but
 * draw nothing.
 */
#include "cli/CliSinks.h"

#include <algorithm>

namespace palvek::cli {

void CliMonitor::AppendLine(const std::string& line) {
  if (console_ != nullptr) console_->Line(line);
}

void CliProgress::ShowProgress(int maximum, const std::string& message) {
  // Never below 0, as std::clamp in SetProgress needs.
  maximum_ = std::max(maximum, 0);
  position_ = 0;
  message_ = message;
  shown_ = true;
  Draw();
}

void CliProgress::StepProgress(const std::string& message) {
  position_ = std::min(position_ + 1, maximum_);
  if (!message.empty()) message_ = message;
  Draw();
}

void CliProgress::SetProgress(int position, const std::string& message) {
  position_ = std::clamp(position, 0, maximum_);
  if (!message.empty()) message_ = message;
  Draw();
}

void CliProgress::HideProgress() {
  shown_ = false;
  console_.ClearBar();
}

void CliProgress::Draw() {
  if (shown_) console_.Bar(position_, maximum_, message_);
}

}  // namespace palvek::cli
