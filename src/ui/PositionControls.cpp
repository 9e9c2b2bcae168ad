#include "ui/PositionControls.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

namespace palvek {

namespace {

// The length of the blank that text starts with at `at`, or 0: ASCII white space and the
// Unicode spaces an input method types (no-break, ideographic and the other fixed-width ones).
std::size_t BlankAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  const unsigned b0 = byte(at);
  if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r')) return 1;
  if (b0 == 0xC2 && (byte(at + 1) == 0x85 || byte(at + 1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (b0 == 0xE1 && byte(at + 1) == 0x9A && byte(at + 2) == 0x80) return 3;    // U+1680
  if (b0 == 0xE2 && byte(at + 1) == 0x80) {
    const unsigned b2 = byte(at + 2);  // U+2000..200A, U+2028, U+2029, U+202F
    if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) return 3;
  }
  if (b0 == 0xE2 && byte(at + 1) == 0x81 && byte(at + 2) == 0x9F) return 3;  // U+205F
  if (b0 == 0xE3 && byte(at + 1) == 0x80 && byte(at + 2) == 0x80) return 3;  // U+3000
  return 0;
}

std::string_view TrimBlanks(std::string_view text) {
  while (std::size_t n = BlankAt(text, 0)) text.remove_prefix(n);
  // Blanks are found from the front only: step back over whole code points.
  for (std::size_t end = text.size(); end > 0;) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (BlankAt(text, start) != end - start) break;
    text = text.substr(0, start);
    end = start;
  }
  return text;
}

}  // namespace

PositionControls::PositionControls(ServoOperations& ops, std::function<bool()> portOpen,
                                   std::function<int()> selectedId)
    : ops_(ops),
      portOpen_(std::move(portOpen)),
      selectedId_(std::move(selectedId)),
      scroll_(servo::kCentrePosition),
      spinText_(std::to_string(servo::kCentrePosition)) {}

int PositionControls::ValueOfText(std::string_view text) {
  text = TrimBlanks(text);
  // from_chars takes a minus but no plus; a plus must be followed by a digit ("+-5" is none).
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return servo::kMinPosition;
  }
  int value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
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
  SetSpinValue(servo::kCentrePosition);
  Changed();
  ScrollTo(servo::kCentrePosition);
}

void PositionControls::SendPosition() {
  const auto send = [this] {
    const std::optional<OperationResult> moved = ops_.MovePosition(selectedId_(), SpinValue());
    if (moved && onMoved) onMoved(*moved);
  };
  if (!onSendFailed) {
    send();
    return;
  }
  try {
    send();
  } catch (const std::exception& e) {
    onSendFailed(e);
  }
}

}  // namespace palvek
