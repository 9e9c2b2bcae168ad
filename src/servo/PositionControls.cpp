/*
 * Keeps a scroll position and a spin text in step and sends the result to the selected servo. The
 * text is what gets sent: a scroll move rewrites it first, then reports the change, then sends if
 * the port is open.
 */
#include "servo/PositionControls.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace palvek {

PositionControls::PositionControls(ServoOperations& ops, std::function<bool()> portOpen,
                                   std::function<int()> selectedId)
    : ops_(ops),
      portOpen_(std::move(portOpen)),
      selectedId_(std::move(selectedId)),
      scroll_(servo::kCentrePosition),
      spinText_(std::to_string(servo::kCentrePosition)) {}

int PositionControls::SpinValue() const {
  int value = 0;
  const char* first = spinText_.data();
  const char* last = first + spinText_.size();
  const auto [end, error] = std::from_chars(first, last, value);
  // Parsing must use up the whole text: "9000x" stops at the x and gives the minimum, as empty
  // text does.
  if (error != std::errc() || end != last) return servo::kMinPosition;
  return value;
}

void PositionControls::SetSpinValue(int value) {
  spinText_ = std::to_string(std::clamp(value, servo::kMinPosition, servo::kMaxPosition));
}

void PositionControls::ScrollTo(int position) {
  position = std::clamp(position, servo::kMinPosition, servo::kMaxPosition);
  if (position == scroll_) return;
  scroll_ = position;
  ScrollChanged();
}

void PositionControls::ScrollChanged() {
  SetSpinValue(scroll_);
  Changed();
  if (portOpen_()) SendPosition();
}

void PositionControls::SpinEnter() {
  if (spinText_.empty()) return;
  // A scroll bar that moves sends on its own; the spin edit then sends as well, as it always
  // has: Enter is the user's explicit request to send.
  ScrollTo(SpinValue());
  if (portOpen_()) SendPosition();
}

void PositionControls::SpinDoubleClick() {
  // ScrollTo returns early when the bar is already at the centre, so the text is reset here first;
  // in that case nothing is sent.
  SetSpinValue(servo::kCentrePosition);
  Changed();
  ScrollTo(servo::kCentrePosition);
}

void PositionControls::SendPosition() {
  ops_.MovePosition(selectedId_(), SpinValue());
}

}  // namespace palvek
