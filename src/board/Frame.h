// Board frames as pure functions over bytes: a size byte, the payload, an additive checksum.
// The same layout travels in both directions; nothing here touches the line.
#pragma once

#include <string>

#include "serial/Bytes.h"

namespace palvek::frame {

// The longest frame the one-byte size field can describe, and so the longest payload.
inline constexpr int kMaxFrame = 255;
inline constexpr int kMaxPayload = kMaxFrame - 2;

// Turns payload into the complete frame in place: size byte in front, checksum behind.
void BuildFrame(Bytes& payload);

// True when the last byte equals the low 8 bits of the sum of every byte before it.
// The size byte is deliberately not compared with the length: replies are judged by the
// length their caller expected.
bool CheckFrame(const Bytes& frame);

// " 0A 00 FF": a space and two upper-case hex digits per byte; empty for no bytes.
std::string HexText(const Bytes& bytes);

}  // namespace palvek::frame
