/*
 * Feeds SequenceTrace the monitor lines of scripted board exchanges and checks which failure it
 * concludes from them. Reads and writes are judged through ClassifyFailure, moves through
 * MoveAnswered and MoveFailure. The exchanges are built from shared frame constants, and an empty
 * reply plays a board that stayed silent. Order matters in these scripts, since the same frame can
 * lead to a different verdict depending on what was answered before it.
 */
#include <gtest/gtest.h>

#include "board/Frame.h"
#include "cli/SequenceTrace.h"

namespace palvek::cli {
namespace {

// Takes the payload by value, so BuildFrame works on a private copy that is then returned as the
// finished frame.
Bytes Frame(Bytes payload) {
  frame::BuildFrame(payload);
  return payload;
}

// Frames as the board link logs them.
const Bytes kProbe = Frame({0x00, 0x20, 0x00, 0x00, 0x00, 0x02});
const Bytes kProbeReply = Frame({0x00, 0x80, 0x00});
const Bytes kConfigWrite = Frame({0x00, 0x02, 0x00, 0x00, 0x00, 0x80, 0x00});
const Bytes kCommandAreaWrite = Frame({0x00, 0x02, 0x00, 0x03, 0x00, 0x7F});
const Bytes kBusSpeedWrite = Frame({0x00, 0x02, 0x01, 0x00, 0x00, 0x20});
const Bytes kWriteReply = Frame({0x00, 0x00});
const Bytes kSend = Frame({0x0E, 0x00, 0x04, 0x00, 0x03, 0x00, 0x04});
const Bytes kAck = Frame({0x00, 0x06});
const Bytes kNak = Frame({0x00, 0x15});
const Bytes kNothing;

// Logs one sent frame and its reply as two lines: ">" marks what went to the board, "<" what came
// back. With kNothing the "<" line still follows, built from an empty reply.
void Exchange(SequenceTrace& t, const Bytes& sent, const Bytes& reply) {
  t.MonitorLine(">" + frame::HexText(sent));
  t.MonitorLine("<" + frame::HexText(reply));
}

TEST(SequenceTraceTest, TellsWhereAReadOrWriteStopped) {
  struct Case {
    const char* what;
    bool isWrite;
    int steps;
    std::vector<std::pair<Bytes, Bytes>> exchanges;
    bool barFilled;
    Failure expected;
  };
  // Neighbouring rows differ in one decisive point. A refused kSend means NoServo in a read and in
  // a write alike, but once an earlier kSend was acknowledged, a silent one means WriteIncomplete.
  // An unanswered kBusSpeedWrite is BoardStopped in a read whose bar is not filled, and
  // BusSpeedNotSwitched in a write whose bar is.
  const Case cases[] = {
      {"silent line",
       false,
       1,
       {{kProbe, kNothing}, {kProbe, kNothing}, {kProbe, kNothing}},
       false,
       Failure::NoBoard},
      {"start-up refused",
       false,
       1,
       {{kProbe, kProbeReply}, {kConfigWrite, kNothing}},
       false,
       Failure::BoardStartFailed},
      {"servo never answers",
       false,
       8,
       {{kProbe, kProbeReply},
        {kCommandAreaWrite, kWriteReply},
        {kBusSpeedWrite, kWriteReply},
        {kSend, kNak}},
       false,
       Failure::NoServo},
      {"board goes quiet in the search",
       false,
       4,
       {{kProbe, kProbeReply}, {kCommandAreaWrite, kWriteReply}, {kBusSpeedWrite, kNothing}},
       false,
       Failure::BoardStopped},
      {"write stops after the servo was found",
       true,
       10,
       {{kProbe, kProbeReply},
        {kCommandAreaWrite, kWriteReply},
        {kSend, kAck},
        {kCommandAreaWrite, kWriteReply},
        {kSend, kNothing}},
       false,
       Failure::WriteIncomplete},
      {"search inside a write",
       true,
       8,
       {{kProbe, kProbeReply}, {kCommandAreaWrite, kWriteReply}, {kSend, kNak}},
       false,
       Failure::NoServo},
      {"new bus speed not taken",
       true,
       20,
       {{kProbe, kProbeReply},
        {kCommandAreaWrite, kWriteReply},
        {kCommandAreaWrite, kWriteReply},
        {kBusSpeedWrite, kNothing}},
       true,
       Failure::BusSpeedNotSwitched},
  };
  for (const Case& c : cases) {
    SequenceTrace t;
    // Steps are numbered from 0, so a row with 8 steps ends on "step 7", the name LastStep must
    // return after the exchanges.
    for (int i = 0; i < c.steps; ++i) t.Step("step " + std::to_string(i));
    for (const auto& [sent, reply] : c.exchanges) Exchange(t, sent, reply);
    if (c.barFilled) t.BarFilled();
    EXPECT_EQ(t.ClassifyFailure(c.isWrite), c.expected) << c.what;
    EXPECT_EQ(t.LastStep(), "step " + std::to_string(c.steps - 1)) << c.what;
  }
}

TEST(SequenceTraceTest, ALateReplyShownWhileTheLineSettledAnswersNothing) {
  // A board that answers every probe too late: its replies show up as strays before the next
  // frame. It never answered in time, and it was never sent its configuration.
  SequenceTrace t;
  t.Step("start");
  Exchange(t, kProbe, kNothing);
  // Logged without Exchange, so this "<" line follows another "<" line and no new ">" line.
  // Pairing it with the earlier probe would make the board look present.
  t.MonitorLine("<" + frame::HexText(kProbeReply));
  Exchange(t, kProbe, kNothing);
  EXPECT_EQ(t.ClassifyFailure(false), Failure::NoBoard);
}

TEST(SequenceTraceTest, AMoveTellsTheBoardFromTheServo) {
  SequenceTrace servoSilent;
  Exchange(servoSilent, kCommandAreaWrite, kWriteReply);
  // The refusal is itself a reply from the board, so the blame falls on the servo. In the second
  // trace nothing comes back at all, which gives MoveNotAnswered instead.
  Exchange(servoSilent, kSend, kNak);
  EXPECT_FALSE(servoSilent.MoveAnswered());
  EXPECT_EQ(servoSilent.MoveFailure(), Failure::MoveServoSilent);

  SequenceTrace boardSilent;
  Exchange(boardSilent, kCommandAreaWrite, kNothing);
  Exchange(boardSilent, kSend, kNothing);
  EXPECT_EQ(boardSilent.MoveFailure(), Failure::MoveNotAnswered);
}

TEST(SequenceTraceTest, ClearForgetsTheEarlierOperation) {
  SequenceTrace t;
  t.Step("a");
  // An answered probe, a filled bar and a step name are all in place before Clear. If the answered
  // probe survived, the later silent one would no longer read as NoBoard.
  Exchange(t, kProbe, kProbeReply);
  t.BarFilled();
  t.Clear();
  Exchange(t, kProbe, kNothing);
  EXPECT_EQ(t.ClassifyFailure(false), Failure::NoBoard);
  EXPECT_EQ(t.LastStep(), "");
}

TEST(SequenceTraceTest, MoveNeedsBothCommandsTaken) {
  // Each call uses a fresh trace, and the leading line without a ">" or "<" must not disturb the
  // result.
  auto answered = [](const Bytes& placeReply, const Bytes& sendReply) {
    SequenceTrace t;
    t.MonitorLine("some step line");
    Exchange(t, kCommandAreaWrite, placeReply);
    Exchange(t, kSend, sendReply);
    return t.MoveAnswered();
  };
  EXPECT_TRUE(answered(kWriteReply, kAck));
  EXPECT_FALSE(answered(kWriteReply, kNak));
  EXPECT_FALSE(answered(kWriteReply, kNothing));
  EXPECT_FALSE(answered(kNothing, kAck));
  Bytes corrupt = kAck;
  // Flips the lowest bit of the last byte: the reply keeps its length but is no longer the frame
  // built for kAck, so it must not count as an acknowledgement.
  corrupt.back() ^= 1;
  EXPECT_FALSE(answered(kWriteReply, corrupt));
  // A trace with no lines at all has no answered move either.
  EXPECT_FALSE(SequenceTrace().MoveAnswered());
}

}  // namespace
}  // namespace palvek::cli
