#include "ui/PortComboBox.h"

#include <QMetaObject>

namespace palvek {

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent) {}

void PortComboBox::showPopup() {
  if (onDropDown) onDropDown();
  dropped_ = true;
  QComboBox::showPopup();
}

void PortComboBox::hidePopup() {
  QComboBox::hidePopup();
  // Qt also hides the list on its own occasions (disabling, focus changes) when no list is open:
  // those are no close-up.
  if (!dropped_) return;
  dropped_ = false;
  // A click on an item hides the list before it selects the item: act once the choice is made.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (onCloseUp) onCloseUp();
      },
      Qt::QueuedConnection);
}

}  // namespace palvek
