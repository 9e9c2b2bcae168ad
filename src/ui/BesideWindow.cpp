#include "ui/BesideWindow.h"

#include <QScreen>
#include <algorithm>

namespace palvek {

namespace {
// Between the two frames, so that neither edge hides the other.
constexpr int kGap = 8;
}  // namespace

std::optional<QPoint> BesidePosition(const QRect& anchor, const QSize& frameSize,
                                     const QRect& screen) {
  if (frameSize.height() > screen.height()) return std::nullopt;
  const int top =
      std::clamp(anchor.top(), screen.top(), screen.top() + screen.height() - frameSize.height());
  const int right = anchor.left() + anchor.width() + kGap;
  if (right + frameSize.width() <= screen.left() + screen.width()) return QPoint(right, top);
  const int left = anchor.left() - kGap - frameSize.width();
  if (left >= screen.left()) return QPoint(left, top);
  return std::nullopt;
}

bool PlaceBeside(QWidget& window, const QWidget& anchor) {
  const QScreen* screen = anchor.screen();
  if (!screen) return false;
  const std::optional<QPoint> position = BesidePosition(
      anchor.frameGeometry(), window.frameGeometry().size(), screen->availableGeometry());
  if (!position) return false;
  window.move(*position);
  return true;
}

}  // namespace palvek
