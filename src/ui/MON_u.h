// The traffic monitor window MON: one memo, CMD_MON, that collects every frame line, step report
// and outcome of the device operations. Closing it only hides it, so its lines survive.
// GUI thread only.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include "board/MonitorSink.h"

namespace palvek {

class TMON : public QWidget, public MonitorSink {
 public:
  explicit TMON(QWidget* parent = nullptr);

  QPlainTextEdit* CMD_MON;

  // MonitorSink: the core writes here whether the window is shown or hidden.
  void Clear() override;
  void AppendLine(const std::string& line) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool placed_ = false;  // centred on the screen at the first showing only
};

}  // namespace palvek
