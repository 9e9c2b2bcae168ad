// The position controls' rules without their widgets: a scroll bar and a spin edit, both
// 3500..11500, that follow each other and send the position while the port is open. The main
// window owns one, forwards the scroll bar's changes, Enter and the double click to it, keeps
// SpinText() up to date with what the user types, and redraws both widgets from its state.
// UI thread only.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "servo/ServoOperations.h"

namespace palvek {

class PositionControls {
 public:
  // portOpen and selectedId are asked at the moment of each send.
  PositionControls(ServoOperations& ops, std::function<bool()> portOpen,
                   std::function<int()> selectedId);

  // What the spin edit's text counts as: the whole number it holds, blanks around it and a sign
  // allowed (as a person reads "  +9000 "), or the minimum position when it holds none.
  static int ValueOfText(std::string_view text);

  int ScrollPosition() const { return scroll_; }
  const std::string& SpinText() const { return spinText_; }
  // ValueOfText(SpinText()): not limited to the range.
  int SpinValue() const { return ValueOfText(spinText_); }

  // Typing or the spin buttons: changes the text only, nothing is sent.
  void SetSpinText(const std::string& text) { spinText_ = text; }
  // The scroll bar moved (a drag step, an arrow key) or was set: limited to the range; when its
  // position really changes the spin edit follows and the position is sent.
  void ScrollTo(int position);
  // Enter in the spin edit.
  void SpinEnter();
  // Double click on the spin edit: both back to the centre.
  void SpinDoubleClick();

  // Called whenever ScrollPosition() or SpinText() changed, so the widgets can show them.
  std::function<void()> onChanged;
  // What became of each send that went out: MovePosition's result. A position that waited for
  // the busy link is told with the send that took it out.
  std::function<void(const OperationResult&)> onMoved;
  // A send that threw (the port failed under it) is reported here and the gesture goes on, so
  // Enter's second send tries again; with none set, the exception leaves the gesture.
  std::function<void(const std::exception&)> onSendFailed;

 private:
  void ScrollChanged();
  void SetSpinValue(int value);
  void SendPosition();
  void Changed() {
    if (onChanged) onChanged();
  }

  ServoOperations& ops_;
  std::function<bool()> portOpen_;
  std::function<int()> selectedId_;
  int scroll_;
  std::string spinText_;
};

}  // namespace palvek
