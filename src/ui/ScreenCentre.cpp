/*
 * Positions a window by its outer frame, because move() places the frame's corner, not the client
 * area's.
 */
#include "ui/ScreenCentre.h"

#include <QGuiApplication>
#include <QScreen>

namespace palvek {

void CentreOnPrimaryScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

}  // namespace palvek
