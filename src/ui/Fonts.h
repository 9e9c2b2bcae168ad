// The fonts of the three windows. The layout was drawn for a Japanese gothic face at 12 pixels;
// where that face is missing we fall back to the IPA, Noto CJK or VL gothic faces (Linux) or to the
// Japanese faces Windows ships, so the Japanese texts always render and keep roughly the widths the
// layout expects.
#pragma once

#include <QFont>

namespace palvek {

// Proportional gothic for windows and labels, pixelSize pixels high.
QFont UiFont(int pixelSize = 12);
// Fixed-pitch gothic for the traffic monitor, so the hexadecimal columns line up.
QFont MonitorFont(int pixelSize = 12);

}  // namespace palvek
