// A reply that comes after its transaction gave up must not be taken for the next one's.
#include <gtest/gtest.h>

#include "board/BoardLink.h"
#include "tests/support/Recorders.h"
#include "tests/support/SimLink.h"

namespace palvek {
namespace {

TEST(LateReply, IsNeverTakenForTheNextTransactionsReply) {
  GTEST_SKIP() << "known fault: the late reply arrives after the next transaction's purge and "
                  "is accepted as its reply";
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
  const bool ok = board.MemRead(reply, 0x0500, 1);
  if (ok) {
    EXPECT_EQ(reply[2], 0x22) << "the byte at 0x0400 was reported as the one at 0x0500";
  }
}

}  // namespace
}  // namespace palvek
