/*
 * Puts two windows side by side in two stages: PlaceSideBySide works out both positions on plain
 * rectangles, then PlaceBeside applies them to the widgets. Nothing moves until a placement has
 * been found.
 */
#include "ui/BesideWindow.h"

#include <QScreen>
#include <algorithm>
#include <cstdlib>

namespace palvek {

namespace {
// Between the two frames, so that neither edge hides the other.
constexpr int kGap = 8;

// One past the last pixel, unlike QRect::right(), which is left + width - 1, so widths and gaps
// add up directly.
int Right(const QRect& r) {
  return r.left() + r.width();
}
int Bottom(const QRect& r) {
  return r.top() + r.height();
}
}  // namespace

std::optional<SideBySide> PlaceSideBySide(const QRect& anchor, const QSize& frameSize,
                                          const QSize& minimumSize, const QRect& screen) {
  const int height = std::min(frameSize.height(), screen.height());
  if (height < minimumSize.height() || anchor.width() > screen.width()) return std::nullopt;
  int width = frameSize.width();
  int anchorLeft = anchor.left();
  bool onRight = true;
  if (Right(anchor) + kGap + width <= Right(screen)) {
    onRight = true;
  } else if (anchor.left() - kGap - width >= screen.left()) {
    onRight = false;
  } else if (anchor.width() + kGap + width <= screen.width()) {
    // Moved across as little as gives the window its room, to whichever side that is.
    const int forRight = Right(screen) - width - kGap - anchor.width();
    const int forLeft = screen.left() + width + kGap;
    // On a screen from 0 to 1000 with the anchor 400 wide at 250 and a window 500 wide, forRight
    // is 92 and forLeft 508: moving 158 beats 258, so the window goes right. A tie also goes
    // right.
    onRight = std::abs(anchor.left() - forRight) <= std::abs(forLeft - anchor.left());
    anchorLeft = onRight ? forRight : forLeft;
  } else {
    // With a screen 1000 wide and an anchor of 600, 392 is left for the window.
    width = screen.width() - anchor.width() - kGap;
    if (width < minimumSize.width()) return std::nullopt;
    onRight = anchor.center().x() <= screen.center().x();
    anchorLeft = onRight ? screen.left() : Right(screen) - anchor.width();
  }
  // The inner max keeps the upper bound from falling below the lower one when the anchor is taller
  // than the screen; std::clamp needs them in order.
  const int anchorTop = std::clamp(anchor.top(), screen.top(),
                                   std::max(screen.top(), Bottom(screen) - anchor.height()));
  const int top = std::clamp(anchorTop, screen.top(), Bottom(screen) - height);
  const int left = onRight ? anchorLeft + anchor.width() + kGap : anchorLeft - kGap - width;
  return SideBySide{QPoint(anchorLeft, anchorTop), QRect(left, top, width, height)};
}

bool PlaceBeside(QWidget& window, QWidget& anchor, const QSize& minimumSize) {
  const QScreen* screen = anchor.screen();
  if (!screen) return false;
  const QRect frame = window.frameGeometry();
  const std::optional<SideBySide> placed = PlaceSideBySide(
      anchor.frameGeometry(), frame.size(), minimumSize, screen->availableGeometry());
  if (!placed) return false;
  if (anchor.frameGeometry().topLeft() != placed->anchor) anchor.move(placed->anchor);
  // The frame's own edges stay as they are: the client area gives way.
  window.resize(window.size() - (frame.size() - placed->window.size()));
  // move() places the frame's corner, whereas resize() above sets the client area.
  window.move(placed->window.topLeft());
  return true;
}

bool Covers(const QWidget& window, const QWidget& anchor) {
  return window.frameGeometry().intersects(anchor.frameGeometry());
}

}  // namespace palvek
