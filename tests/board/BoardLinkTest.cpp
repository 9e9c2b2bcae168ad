#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "board/BoardLink.h"
#include "board/Frame.h"
#include "serial/PlainUiThread.h"
#include "serial/fake/FakeCommDevice.h"
#include "tests/support/HookedUiThread.h"
#include "tests/support/Recorders.h"
#include "tests/support/SimLink.h"

namespace palvek {
namespace {

using sim::Fault;

constexpr int kMemRead = 0x20;
constexpr int kMemWrite = 0x02;
const Bytes kReadOneAtReply = {0x0A, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0x2F};
const std::string kReadOneLine = "> 0A 00 20 00 00 00 00 04 01 2F";

sim::SimOptions BoardAt(int rate) {
  sim::SimOptions options;
  options.boardRate = rate;
  return options;
}

using Verdict = Exchange::Verdict;

// The link as the operations hold it: its records kept, and shown as monitor lines.
class BoardLinkTest : public ::testing::Test {
 protected:
  test::SimLink link{BoardAt(1250000)};
  test::RecordingMonitor monitor;
  MonitorLines lines{monitor};
  ExchangeLog log{lines};
  BoardLink board{link.comm, link.ui, log};

  std::vector<Verdict> Verdicts() {
    std::vector<Verdict> out;
    for (const Exchange& e : log.Take()) out.push_back(e.verdict);
    return out;
  }
};

TEST_F(BoardLinkTest, TransactOutcomes) {
  // A good reply first: the failing cases are derived from it.
  Bytes good = kReadOneAtReply;
  int length = 4;
  ASSERT_TRUE(board.Transact(good, length));
  ASSERT_EQ(good.size(), 4u);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(good[2], link.sim.Memory(0x0400));
  EXPECT_EQ(monitor.lines, (std::vector<std::string>{kReadOneLine, "<" + frame::HexText(good)}));
  const std::vector<Exchange> records = log.Take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].command, kMemRead);
  EXPECT_EQ(records[0].sent, kReadOneAtReply);
  EXPECT_EQ(records[0].reply, good);
  EXPECT_EQ(records[0].verdict, Verdict::Accepted);

  Bytes wrongSum = good;
  wrongSum.back() = static_cast<std::uint8_t>(wrongSum.back() + 1);
  const Bytes shortReply(good.begin(), good.end() - 1);
  struct Case {
    const char* name;
    Fault fault;
    bool closePort;
    int length;
    Bytes received;
    Verdict verdict;
  };
  const Case cases[] = {
      {"wrong checksum", Fault::WrongChecksum, false, 4, wrongSum, Verdict::BadChecksum},
      {"one byte short", Fault::ShortByOne, false, 3, shortReply, Verdict::Short},
      {"nothing", Fault::Silent, false, 0, {}, Verdict::Silent},
      {"port closed", Fault::None, true, -1, {}, Verdict::LineFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.sim.ClearFaults();
    if (c.fault != Fault::None) link.sim.SetFault(c.fault, kMemRead, 1);
    if (c.closePort) link.comm.Close();
    monitor.lines.clear();
    Bytes frame = kReadOneAtReply;
    int expected = 4;
    EXPECT_FALSE(board.Transact(frame, expected));
    EXPECT_TRUE(frame.empty());
    EXPECT_EQ(expected, c.length);
    EXPECT_EQ(monitor.lines,
              (std::vector<std::string>{kReadOneLine, "<" + frame::HexText(c.received)}));
    const std::vector<Exchange> records = log.Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].reply, c.received);
    EXPECT_EQ(records[0].verdict, c.verdict);
    EXPECT_FALSE(records[0].BoardAnswered());
  }
}

TEST_F(BoardLinkTest, NoReplyExpectedReadsNothing) {
  Bytes frame = kReadOneAtReply;
  int expected = 0;
  EXPECT_TRUE(board.Transact(frame, expected));
  EXPECT_EQ(frame, kReadOneAtReply);
  EXPECT_EQ(expected, 0);
  EXPECT_EQ(monitor.lines, std::vector<std::string>{kReadOneLine});
  EXPECT_EQ(Verdicts(), std::vector<Verdict>{Verdict::Sent});
}

