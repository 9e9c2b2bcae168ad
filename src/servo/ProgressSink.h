// The progress indicator as the read and write sequences see it: the indicator window in the
// GUI, a progress bar on stderr in the command-line tool, a recorder in tests. UI thread only.
#pragma once

#include <string>

#include "text/Language.h"

namespace palvek {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // Centre, reset the bar to 0 of maximum, show message, show the indicator.
  virtual void ShowProgress(int maximum, const std::string& message) = 0;
  // Bar plus one (never past its maximum); a non-empty message replaces the label.
  virtual void StepProgress(const std::string& message) = 0;
  // Bar to position (limited to its range); a non-empty message replaces the label.
  virtual void SetProgress(int position, const std::string& message) = 0;
  virtual void HideProgress() = 0;
  // The text the label shows now.
  virtual std::string Message() const = 0;
  // The language of the labels it is given: the indicator's are Japanese.
  virtual Language LabelLanguage() const { return Language::Japanese; }
};

}  // namespace palvek
