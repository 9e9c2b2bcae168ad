#include "board/Frame.h"

#include <cstdint>

namespace palvek::frame {

void BuildFrame(Bytes& payload) {
  // The size byte wraps like the board's own 8-bit field; callers keep payloads within
  // kMaxPayload, so the wrap never shows in practice.
  payload.insert(payload.begin(), static_cast<std::uint8_t>((payload.size() + 2) % 256));
  unsigned sum = 0;
  for (std::uint8_t b : payload) sum += b;
  payload.push_back(static_cast<std::uint8_t>(sum % 256));
}

bool CheckFrame(const Bytes& frame) {
  if (frame.empty()) return false;
  std::uint8_t rest = frame.back();
  for (std::size_t i = 0; i + 1 < frame.size(); ++i)
    rest = static_cast<std::uint8_t>(rest - frame[i]);
  return rest == 0;
}

std::string HexText(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::uint8_t b : bytes) {
    text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace palvek::frame
