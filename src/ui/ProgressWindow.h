// The progress indicator window (object name IND): a message and a bar shown while a read or a
// write runs. The user cannot close it; only the end of the operation hides it. GUI thread only.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "servo/ProgressSink.h"

namespace palvek {

class ProgressWindow : public QWidget, public ProgressSink {
 public:
  explicit ProgressWindow(QWidget* parent = nullptr);

  QLabel* messageLabel;       // object name MSG_LB
  QProgressBar* progressBar;  // object name PG_BAR

  // ProgressSink
  void ShowProgress(int maximum, const std::string& message) override;
  void StepProgress(const std::string& message) override;
  void SetProgress(int position, const std::string& message) override;
  void HideProgress() override;
  std::string Message() const override;
  // The step labels it is given come in the windows' language.
  Language LabelLanguage() const override;

 protected:
  // A close request leaves the indicator as it is.
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetMessage(const std::string& message);
  void CentreOnScreen();
};

}  // namespace palvek