// A GUI's pump may take milliseconds (a repaint of a long monitor). On a real line the reply
// trickles in meanwhile; a read that starts with part of it waiting returns that part at once.
// The pump must therefore never sit between sending a frame and reading its reply.
TEST(BoardLinkSlowPumpTest, SlowPumpDoesNotCutTheReplyShort) {
  sim::SimOptions options = BoardAt(115200);
  options.realistic = true;  // 63 reply bytes take about 6.5 ms at 115,200 bit/s
  test::SimLink link{options};
  link.comm.SetBitRate(115200);
  test::RecordingMonitor monitor;
  BoardLink board{link.comm, link.ui, monitor};
  for (int i = 0; i < 3; ++i) {
    link.ui.RunInsidePump([] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); });
    Bytes reply;
    EXPECT_TRUE(board.MemRead(reply, 0x0400, 60)) << "try " << i << ": " << monitor.lines.back();
  }
}

TEST_F(BoardLinkTest, SecondTransactionInsideTheWaitIsRefused) {
  bool innerOk = true;
  int innerLength = 0;
  link.ui.RunInsidePump([&] {
    Bytes inner = kReadOneAtReply;
    innerLength = 4;
    innerOk = board.Transact(inner, innerLength);
    EXPECT_TRUE(inner.empty());
  });
  Bytes outer = kReadOneAtReply;
  int length = 4;
  EXPECT_TRUE(board.Transact(outer, length));
  EXPECT_FALSE(innerOk);
  EXPECT_EQ(innerLength, -1);
  EXPECT_EQ(link.HostFrames().size(), 1u);  // the refused one never reached the line
  EXPECT_EQ(monitor.lines.size(), 2u);
  EXPECT_EQ(Verdicts(), std::vector<Verdict>{Verdict::Accepted});
  EXPECT_FALSE(board.Busy());
}

TEST_F(BoardLinkTest, MemoryCommands) {
  Bytes data{0x40};
  EXPECT_TRUE(board.MemWrite(data, 0x0001));
  EXPECT_EQ(data.size(), 4u);
  EXPECT_EQ(link.sim.Memory(0x0001), 0x40);
  EXPECT_EQ(monitor.lines.front(), "> 08 00 02 01 00 00 40 4B");

  Bytes reply{0x99};
  EXPECT_TRUE(board.MemRead(reply, 0x0400, 1));
  ASSERT_EQ(reply.size(), 4u);
  EXPECT_EQ(reply[2], link.sim.Memory(0x0400));

  // The servo listens at the bus speed just written, so the placed ID read gets its answer.
  sim::ServoState servo = link.sim.Servo();
  servo.speedIndex = 2;
  link.sim.SetServo(servo);
  Bytes idRead{0xE0, 0x00, 0x00, 0x00};
  ASSERT_TRUE(board.MemWrite(idRead, 0x0300));
  monitor.lines.clear();
  EXPECT_TRUE(board.SendToServo(4));
  EXPECT_EQ(monitor.lines.front(), "> 09 0E 00 04 00 03 00 04 22");
}

// A board answers each frame written to it with the next of its canned replies, with no
// regard for what the frame said: whatever a board puts in the bytes its documentation leaves
// open is up to it.
class CannedBoard {
 public:
  CannedBoard() {
    comm_.SetDevicePath("/fake/board");
    comm_.Open();
  }
  ~CannedBoard() {
    stop_ = true;
    if (responder_.joinable()) responder_.join();
    comm_.Close();
  }
  void Answer(std::vector<Bytes> replies) {
    responder_ = std::thread([this, replies = std::move(replies)] {
      for (std::size_t n = 0; n < replies.size() && !stop_; ++n) {
        while (!stop_ &&
               !line_->WaitUntil([n](const FakeLine& l) { return l.WriteCountLocked() > n; },
                                 std::chrono::milliseconds(50))) {
        }
        line_->Send(replies[n]);
      }
    });
  }

  FakePorts ports_;
  std::shared_ptr<FakeLine> line_ = ports_.Line("/fake/board");
  test::HookedUiThread ui_;  // keeps the open and close pauses instead of sleeping
  TCommX comm_{ui_, ports_.Opener()};
  test::RecordingMonitor monitor_;
  MonitorLines lines_{monitor_};
  ExchangeLog log_{lines_};
  BoardLink board_{comm_, ui_, log_};

 private:
  std::atomic<bool> stop_{false};
  std::thread responder_;
};

Bytes Framed(Bytes payload, std::uint8_t sizeByte) {
  frame::BuildFrame(payload);
  payload[0] = sizeByte;
  payload.back() = 0;
  for (std::size_t i = 0; i + 1 < payload.size(); ++i)
    payload.back() = static_cast<std::uint8_t>(payload.back() + payload[i]);
  return payload;
}

