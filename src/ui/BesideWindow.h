// Placing a window beside another so that both can be seen at once (the monitor beside the main
// window during a read): beside it where the screen has room, else with the other one moved
// along, else the window made narrower. PlaceSideBySide is the rule alone, on rectangles.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>

namespace palvek {

// Where two frames stand side by side on a screen.
struct SideBySide {
  QPoint anchor;  // the anchor's top left corner: where it was, unless the screen needed room
  QRect window;   // the window's frame, at most the size asked for and at least the minimum
};

// Places a frame of frameSize beside anchor (a frame) within screen, the two not overlapping:
// right of it, else left of it, where it fits; else with the anchor moved across as little as
// gives the room; else as narrow as the screen leaves it, the anchor at the nearer edge. Level
// with the anchor's top, moved up as far as the screen needs, and no taller than the screen.
// nullopt when the screen cannot hold the two at minimumSize.
std::optional<SideBySide> PlaceSideBySide(const QRect& anchor, const QSize& frameSize,
                                          const QSize& minimumSize, const QRect& screen);

// Places window beside anchor on anchor's screen as PlaceSideBySide says, moving anchor and
// narrowing window where it must; false, touching neither, when the screen is too small.
bool PlaceBeside(QWidget& window, QWidget& anchor, const QSize& minimumSize);

// Whether window's frame covers part of anchor's.
bool Covers(const QWidget& window, const QWidget& anchor);

}  // namespace palvek
