// A reply that comes after its transaction gave up must not be taken for the next one's.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/BoardLink.h"
#include "tests/support/Recorders.h"
#include "tests/support/SimLink.h"

namespace palvek {
namespace {

TEST(LateReply, IsNeverTakenForTheNextTransactionsReply) {
  sim::SimOptions options;
  options.boardRate = 1250000;
  test::SimLink link(options);
  test::RecordingMonitor monitor;
  BoardLink board(link.comm, link.ui, monitor);
  Bytes data{0x11};
  ASSERT_TRUE(board.MemWrite(data, 0x0400));
  data = {0x22};
  ASSERT_TRUE(board.MemWrite(data, 0x0500));

  link.sim.SetFault(sim::Fault::LateReply, 0x20, 1);
  Bytes reply;
  EXPECT_FALSE(board.MemRead(reply, 0x0400, 1));  // gives up at 500 ms; the answer comes at 600
  ASSERT_TRUE(board.MemRead(reply, 0x0500, 1));
  EXPECT_EQ(reply[2], 0x22) << "the byte at 0x0400 was reported as the one at 0x0500";
  // The stray answer is shown, not hidden, before the next frame goes out.
  const auto late = std::find(monitor.lines.begin(), monitor.lines.end(), "<");
  ASSERT_NE(late, monitor.lines.end());
  ASSERT_GE(monitor.lines.end() - late, 3);
  EXPECT_EQ((late + 1)->rfind("< ", 0), 0u) << "the late reply is shown as it arrives";
  EXPECT_EQ((late + 2)->rfind("> ", 0), 0u);
}

}  // namespace
}  // namespace palvek