// A reply is judged by its length and checksum, and a send's also by its acknowledge; the size
// byte, byte 1 and a memory write's byte 2 may hold anything.
TEST(BoardReplies, OnlyTheDocumentedBytesAreExamined) {
  struct Case {
    const char* name;
    int command;
    Bytes reply;
    Verdict verdict;
  };
  const Case cases[] = {
      {"write, byte 1 not echoed", kMemWrite, Framed({0x00, 0x06}, 0x04), Verdict::Accepted},
      {"write, 0x15 in byte 2", kMemWrite, Framed({0x02, 0x15}, 0x04), Verdict::Accepted},
      {"write, odd size byte", kMemWrite, Framed({0x7E, 0x00}, 0xFF), Verdict::Accepted},
      {"read, byte 1 of a send", kMemRead, Framed({0x0E, 0xE5}, 0x00), Verdict::Accepted},
      {"send, acknowledged", 0x0E, Framed({0x20, 0x06}, 0x11), Verdict::Accepted},
      {"send, not acknowledged", 0x0E, Framed({0x0E, 0x15}, 0x04), Verdict::Declined},
      {"send, 0x00 in byte 2", 0x0E, Framed({0x0E, 0x00}, 0x04), Verdict::Declined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CannedBoard board;
    board.Answer({c.reply});
    Bytes data{0x40};
    Bytes reply;
    bool ok = false;
    if (c.command == kMemWrite) ok = board.board_.MemWrite(data, 0x0001);
    if (c.command == kMemRead) ok = board.board_.MemRead(reply, 0x0400, 1);
    if (c.command == 0x0E) ok = board.board_.SendToServo(4);
    EXPECT_EQ(ok, c.verdict == Verdict::Accepted);
    const std::vector<Exchange> records = board.log_.Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].verdict, c.verdict);
    EXPECT_EQ(records[0].reply, c.reply);
    if (c.command == kMemRead) {
      EXPECT_EQ(reply[2], 0xE5);
    }
  }
}

// The board that every operation once failed against: it answers the start-up configuration
// with 04 00 06 0A, a whole reply with a good checksum whose byte 1 is not the command's.
TEST(BoardReplies, ABoardThatDoesNotEchoItsCommandsStarts) {
  CannedBoard board;
  board.Answer({Framed({0x00, 0x80, 0x00}, 0x05), Bytes{0x04, 0x00, 0x06, 0x0A}});
  EXPECT_TRUE(board.board_.InitBoard());
  EXPECT_EQ(board.comm_.BitRate(), 1250000);
  EXPECT_EQ(board.monitor_.FrameLines('>').size(), 2u) << "one probe and the configuration";
}

// On a fresh opening a whole reply may still be the answer to a frame a run before this one sent.
// The board answers in order, so a reply with more behind it was not the probe's own: the probe
// is made again once the line is quiet, and only a reply with nothing behind it brings the link
// in step.
TEST(BoardInStep, AReplyWithMoreBehindItIsNotTheProbesOwn) {
  CannedBoard board;
  const Bytes own = Framed({0x20, 0x80, 0x00}, 0x05);
  Bytes leftOver = Framed({0x20, 0x11, 0x22}, 0x05);  // a two-byte read's, as long as a probe's
  Bytes both = leftOver;
  both.insert(both.end(), own.begin(), own.end());
  board.Answer({both, own});
  EXPECT_FALSE(board.board_.InStep());
  EXPECT_TRUE(board.board_.ComeInStep());
  EXPECT_TRUE(board.board_.InStep());
  const std::string probe = "> 0A 00 20 00 00 00 00 00 02 2C";
  EXPECT_EQ(board.monitor_.lines, (std::vector<std::string>{probe, "<" + frame::HexText(leftOver),
                                                            "<" + frame::HexText(own), probe,
                                                            "<" + frame::HexText(own)}));
  EXPECT_TRUE(board.board_.ComeInStep());
  EXPECT_EQ(board.monitor_.FrameLines('>').size(), 2u) << "in step, nothing more is asked";
}

