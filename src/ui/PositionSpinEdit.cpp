/*
 * Makes a QSpinBox accept free text: validate passes everything, fixup alters nothing, and Value()
 * reads the text through PositionControls::ValueOfText, so it can return a number outside the
 * range, while SetValue clamps.
 */
#include "ui/PositionSpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "ui/PositionControls.h"

namespace palvek {

PositionSpinEdit::PositionSpinEdit(QWidget* parent) : QSpinBox(parent) {
  setKeyboardTracking(false);
  // Double clicks land on the child line edit, not on the spin box itself, so this filter is what
  // catches them.
  lineEdit()->installEventFilter(this);
}

int PositionSpinEdit::Value() const {
  return valueFromText(lineEdit()->text());
}

void PositionSpinEdit::SetValue(int value) {
  const int bounded = std::clamp(value, minimum(), maximum());
  setValue(bounded);
  // setValue leaves a stale text alone when the stored value did not change.
  const QString text = textFromValue(bounded);
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void PositionSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown) onKeyDown(event->key());
  QSpinBox::keyPressEvent(event);
}

bool PositionSpinEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick && onDoubleClick) {
    onDoubleClick();
  }
  // The callback does not consume the double click: the base class decides, after it has run.
  return QSpinBox::eventFilter(watched, event);
}

QValidator::State PositionSpinEdit::validate(QString& /*input*/, int& /*pos*/) const {
  return QValidator::Acceptable;
}

int PositionSpinEdit::valueFromText(const QString& text) const {
  return PositionControls::ValueOfText(text.toStdString());
}

void PositionSpinEdit::fixup(QString& /*input*/) const {}

}  // namespace palvek
