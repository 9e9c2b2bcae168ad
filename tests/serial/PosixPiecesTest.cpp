// The pure parts of the POSIX backend: undoing the input marks and judging a read-back rate.
#include <gtest/gtest.h>

#include "serial/posix/MarkDecoder.h"
#include "serial/posix/Termios2.h"

namespace palvek::posix {
namespace {

// Feeds raw input carrying in-band marks to MarkDecoder, in one read or several, and checks the
// bytes left over and the counts of breaks and bad characters; then tries RateMatches on both
// sides of its limit. One decoder serves all reads of a case, because a mark cut off by the end of
// a read is finished from state the decoder keeps.
TEST(MarkDecoder, UndoesMarksEvenWhenSplitBetweenReads) {
  struct Case {
    const char* name;
    std::vector<Bytes> reads;
    Bytes decoded;
    int breaks;
    int bad;
  };
  const Case cases[] = {
      {"plain", {{1, 2, 3}}, {1, 2, 3}, 0, 0},
      {"literal 0xFF", {{0xFF, 0xFF, 0x00}}, {0xFF, 0x00}, 0, 0},
      {"literal 0xFF split", {{1, 0xFF}, {0xFF, 2}}, {1, 0xFF, 2}, 0, 0},
      {"break", {{7, 0xFF, 0x00, 0x00, 8}}, {7, 8}, 1, 0},
      {"break split twice", {{0xFF}, {0x00}, {0x00}}, {}, 1, 0},
      {"bad character kept", {{0xFF, 0x00, 0x41}}, {0x41}, 0, 1},
      {"bad 0xFF character", {{0xFF, 0x00, 0xFF, 0xFF, 0xFF}}, {0xFF, 0xFF}, 0, 1},
  };
  for (const Case& c : cases) {
    MarkDecoder decoder;
    Bytes out;
    std::size_t dropped = 0;
    int breaks = 0, bad = 0;
    for (const Bytes& read : c.reads) {
      const auto found = decoder.Decode(read.data(), read.size(), out, 1000, dropped);
      breaks += found.breaks;
      bad += found.badCharacters;
    }
    EXPECT_EQ(out, c.decoded) << c.name;
    EXPECT_EQ(breaks, c.breaks) << c.name;
    EXPECT_EQ(bad, c.bad) << c.name;
    EXPECT_EQ(dropped, 0u) << c.name;
  }
}

// With room for 2 bytes, 1 and 2 are kept, 3 and 4 are counted as dropped, and the trailing 0xFF
// counts as neither. Without the Reset, that 0xFF and the next two zeros would decode as a break.
TEST(MarkDecoder, CountsWhatDoesNotFitAndForgetsAHalfMarkOnReset) {
  MarkDecoder decoder;
  Bytes out;
  std::size_t dropped = 0;
  const Bytes raw = {1, 2, 3, 4, 0xFF};
  decoder.Decode(raw.data(), raw.size(), out, 2, dropped);
  EXPECT_EQ(out, (Bytes{1, 2}));
  EXPECT_EQ(dropped, 2u);
  decoder.Reset();
  out.clear();
  const Bytes next = {0x00, 0x00};
  EXPECT_EQ(decoder.Decode(next.data(), next.size(), out, 10, dropped).breaks, 0);
  EXPECT_EQ(out, (Bytes{0x00, 0x00}));
}

// The tolerance is taken from the first rate: 2% of 625,000 is 12,500, so 640,000, 15,000 away,
// fails.
TEST(RateMatches, AllowsTwoPercent) {
  EXPECT_TRUE(RateMatches(1250000, 1250000));
  EXPECT_TRUE(RateMatches(115200, 117000));     // 1.6% off
  EXPECT_TRUE(RateMatches(1250000, 1225000));   // exactly 2%
  EXPECT_FALSE(RateMatches(1250000, 1200000));  // 4% off: an adapter's nearest rate
  EXPECT_FALSE(RateMatches(625000, 640000));
}

}  // namespace
}  // namespace palvek::posix
