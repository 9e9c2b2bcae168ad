// The position spin edit: typing is free, and its text counts as PositionControls::ValueOfText
// says (a text that is no whole number counts as the minimum). Up and down change the value
// without telling anyone; the owner hears of key presses (before the edit handles them) and of
// double clicks. GUI thread only.
#pragma once

#include <QLineEdit>
#include <QSpinBox>
#include <functional>

namespace palvek {

class PositionSpinEdit : public QSpinBox {
 public:
  explicit PositionSpinEdit(QWidget* parent = nullptr);

  std::function<void(int key)> onKeyDown;  // Qt key code
  std::function<void()> onDoubleClick;

  // The text read as a whole number, not limited to the range; otherwise the minimum.
  int Value() const;
  // Limited to the range and written as the text.
  void SetValue(int value);
  // The text field itself (for typing and double clicks from outside).
  QLineEdit* Editor() const { return lineEdit(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  QValidator::State validate(QString& input, int& pos) const override;
  int valueFromText(const QString& text) const override;
  void fixup(QString& input) const override;
};

}  // namespace palvek