// A reply that missed its timeout must never pass for a later command's. One of the same length
// at the same rate cannot be told apart by anything the board defines, so the line is given a
// whole receive timeout to fall silent before the next frame goes out.
TEST_F(BoardLinkTest, ALateReplyIsNeverTakenForAnotherCommandsReply) {
  Bytes data{board::kAcknowledge};
  ASSERT_TRUE(board.MemWrite(data, 0x0400));
  link.sim.SetFault(Fault::LateReply, kMemRead, 1);
  Bytes reply;
  // Its late reply, 04 20 06 2A, holds 0x06 where a servo-port send's acknowledge stands.
  EXPECT_FALSE(board.MemRead(reply, 0x0400, 1));
  link.sim.SetFault(Fault::ServoAbsent);  // the board refuses the send
  EXPECT_FALSE(board.SendToServo(4));
  // Another command's late reply is shown and passed over.
  link.sim.ClearFaults();
  link.sim.SetFault(Fault::LateReply, kMemRead, 1);
  EXPECT_FALSE(board.MemRead(reply, 0x0400, 1));
  log.Take();
  monitor.lines.clear();
  data = {0x11};
  EXPECT_TRUE(board.MemWrite(data, 0x0500));
  EXPECT_EQ(link.sim.Memory(0x0500), 0x11);
  // Whatever of the late reply the settle shows is no part of the write's record.
  const std::vector<Exchange> records = log.Take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].verdict, Verdict::Accepted);
  EXPECT_EQ(records[0].command, kMemWrite);
  EXPECT_EQ(monitor.lines.back(), "<" + frame::HexText(records[0].reply));
}

