// The Linux backend's pieces that need no port: undoing the input marks, judging a read-back
// rate, and the latency timer it lowers on the user's adapter.
#include <gtest/gtest.h>

#include <fstream>

#include "serial/linux/LowLatency.h"
#include "serial/linux/MarkDecoder.h"
#include "serial/linux/Termios2.h"
#include "tests/support/TempFolder.h"

namespace palvek::os_linux {
namespace {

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

TEST(RateMatches, AllowsTwoPercent) {
  EXPECT_TRUE(RateMatches(1250000, 1250000));
  EXPECT_TRUE(RateMatches(115200, 117000));     // 1.6% off
  EXPECT_TRUE(RateMatches(1250000, 1225000));   // exactly 2%
  EXPECT_FALSE(RateMatches(1250000, 1200000));  // 4% off: an adapter's nearest rate
  EXPECT_FALSE(RateMatches(625000, 640000));
}

// The latency timer belongs to the user's adapter and outlives the port: whatever Apply changed
// must read as before once Restore has run. A regular file stands for the device node, so the
// serial flag's ioctls fail and only the timer is at stake.
TEST(LowLatency, RestoresTheAdaptersLatencyTimer) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: the driver has no timer
    const char* whileOpen;
  };
  const Case cases[] = {
      {"lowered for the port", "16", "1"},
      {"already lowest", "1", "1"},
      {"no timer", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path root = test::TempFolder("lowlatency");
    const std::filesystem::path device = root / "ttyUSB7";
    std::ofstream(device).put('\n');
    const std::filesystem::path timerDir = root / "class/tty/ttyUSB7/device";
    const std::filesystem::path timer = timerDir / "latency_timer";
    auto timerValue = [&timer] {
      std::ifstream in(timer);
      std::string value;
      std::getline(in, value);
      return value;
    };
    if (c.before) {
      std::filesystem::create_directories(timerDir);
      std::ofstream(timer) << c.before << '\n';
    }
    LowLatency latency(root.string());
    latency.Apply(-1, device.string());
    if (c.before) {
      EXPECT_EQ(timerValue(), c.whileOpen);
    }
    latency.Restore();
    if (c.before) {
      EXPECT_EQ(timerValue(), c.before);
    } else {
      EXPECT_FALSE(std::filesystem::exists(timer));
    }
    std::filesystem::remove_all(root);
  }
}

}  // namespace
}  // namespace palvek::os_linux
