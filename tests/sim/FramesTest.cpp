/*
 * Pins down the frame format and the parser that cuts a byte stream back into frames. BuildFrame
 * wraps a body in a size byte and a checksum; FrameParser takes chunks through Feed and returns
 * finished pieces, each marked as good or discarded. The time is an argument, so the tests step it
 * forward from `t0` without sleeping.
 */
#include <gtest/gtest.h>

#include <random>

#include "sim/Frames.h"

namespace palvek::sim {
namespace {

using namespace std::chrono_literals;

// The size byte counts the whole frame, itself and the checksum included: 0x0A is 10 bytes. The
// checksum is the low byte of the sum before it: 0x0A + 0x20 + 0x02 = 0x2C.
const Bytes kProbe = {0x0A, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x2C};

TEST(BuildFrame, SizeAndWrappingChecksum) {
  EXPECT_EQ(BuildFrame({}), (Bytes{0x02, 0x02}));
  // 0x04 + 0xFF + 0xFF = 0x202, of which only 0x02 is kept.
  EXPECT_EQ(BuildFrame({0xFF, 0xFF}), (Bytes{0x04, 0xFF, 0xFF, 0x02}));
  EXPECT_EQ(BuildFrame({0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}), kProbe);
}

struct ParserFixture : ::testing::Test {
  FrameParser parser;
  Clock::time_point t0 = Clock::now();
};

TEST_F(ParserFixture, FramesBackToBackAndSplitAcrossReads) {
  Bytes two = kProbe;
  two.insert(two.end(), {0x02, 0x02});
  auto out = parser.Feed(Bytes(two.begin(), two.begin() + 4), 115200, t0);
  EXPECT_TRUE(out.empty());
  out = parser.Feed(Bytes(two.begin() + 4, two.end()), 115200, t0 + 1ms);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].bytes, kProbe);
  EXPECT_FALSE(out[0].discarded);
  EXPECT_EQ(out[0].lineRate, 115200);
  EXPECT_EQ(out[1].bytes, (Bytes{0x02, 0x02}));
}

TEST_F(ParserFixture, SizeBelowTwoIsSkippedByteByByte) {
  Bytes in = {0x00, 0x01};
  in.insert(in.end(), kProbe.begin(), kProbe.end());
  auto out = parser.Feed(in, 9600, t0);
  // No frame is shorter than 2 bytes, so 0x00 and 0x01 cannot be sizes; each comes out as its own
  // discarded entry.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0].discarded);
  EXPECT_TRUE(out[1].discarded);
  EXPECT_EQ(out[2].bytes, kProbe);
  EXPECT_FALSE(out[2].discarded);
}

TEST_F(ParserFixture, BadChecksumDropsEverythingBuffered) {
  Bytes bad = kProbe;
  bad[9] ^= 1;
  bad.insert(bad.end(), kProbe.begin(), kProbe.end());
  auto out = parser.Feed(bad, 9600, t0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].discarded);
  // The bad frame's 10 bytes and the good frame's 10 behind it go together.
  EXPECT_EQ(out[0].bytes.size(), 20u);
  // The next burst starts clean.
  out = parser.Feed(kProbe, 9600, t0 + 1ms);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0].discarded);
}

TEST_F(ParserFixture, PauseOrRateChangeDiscardsPartialFrame) {
  parser.Feed({0x0A, 0x00, 0x20}, 9600, t0);
  Clock::time_point deadline;
  ASSERT_TRUE(parser.Deadline(deadline));
  // The deadline is inclusive: nothing expires 1 ms earlier, the partial frame does exactly on it.
  EXPECT_TRUE(parser.Expire(deadline - 1ms).empty());
  auto out = parser.Expire(deadline);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].discarded);
  EXPECT_FALSE(parser.Deadline(deadline));

  parser.Feed({0x0A, 0x00, 0x20}, 9600, t0);
  // Only 1 ms has passed, so it is the new rate, not a pause, that discards the three bytes.
  out = parser.Feed(kProbe, 115200, t0 + 1ms);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].discarded);
  EXPECT_EQ(out[0].lineRate, 9600);
  EXPECT_EQ(out[1].bytes, kProbe);
  EXPECT_EQ(out[1].lineRate, 115200);
}

// Random input never loses or invents a byte, and a valid frame after a pause always parses.
TEST_F(ParserFixture, SurvivesRandomInput) {
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    Bytes noise(random() % 600);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    std::size_t seen = 0;
    auto t = t0 + std::chrono::seconds(round);
    for (std::size_t at = 0; at < noise.size();) {
      const std::size_t n = std::min<std::size_t>(noise.size() - at, 1 + random() % 40);
      for (auto& c : parser.Feed(Bytes(noise.begin() + at, noise.begin() + at + n), 9600, t))
        seen += c.bytes.size();
      at += n;
    }
    // Flushes an unfinished tail, so that the count is complete and the probe below meets an empty
    // parser.
    for (auto& c : parser.Expire(t + 100ms)) seen += c.bytes.size();
    EXPECT_EQ(seen, noise.size());
    auto out = parser.Feed(kProbe, 9600, t + 200ms);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, kProbe);
  }
}

}  // namespace
}  // namespace palvek::sim