TEST(BoardSettle, ANoisyLineIsGivenUpOnWithinAboutOneReceiveTimeout) {
  FakePorts ports;
  const auto line = ports.Line("/fake/noisy");
  // Real time: the test measures how long the settle takes.
  PlainUiThread ui;
  TCommX comm(ui, ports.Opener());
  comm.SetDevicePath("/fake/noisy");
  comm.SetTimeOutReceive(2100);  // as a write leaves it
  comm.Open();
  test::RecordingMonitor monitor;
  BoardLink board{comm, ui, monitor};
  std::atomic<bool> stop{false};
  // A stray byte every 10 ms, and never a reply (ones, so no run of them sums right).
  std::thread noise([&] {
    while (!stop) {
      line->Send({0x01});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  Bytes reply;
  EXPECT_FALSE(board.MemRead(reply, 0x0400, 60));  // a short reply: the line must settle
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(board.MemRead(reply, 0x0400, 60));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stop = true;
  noise.join();
  // Settle and transaction each end within one receive timeout; eight settle rounds of the
  // timeout each, as a line that never falls silent once cost, would take 17 s.
  EXPECT_LT(seconds, 2 * 2.1 + 1.0);
  comm.Close();
}

TEST_F(BoardLinkTest, FailuresLeaveTheStringEmpty) {
  link.sim.SetFault(Fault::Silent);
  Bytes data{0x01, 0x02};
  EXPECT_FALSE(board.MemWrite(data, 0x0300));
  EXPECT_TRUE(data.empty());
  Bytes reply{0x01};
  EXPECT_FALSE(board.MemRead(reply, 0x0400, 1));
  EXPECT_TRUE(reply.empty());
}

TEST(BoardInit, FindsTheBoardAtEachRate) {
  const int rates[] = {115200, 625000, 1250000};
  for (int tried = 0; tried < 3; ++tried) {
    SCOPED_TRACE(rates[tried]);
    test::SimLink link{BoardAt(rates[tried])};
    test::RecordingMonitor monitor;
    BoardLink board{link.comm, link.ui, monitor};
    EXPECT_TRUE(board.InitBoard());
    EXPECT_EQ(link.comm.BitRate(), 1250000);

    const auto frames = link.HostFrames();
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(tried + 2));
    for (int i = 0; i <= tried; ++i) {
      EXPECT_EQ(frames[i].lineRate, rates[i]);
      EXPECT_EQ(frame::HexText(frames[i].frame), " 0A 00 20 00 00 00 00 00 02 2C");
    }
    // The configuration goes out at the rate that answered.
    EXPECT_EQ(frames.back().lineRate, rates[tried]);
    EXPECT_EQ(frame::HexText(frames.back().frame),
              " 13 00 02 00 00 00 80 00 00 00 00 00 00 00 00 00 00 00 95");
  }
}

TEST(BoardInit, FailuresStillEndAtTheWorkRate) {
  {
    SCOPED_TRACE("silent board");
    test::SimLink link{BoardAt(115200)};
    link.sim.SetFault(Fault::Silent);
    test::RecordingMonitor monitor;
    BoardLink board{link.comm, link.ui, monitor};
    EXPECT_FALSE(board.InitBoard());
    EXPECT_EQ(link.comm.BitRate(), 1250000);
    // A quick round, then one at the full timeout, each in the fixed order.
    const auto frames = link.HostFrames();
    ASSERT_EQ(frames.size(), 6u);
    for (std::size_t i = 0; i < frames.size(); ++i)
      EXPECT_EQ(frames[i].lineRate, board::kProbeRates[i % 3]);
  }
  {
    SCOPED_TRACE("configuration write fails");
    test::SimLink link{BoardAt(625000)};
    link.sim.SetFault(Fault::Silent, kMemWrite);
    test::RecordingMonitor monitor;
    BoardLink board{link.comm, link.ui, monitor};
    EXPECT_FALSE(board.InitBoard());
    EXPECT_EQ(link.comm.BitRate(), 1250000);
    EXPECT_EQ(monitor.FrameLines('>').size(), 3u);  // two probes and the configuration
    EXPECT_EQ(board.KnownRate(), 625000) << "the board answered, but it was not configured";
  }
  {
    SCOPED_TRACE("port closed");
    test::SimLink link{BoardAt(115200)};
    link.comm.Close();
    test::RecordingMonitor monitor;
    BoardLink board{link.comm, link.ui, monitor};
    EXPECT_FALSE(board.InitBoard());
    EXPECT_EQ(link.comm.BitRate(), 1250000);
  }
}

TEST(BoardInit, ProbeOrderPutsTheKnownRateFirst) {
  using V = std::vector<int>;
  EXPECT_EQ(board::ProbeOrder(0), (V{115200, 625000, 1250000}));
  EXPECT_EQ(board::ProbeOrder(1250000), (V{1250000, 115200, 625000}));
  EXPECT_EQ(board::ProbeOrder(625000), (V{625000, 115200, 1250000}));
  EXPECT_EQ(board::ProbeOrder(9600), (V{115200, 625000, 1250000}));  // not a rate it probes
}

TEST(BoardInit, TheRateTheBoardLastAnsweredAtComesFirst) {
  test::SimLink link{BoardAt(115200)};
  test::RecordingMonitor monitor;
  BoardLink board{link.comm, link.ui, monitor};
  ASSERT_TRUE(board.InitBoard());
  EXPECT_EQ(board.KnownRate(), 1250000);
  // Which frame is the first at `rate`. Counted only up to there: on a loaded machine a quick
  // probe may go unanswered, and the full round that follows adds frames after it.
  const auto firstAt = [&link](int rate) {
    const auto frames = link.HostFrames();
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (frames[i].lineRate == rate) return static_cast<int>(i);
    return -1;
  };

  link.sim.ClearLog();
  ASSERT_TRUE(board.InitBoard());
  EXPECT_EQ(firstAt(1250000), 0) << "the known rate is probed first";
  {
    SCOPED_TRACE("the board was power-cycled: back at its power-up rate");
    link.sim.SetBoardRate(115200);
    link.sim.ClearLog();
    ASSERT_TRUE(board.InitBoard());
    EXPECT_EQ(firstAt(1250000), 0);
    EXPECT_EQ(firstAt(115200), 1) << "then the rest in their order";
  }
  {
    SCOPED_TRACE("reopening the port forgets the rate");
    link.comm.Close();
    link.comm.Open();
    EXPECT_EQ(board.KnownRate(), 0);
    link.sim.ClearLog();
    ASSERT_TRUE(board.InitBoard());
    EXPECT_EQ(firstAt(115200), 0);
  }
}

TEST(BoardInit, ABoardSlowerThanTheQuickRoundIsStillFound) {
  sim::SimOptions options = BoardAt(625000);
  options.lateReplyMs = 250;  // past the quick round's wait, within the full timeout
  test::SimLink link{options};
  link.sim.SetFault(Fault::LateReply, kMemRead);
  test::RecordingMonitor monitor;
  BoardLink board{link.comm, link.ui, monitor};
  EXPECT_TRUE(board.InitBoard());
  EXPECT_EQ(link.comm.TimeOutReceive(), 500) << "the operation's own timeout is back";
  const auto frames = link.HostFrames();
  ASSERT_EQ(frames.size(), 6u) << "three quick probes, two full ones and the configuration";
  EXPECT_EQ(frames[4].lineRate, 625000);
  EXPECT_EQ(frames[5].lineRate, 625000);
}

}  // namespace
}  // namespace palvek
