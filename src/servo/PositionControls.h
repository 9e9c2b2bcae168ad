// The position controls' rules without their widgets: a scroll bar and a spin edit, both
// 3500..11500, that follow each other and send the position while the port is open. The GUI
// forwards its widget events here and redraws from ScrollPosition() and SpinText(); the
// command-line tool and the tests drive it the same way. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "servo/ServoOperations.h"

namespace palvek {

class PositionControls {
 public:
  // portOpen and selectedId are asked at the moment of each send.
  PositionControls(ServoOperations& ops, std::function<bool()> portOpen,
                   std::function<int()> selectedId);

  int ScrollPosition() const { return scroll_; }
  const std::string& SpinText() const { return spinText_; }
  // The spin edit's text as a whole number; a text that is none counts as the minimum.
  int SpinValue() const;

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
