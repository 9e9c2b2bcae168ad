// Placing a window at the centre of the primary screen when it is first shown.
#pragma once

#include <QWidget>

namespace palvek {

// Centres window's frame within the primary screen's work area.
void CentreOnPrimaryScreen(QWidget& window);

}  // namespace palvek
