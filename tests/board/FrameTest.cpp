/*
 * Checks that BuildFrame wraps a payload in place with a size byte in front and a checksum behind,
 * that CheckFrame accepts the result, and how HexText prints bytes.
 */
#include <gtest/gtest.h>

#include "board/Frame.h"

namespace palvek {
namespace {

TEST(Frame, BuildFrameExamples) {
  struct Case {
    Bytes payload;
    Bytes frame;
  };
  // The size byte counts itself and the checksum, so 7 payload bytes give 0x09; the checksum sums
  // everything before it: 0x09+0x0E+0x04+0x03+0x04 = 0x22.
  const Case cases[] = {
      {{}, {0x02, 0x02}},
      {{0x0E, 0x00, 0x04, 0x00, 0x03, 0x00, 0x04},
       {0x09, 0x0E, 0x00, 0x04, 0x00, 0x03, 0x00, 0x04, 0x22}},
      {{0xFF, 0xFF}, {0x04, 0xFF, 0xFF, 0x02}},  // the checksum keeps the low 8 bits only
  };
  for (const Case& c : cases) {
    Bytes bytes = c.payload;
    frame::BuildFrame(bytes);
    EXPECT_EQ(bytes, c.frame) << frame::HexText(c.payload);
    EXPECT_TRUE(frame::CheckFrame(bytes));
  }
}

TEST(Frame, LongestPayloadFillsTheSizeByte) {
  Bytes bytes(frame::kMaxPayload, 0x01);
  frame::BuildFrame(bytes);
  ASSERT_EQ(bytes.size(), 255u);
  EXPECT_EQ(bytes.front(), 0xFF);
  // 253 payload bytes of 0x01 plus the size byte make 508, which wraps to 0xFC.
  EXPECT_EQ(bytes.back(), static_cast<std::uint8_t>((0xFF + 253) % 256));
}

TEST(Frame, CheckFrame) {
  // With nothing before it, a lone byte must equal an empty sum, so just 0x00 passes.
  EXPECT_TRUE(frame::CheckFrame({0x00}));
  for (int b = 1; b < 256; ++b) EXPECT_FALSE(frame::CheckFrame({static_cast<std::uint8_t>(b)}));
  EXPECT_FALSE(frame::CheckFrame({}));
  // Judged by the checksum only: a size byte that disagrees with the length is accepted.
  EXPECT_TRUE(frame::CheckFrame({0x09, 0x01, 0x0A}));
  EXPECT_FALSE(frame::CheckFrame({0x09, 0x0E, 0x00, 0x04, 0x00, 0x03, 0x00, 0x04, 0x23}));
}

TEST(Frame, HexText) {
  EXPECT_EQ(frame::HexText({0x00, 0x0A, 0xFF}), " 00 0A FF");
  EXPECT_EQ(frame::HexText({}), "");
}

}  // namespace
}  // namespace palvek
