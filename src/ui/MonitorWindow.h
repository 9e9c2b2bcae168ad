// The traffic monitor window (object name MON): one memo (traffic) that collects every frame
// line, step report and outcome of the device operations. Closing it only hides it, so its lines
// survive. GUI thread only.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include "board/MonitorSink.h"

namespace palvek {

class MonitorWindow : public QWidget, public MonitorSink {
 public:
  explicit MonitorWindow(QWidget* parent = nullptr);

  QPlainTextEdit* traffic;  // object name CMD_MON

  // At its first showing, and at any later one where it would cover anchor, the monitor
  // stands beside anchor, so that both can be seen: anchor is moved along, or the monitor made
  // narrower, where the screen has no room beside it (PlaceSideBySide). Centred on the screen
  // at the first showing when the screen is too small even for that. anchor must outlive the
  // monitor.
  void PlaceBeside(QWidget* anchor) { anchor_ = anchor; }

  // MonitorSink: the core writes here whether the window is shown or hidden.
  void Clear() override;
  void AppendLine(const std::string& line) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool placed_ = false;  // shown before
  QWidget* anchor_ = nullptr;
};

}  // namespace palvek
