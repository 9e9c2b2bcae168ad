#include <gtest/gtest.h>

#include "board/BoardLink.h"
#include "servo/Failures.h"
#include "tests/support/FaultedRun.h"

namespace palvek {
namespace {

using sim::Fault;

// Each failure the sequences can meet, made on the simulator and told from the result alone.
TEST(FailuresTest, AReadOrWriteIsToldByWhereItStoodAndWhatTheBoardAnswered) {
  struct Case {
    test::FaultCase run;
    Failure expected;
  };
  const int memWrite = board::kMemWriteCommand;
  const Case cases[] = {
      {{"silent line", true, false, "", Fault::Silent, -1}, Failure::NoBoard},
      // Its replies show up as strays while the line settles; none answered a probe in time, and
      // it was never sent a configuration to refuse.
      {{"a board that answers every probe too late", true, false, "", Fault::LateReply,
        board::kMemReadCommand},
       Failure::NoBoard},
      {{"start-up configuration not taken", true, false, "", Fault::Silent, memWrite},
       Failure::BoardStartFailed},
      {{"no servo", false, false, "", Fault::None, -1}, Failure::NoServo},
      {{"no servo to write", false, true, "", Fault::None, -1}, Failure::NoServo},
      {{"board goes quiet in the search", true, false, "Vossaの受信バッファをクリア", Fault::Silent,
        -1},
       Failure::BoardStopped},
      {{"write stops after the servo was found", true, true, "Vossa0にROM読取コマンドを送信",
        Fault::Silent, board::kServoSendCommand},
       Failure::WriteIncomplete},
      {{"new bus speed not taken", true, true, "Vossa0にROM書込コマンドを送信1.25M", Fault::Silent,
        memWrite},
       Failure::BusSpeedNotSwitched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run.what);
    test::FaultedRun run(c.run);
    const OperationResult r = run.Run(c.run);
    ASSERT_EQ(r.status, OperationResult::Status::Failed);
    EXPECT_EQ(ReadOrWriteFailure(r), c.expected);
  }
}

Exchange Record(int command, Exchange::Verdict verdict) {
  Exchange e;
  e.command = command;
  e.verdict = verdict;
  return e;
}

TEST(FailuresTest, AMoveTellsTheBoardFromTheServo) {
  using V = Exchange::Verdict;
  const int place = board::kMemWriteCommand;
  const int send = board::kServoSendCommand;
  struct Case {
    const char* what;
    std::vector<Exchange> exchanges;
    Failure expected;
  };
  const Case cases[] = {
      {"no servo behind the board",
       {Record(place, V::Accepted), Record(send, V::Declined)},
       Failure::MoveServoSilent},
      {"silent board",
       {Record(place, V::Silent), Record(send, V::Silent)},
       Failure::MoveNotAnswered},
      {"placing refused",
       {Record(place, V::Declined), Record(send, V::Declined)},
       Failure::MoveNotAnswered},
      {"garbled answer to the send",
       {Record(place, V::Accepted), Record(send, V::BadChecksum)},
       Failure::MoveNotAnswered},
      {"nothing sent", {}, Failure::MoveNotAnswered},
  };
  for (const Case& c : cases) {
    OperationResult move;
    move.exchanges = c.exchanges;
    EXPECT_EQ(MoveFailure(move), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace palvek
