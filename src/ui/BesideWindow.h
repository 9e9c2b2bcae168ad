// Placing a window beside another, where the screen has room for it, so that the two can be
// watched together (the monitor beside the main window during a read).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>

namespace palvek {

// The top left corner for a frame of frameSize beside anchor (a frame), both within screen:
// right of it if it fits there, else left of it; level with its top, moved up as far as the
// screen needs. nullopt when it fits on neither side.
std::optional<QPoint> BesidePosition(const QRect& anchor, const QSize& frameSize,
                                     const QRect& screen);

// Moves window beside anchor on anchor's screen; false, leaving it alone, where there is no
// room.
bool PlaceBeside(QWidget& window, const QWidget& anchor);

}  // namespace palvek
