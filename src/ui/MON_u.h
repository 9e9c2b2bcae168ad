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

  // At its first showing the monitor stands beside anchor where the screen has room, and is
  // centred on the screen otherwise. anchor must outlive the monitor's first showing.
  void PlaceBeside(const QWidget* anchor) { anchor_ = anchor; }

  // MonitorSink: the core writes here whether the window is shown or hidden.
  void Clear() override;
  void AppendLine(const std::string& line) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool placed_ = false;  // placed at the first showing only
  const QWidget* anchor_ = nullptr;
};

}  // namespace palvek
