/*
 * Builds frames, and cuts a received byte stream back into them. Feed gives up a stale partial
 * frame, appends the new bytes and has Drain cut off what is complete; the remainder waits in
 * pending_ with its rate and arrival time. When no more bytes come, Expire gives the remainder up,
 * at the moment Deadline names.
 */
#include "sim/Frames.h"

namespace palvek::sim {

std::uint8_t Checksum(const Bytes& bytes, std::size_t count) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < count && i < bytes.size(); ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(sum & 0xFF);
}

Bytes BuildFrame(const Bytes& payload) {
  Bytes frame;
  frame.reserve(payload.size() + 2);
  // The size counts itself and the checksum, and goes in first because the checksum covers it:
  // payload 02 06 becomes 04 02 06 0C.
  frame.push_back(static_cast<std::uint8_t>((payload.size() + 2) & 0xFF));
  frame.insert(frame.end(), payload.begin(), payload.end());
  frame.push_back(Checksum(frame, frame.size()));
  return frame;
}

std::vector<ParsedChunk> FrameParser::Feed(const Bytes& bytes, int lineRate,
                                           Clock::time_point now) {
  std::vector<ParsedChunk> out;
  // Must precede the append, or old bytes would join the new ones and take on their rate.
  if (!pending_.empty() &&
      (lineRate != pendingRate_ || now - lastByte_ >= std::chrono::milliseconds(kResyncPauseMs))) {
    out.push_back({std::move(pending_), pendingRate_, true});
    pending_.clear();
  }
  // An empty feed must not refresh lastByte_, which would put off the expiry.
  if (bytes.empty()) return out;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  pendingRate_ = lineRate;
  lastByte_ = now;
  auto more = Drain();
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return out;
}

std::vector<ParsedChunk> FrameParser::Drain() {
  std::vector<ParsedChunk> out;
  std::size_t start = 0;
  while (start < pending_.size()) {
    const std::size_t size = pending_[start];
    // Skipping one byte also keeps the loop moving: a size of 0 would otherwise advance start by
    // nothing.
    if (size < 2) {
      out.push_back({Bytes{pending_[start]}, pendingRate_, true});
      ++start;
      continue;
    }
    if (pending_.size() - start < size) break;
    Bytes frame(pending_.begin() + static_cast<std::ptrdiff_t>(start),
                pending_.begin() + static_cast<std::ptrdiff_t>(start + size));
    if (Checksum(frame, size - 1) != frame[size - 1]) {
      Bytes rest(pending_.begin() + static_cast<std::ptrdiff_t>(start), pending_.end());
      out.push_back({std::move(rest), pendingRate_, true});
      start = pending_.size();
      break;
    }
    out.push_back({std::move(frame), pendingRate_, false});
    start += size;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
  return out;
}

std::vector<ParsedChunk> FrameParser::Expire(Clock::time_point now) {
  std::vector<ParsedChunk> out;
  if (!pending_.empty() && now - lastByte_ >= std::chrono::milliseconds(kResyncPauseMs)) {
    out.push_back({std::move(pending_), pendingRate_, true});
    pending_.clear();
  }
  return out;
}

bool FrameParser::Deadline(Clock::time_point& when) const {
  if (pending_.empty()) return false;
  when = lastByte_ + std::chrono::milliseconds(kResyncPauseMs);
  return true;
}

void FrameParser::Reset() {
  pending_.clear();
}

}  // namespace palvek::sim
