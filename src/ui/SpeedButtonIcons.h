// The pictures of the main window's four speed buttons, drawn in code: 24 × 16 pixels painted on
// magenta, which is then made transparent, as the buttons' glyphs were made.
#pragma once

#include <QImage>
#include <QPixmap>

namespace palvek {

enum class SpeedIcon { Write, Read, Exit, Monitor };

// The picture as painted, magenta background included.
QImage SpeedIconGlyph(SpeedIcon icon);
// The glyph with its magenta pixels transparent.
QPixmap SpeedIconPixmap(SpeedIcon icon);

}  // namespace palvek
