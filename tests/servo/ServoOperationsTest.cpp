#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "board/Frame.h"
#include "board/MonitorLines.h"
#include "servo/FailureTexts.h"
#include "servo/Failures.h"
#include "servo/ServoAddress.h"
#include "servo/ServoOperations.h"
#include "servo/SpeedTable.h"
#include "tests/support/FaultedRun.h"
#include "tests/support/Recorders.h"
#include "tests/support/ServoRig.h"
#include "tests/support/WorkRateRig.h"

namespace palvek {
namespace {

using sim::Fault;
using Lines = std::vector<std::string>;

constexpr int kMemRead = 0x20;
constexpr int kMemWrite = 0x02;
constexpr int kSend = 0x0E;

using Rig = test::WorkRateRig;
using test::PositionAt;

const Lines kFirstSpeedRead = {"Tarnelの初期化",
                               "ID読取コマンドを配置",
                               "Vossaの通信速度を変更 115.2k",
                               "Vossaの受信バッファをクリア",
                               "Vossa0にID読取コマンドを送信",
                               "受信データを取ってくる"};

TEST(ServoRead, FindsTheServoAtEachSpeed) {
  const int ids[] = {5, 12, 30};
  for (int speed = 0; speed < kSpeedCount; ++speed) {
    SCOPED_TRACE(SpeedNames[speed]);
    Rig rig(ids[speed], speed);
    rig.monitor.AppendLine("left from a move");
    rig.journal.clear();
    const OperationResult r = rig.ops.RunRead();

    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.id, ids[speed]);
    EXPECT_EQ(r.speedIndex, speed);
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(rig.host.foundId, ids[speed]);
    EXPECT_EQ(rig.host.foundSpeed, speed);
    EXPECT_EQ(rig.link.comm.TimeOutReceive(), 500);
    EXPECT_EQ(rig.link.ui.pauses, (std::vector<int>{kReadStartPause, kEndPause}));
    // Start-up and placing, then three reports for each speed whose send went unanswered.
    EXPECT_EQ(rig.progress.steps.size(), 6u + 3u * speed);
    EXPECT_EQ(rig.progress.position, kReadSteps);
    EXPECT_FALSE(rig.progress.visible);
    const Lines text = rig.monitor.TextLines();
    EXPECT_EQ(text.back(), "読取成功");
    if (speed == 0) {
      Lines expected = kFirstSpeedRead;
      expected.push_back("読取成功");
      EXPECT_EQ(text, expected);
    }
    EXPECT_EQ(std::count(text.begin(), text.end(),
                         "Vossaの通信速度を変更 " + std::string(SpeedNames[speed])),
              1);

    // The front end is called at its fixed points.
    EXPECT_EQ(rig.journal.front(), "clear");
    EXPECT_EQ(rig.journal[1], "enable:0");
    EXPECT_LT(rig.At("found:" + std::to_string(ids[speed]) + ":" + std::to_string(speed)),
              rig.At("set:12"));
    EXPECT_LT(rig.At("set:12"), rig.At("hide"));
    EXPECT_LT(rig.At("hide"), rig.At("monitor:読取成功"));
    // The box says what was found under the outcome, which the monitor line keeps as it is.
    EXPECT_LT(rig.At("monitor:読取成功"),
              rig.At("message:読取成功\n" + ServoStateText(ids[speed], speed) + "|読取"));
    EXPECT_EQ(rig.journal.back(), "enable:1");
  }
}

TEST(ServoRead, IdIsTheLowFiveBitsOfTheFetchedByte) {
  Rig rig(5, 0);
  int id = -2, speed = -2;
  ASSERT_TRUE(rig.ops.Board().InitBoard());
  ASSERT_TRUE(rig.ops.ReadServo(id, speed));
  EXPECT_EQ(id, 5);
  EXPECT_EQ(rig.link.sim.Memory(0x0400) & 0x1F, 5);
}

TEST(ServoRead, NoServo) {
  Rig rig(0, 0, /*present=*/false);
  const OperationResult r = rig.ops.RunRead();
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.id, -1);
  EXPECT_EQ(r.speedIndex, -1);
  EXPECT_EQ(rig.host.foundId, -1);  // the lists keep their selections
  EXPECT_EQ(rig.monitor.TextLines().back(), "読取失敗");
  ASSERT_EQ(rig.host.messages.size(), 1u);
  // Under the outcome, the reason palvekctl gives too.
  EXPECT_EQ(rig.host.messages[0].text,
            "読取失敗\n" + FailureText(Failure::NoServo, Language::Japanese, ReadNamed::Button));
  EXPECT_EQ(rig.host.messages[0].caption, "読取");
  EXPECT_FALSE(rig.progress.visible);
  EXPECT_TRUE(rig.host.enabled);
  EXPECT_EQ(rig.At("set:12"), -1);
  // Every speed was tried up to its unanswered send, which leaves the slow timeout behind.
  EXPECT_EQ(rig.progress.steps.size(), 11u);
  EXPECT_EQ(rig.link.comm.TimeOutReceive(), 2100);
}

TEST(ServoRead, MoreStepsThanTheBarHolds) {
  // The servo answers every send but its answer cannot be fetched until the last speed.
  Rig rig(7, 0);
  rig.monitor.onLine = [&](const std::string& line) {
    if (line != "受信データを取ってくる") return;
    sim::ServoState servo = rig.link.sim.Servo();
    if (servo.speedIndex == 2) return;
    rig.link.sim.SetFault(Fault::Silent, kMemRead, 1);
    servo.speedIndex += 1;
    rig.link.sim.SetServo(servo);
  };
  const OperationResult r = rig.ops.RunRead();
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.speedIndex, 2);
  EXPECT_EQ(rig.progress.steps.size(), 14u);
  EXPECT_EQ(rig.progress.position, kReadSteps);
  EXPECT_EQ(rig.link.comm.TimeOutReceive(), 500);
}

TEST(ServoRead, FailedClearEndsTheSearchAtOnce) {
  Rig rig(5, 1);
  rig.monitor.onLine = [&](const std::string& line) {
    if (line == "Vossaの受信バッファをクリア") rig.link.sim.SetFault(Fault::Silent, kMemWrite, 1);
  };
  const OperationResult r = rig.ops.RunRead();
  EXPECT_FALSE(r.ok());
  const Lines text = rig.monitor.TextLines();
  EXPECT_EQ(std::count(text.begin(), text.end(), "Vossaの通信速度を変更 625k"), 0);
  EXPECT_EQ(text.back(), "読取失敗");
}

TEST(ServoRead, NoBoard) {
  Rig rig(5, 0);
  rig.link.sim.SetFault(Fault::Silent);
  const OperationResult r = rig.ops.RunRead();
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(rig.monitor.TextLines(), (Lines{"Tarnelの初期化", "読取失敗"}));
  EXPECT_EQ(rig.link.comm.BitRate(), 1250000);
}

// The ROM image the servo carries, as the simulator holds it.
Bytes RomOf(const Rig& rig) {
  const auto rom = rig.link.sim.Servo().rom;
  return Bytes(rom.begin(), rom.end());
}

TEST(ServoWrite, GivesTheServoItsNewIdAndSpeed) {
  const int newIds[] = {9, 20, 3};
  for (int speed = 0; speed < kSpeedCount; ++speed) {
    SCOPED_TRACE(SpeedNames[speed]);
    Rig rig(3, 0);
    const Bytes before = RomOf(rig);
    const OperationResult r = rig.ops.RunWrite(newIds[speed], speed);

    EXPECT_TRUE(r.ok()) << r.error;
    const sim::ServoState servo = rig.link.sim.Servo();
    EXPECT_EQ(servo.id, newIds[speed]);
    EXPECT_EQ(servo.speedIndex, speed);
    Bytes expected = before;
    expected[26] = RomSpeedCodes[speed] / 16;
    expected[27] = RomSpeedCodes[speed] % 16;
    EXPECT_EQ(RomOf(rig), expected);
    EXPECT_EQ(rig.link.sim.Memory(0x0001), BusSpeedBytes[speed]);
    EXPECT_EQ(rig.link.comm.TimeOutReceive(), 2100);
    EXPECT_EQ(rig.link.ui.pauses, (std::vector<int>{kWriteStartPause, kIdWritePause, kEndPause}));

    const Lines text = rig.monitor.TextLines();
    Lines expectedText = kFirstSpeedRead;
    for (const char* step :
         {"Vossaの受信バッファをクリア", "Vossa0にID読取コマンドを送信", "受信データを取ってくる",
          "ID書込コマンドを配置", "Vossaの受信バッファをクリア", "Vossa0にID書込コマンドを送信",
          "ROM読取コマンドを配置", "Vossaの受信バッファをクリア", "Vossa0にROM読取コマンドを送信",
          "受信データを取ってくる", "Vossaの受信バッファをクリア", "Vossa0にROM読取コマンドを送信",
          "受信データを取ってくる", "ROM書込コマンドを配置"})
      expectedText.push_back(step);
    expectedText.push_back("Vossa0にROM書込コマンドを送信" + std::string(SpeedNames[speed]));
    expectedText.push_back("書込成功");
    EXPECT_EQ(text, expectedText);
    EXPECT_EQ(rig.journal.back(), "enable:1");
    EXPECT_LT(rig.At("monitor:書込成功"), rig.At("message:書込成功|書込"));
  }
}

// The question comes once the servo is found and before the first write command; a servo that
// already has what was asked for is not asked about and not written.
TEST(ServoWrite, AsksBeforeWritingAndWritesNothingWhenCancelledOrAlreadySet) {
  {
    SCOPED_TRACE("cancelled");
    Rig rig(3, 1);
    rig.host.confirm = false;
    const OperationResult r = rig.ops.RunWrite(7, 2);
    EXPECT_EQ(r.status, OperationResult::Status::Cancelled);
    EXPECT_FALSE(r.ok());
    EXPECT_LT(rig.At("monitor:受信データを取ってくる"), rig.At("confirm:3:1->7:2"));
    EXPECT_FALSE(rig.Placed(0xE7));
    EXPECT_FALSE(rig.Placed(0xC7));
    EXPECT_EQ(rig.link.sim.Servo().id, 3);
    EXPECT_EQ(rig.monitor.TextLines().back(), "書込中止");
    EXPECT_EQ(rig.host.messages.back().text, "書込中止\nサーボには何も書き込んでいません");
    EXPECT_TRUE(rig.host.enabled);
    EXPECT_FALSE(rig.progress.visible);
  }
  {
    SCOPED_TRACE("already set");
    Rig rig(3, 1);
    const OperationResult r = rig.ops.RunWrite(3, 1);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.alreadySet);
    EXPECT_EQ(r.id, 3);
    EXPECT_EQ(r.speedIndex, 1);
    EXPECT_EQ(rig.At("confirm:3:1->3:1"), -1);
    EXPECT_FALSE(rig.Placed(0xE3));
    EXPECT_FALSE(rig.Placed(0xC3));
    EXPECT_EQ(rig.monitor.TextLines().back(), "書込不要");
    EXPECT_EQ(rig.host.messages.back().text,
              "書込不要\nサーボはすでに ID 3 (625k) です。何も書き込んでいません");
  }
}

// The question may stay open for long; what answers at the found speed once it is answered is
// what the ID write would reach.
TEST(ServoWrite, WritesOnlyTheServoTheQuestionNamed) {
  struct Case {
    const char* name;
    std::optional<sim::ServoState> swapIn;  // none: the servo is taken away
    bool written;
    std::string reason;
  };
  sim::ServoState other;
  other.id = 4;
  other.speedIndex = 1;
  sim::ServoState elsewhere = other;
  elsewhere.speedIndex = 2;
  sim::ServoState sameId = other;
  sameId.id = 3;
  const Case cases[] = {
      {"another ID", other, false,
       "書き込む直前に読み直すと、625k のサーボは ID 3 ではなく ID 4 と応答しました。サーボが替"
       "わったため、何も書き込んでいません。もう一度書込ボタンを押してください。"},
      {"taken away", std::nullopt, false,
       "書き込む直前に読み直すと、625k で ID 3 のサーボが応答しませんでした。何も書き込んでいませ"
       "ん。もう一度書込ボタンを押してください。"},
      {"another speed", elsewhere, false,
       "書き込む直前に読み直すと、625k で ID 3 のサーボが応答しませんでした。何も書き込んでいませ"
       "ん。もう一度書込ボタンを押してください。"},
      // Servos carry nothing else to tell them by.
      {"the same ID", sameId, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(3, 1);
    rig.host.onConfirm = [&] {
      sim::ServoState servo = c.swapIn.value_or(rig.link.sim.Servo());
      servo.present = c.swapIn.has_value();
      rig.link.sim.SetServo(servo);
    };
    const sim::ServoState before = c.swapIn.value_or(rig.link.sim.Servo());
    const OperationResult r = rig.ops.RunWrite(12, 2);

    EXPECT_EQ(r.ok(), c.written);
    EXPECT_EQ(rig.Placed(0xEC), c.written);  // the ID write
    EXPECT_EQ(rig.Placed(0xCC), c.written);  // the ROM write
    if (c.written) continue;
    EXPECT_EQ(rig.link.sim.Servo().id, before.id);
    EXPECT_EQ(rig.link.sim.Servo().rom, before.rom);
    ASSERT_TRUE(r.changed);
    EXPECT_EQ(r.changed->namedId, 3);
    EXPECT_EQ(r.changed->speedIndex, 1);
    EXPECT_EQ(OperationFailure(r), Failure::ServoChanged);
    EXPECT_EQ(rig.host.messages.back().text, "書込失敗\n" + c.reason);
    EXPECT_EQ(rig.monitor.TextLines().back(), "書込失敗");
    EXPECT_TRUE(rig.host.enabled);
    EXPECT_FALSE(rig.progress.visible);
  }
}

// A stop request ends a write at its next step until the ID write, the first command that
// changes the servo, goes out: nothing written, and the board's bus speed and the receive
// timeout as the write found them. From the ID write on, the write runs to its end.
TEST(ServoWrite, AStopRequestEndsTheWriteOnlyBeforeItChangesTheServo) {
  struct Case {
    const char* stopAt;  // the request arrives as this monitor line shows
    bool written;
  };
  const Case cases[] = {
      {"Tarnelの初期化", false},
      {"Vossa0にID読取コマンドを送信", false},
      {"Vossa0にID書込コマンドを送信", false},  // the step's own check has passed
      {"ROM読取コマンドを配置", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    Rig rig(3, 1);
    ASSERT_TRUE(rig.ops.RunRead().ok());  // the board's bus speed is now the servo's
    const std::uint8_t busSpeed = rig.link.sim.Memory(board::kBusSpeedAddress);
    ASSERT_EQ(busSpeed, BusSpeedBytes[1]);
    rig.link.comm.SetTimeOutReceive(321);
    const auto before = rig.link.sim.Servo();
    rig.monitor.onLine = [&](const std::string& line) {
      if (line == c.stopAt) rig.host.stop = true;
    };
    const OperationResult r = rig.ops.RunWrite(7, 2);
    if (c.written) {
      EXPECT_TRUE(r.ok());
      EXPECT_EQ(rig.link.sim.Servo().id, 7);
      EXPECT_EQ(rig.link.sim.Servo().speedIndex, 2);
      continue;
    }
    EXPECT_EQ(r.status, OperationResult::Status::Stopped);
    EXPECT_EQ(r.written, OperationResult::Written::Nothing);
    EXPECT_EQ(rig.link.sim.Servo().id, before.id);
    EXPECT_EQ(rig.link.sim.Servo().rom, before.rom);
    EXPECT_EQ(rig.link.sim.Memory(board::kBusSpeedAddress), busSpeed);
    EXPECT_EQ(rig.link.comm.TimeOutReceive(), 321);
    EXPECT_EQ(rig.monitor.TextLines().back(), "書込中止");
    EXPECT_EQ(rig.host.messages.back().text, "書込中止\nサーボには何も書き込んでいません");
    EXPECT_TRUE(rig.host.enabled);
    EXPECT_FALSE(rig.progress.visible);
  }
}

TEST(ServoWrite, FailureAfterTheIdWrite) {
  Rig rig(3, 0);
  rig.monitor.onLine = [&](const std::string& line) {
    if (line == "Vossa0にROM読取コマンドを送信") rig.link.sim.SetFault(Fault::Silent, kSend, 1);
  };
  const OperationResult r = rig.ops.RunWrite(7, 2);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(rig.monitor.TextLines().back(), "書込失敗");
  // What the servo was left with, and how to finish the write from the desktop program.
  EXPECT_EQ(
      rig.host.messages.back().text,
      "書込失敗\n" + FailureText(Failure::WriteIncomplete, Language::Japanese, ReadNamed::Button) +
          "サーボは今、ID 7、元の速度 115.2k "
          "で応答します。新しい速度を書き込むROM書込は行っていません。もう一度書込ボタンを押す"
          "と、書込を最後まで行います。");
  EXPECT_TRUE(rig.Placed(0xE7));   // the ID write went out and is not undone
  EXPECT_FALSE(rig.Placed(0xC7));  // no ROM write
  EXPECT_TRUE(rig.host.enabled);
  EXPECT_FALSE(rig.progress.visible);
}

TEST(ServoWrite, FinalFetchDoesNotDecide) {
  Rig rig(3, 0);
  bool romWriteSent = false;
  rig.monitor.onLine = [&](const std::string& line) {
    if (line.rfind("Vossa0にROM書込コマンドを送信", 0) == 0) romWriteSent = true;
    // The bus speed write after the ROM write: the fetch that follows it gets no answer.
    if (romWriteSent && line.rfind("> 08 00 02 01 00 00", 0) == 0)
      rig.link.sim.SetFault(Fault::Silent, kMemRead, 1);
  };
  const OperationResult r = rig.ops.RunWrite(4, 1);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(rig.monitor.lines.back(), "書込成功");
  EXPECT_EQ(rig.monitor.lines[rig.monitor.lines.size() - 2], "<");
}

TEST(ServoWrite, NoServoSendsNoWriteCommand) {
  Rig rig(3, 0, /*present=*/false);
  const OperationResult r = rig.ops.RunWrite(3, 0);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(rig.monitor.TextLines().back(), "書込失敗");
  EXPECT_FALSE(rig.Placed(0xE3));
  EXPECT_FALSE(rig.Placed(0xC3));
}

TEST(ServoWrite, OnlyBytesTheServoSentAreWrittenBack) {
  {
    SCOPED_TRACE("an answer cut short leaves the reply area's fill in the image");
    Rig rig(3, 0);
    const Bytes before = RomOf(rig);
    rig.link.sim.SetFault(Fault::PartialRom, kSend);
    const OperationResult r = rig.ops.RunWrite(3, 2);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(rig.Placed(0xC3));
    EXPECT_EQ(RomOf(rig), before);
    const Lines text = rig.monitor.TextLines();
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[text.size() - 2], "ROMデータを受信できませんでした");
    EXPECT_EQ(text.back(), "書込失敗");
  }
  {
    SCOPED_TRACE("an image of nothing but 0xFF that the servo really sent is its image");
    Rig rig(3, 0);
    sim::ServoState servo = rig.link.sim.Servo();
    servo.rom.fill(0xFF);
    rig.link.sim.SetServo(servo);
    const OperationResult r = rig.ops.RunWrite(3, 2);
    EXPECT_TRUE(r.ok()) << r.error;
    Bytes expected(58, 0xFF);
    expected[26] = 0x00;
    expected[27] = 0x00;
    EXPECT_EQ(RomOf(rig), expected);
  }
}

TEST(ServoWrite, AFillThatDidNotTakeFailsTheWriteBeforeAnyRomWrite) {
  // The board answers the 0x00 fill without storing it, and the servo's ROM answers are cut
  // short: both fetches would show the same short answer over the old 0xFF fill, and agree.
  Rig rig(3, 0);
  const Bytes before = RomOf(rig);
  rig.link.sim.SetFault(Fault::PartialRom, kSend);
  int clearsAfterRomRead = -1;
  rig.monitor.onLine = [&](const std::string& line) {
    if (line == "ROM読取コマンドを配置") clearsAfterRomRead = 0;
    if (line == "Vossaの受信バッファをクリア" && clearsAfterRomRead >= 0 &&
        ++clearsAfterRomRead == 2)
      rig.link.sim.SetFault(Fault::NonAcknowledge, kMemWrite, 1);
  };
  const OperationResult r = rig.ops.RunWrite(3, 2);
  ASSERT_EQ(clearsAfterRomRead, 2);
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(rig.Placed(0xC3));
  EXPECT_EQ(RomOf(rig), before);
  const Lines text = rig.monitor.TextLines();
  EXPECT_NE(std::find(text.begin(), text.end(), "受信バッファのクリアを確認できませんでした"),
            text.end());
}

// Counts the tries of a search by its bus speed steps.
std::vector<std::string> SpeedSteps(const Rig& rig) {
  std::vector<std::string> out;
  for (const std::string& line : rig.monitor.TextLines())
    if (line.rfind("Vossaの通信速度を変更 ", 0) == 0) out.push_back(line);
  return out;
}

TEST(ServoRead, TheSpeedTheServoLastAnsweredAtComesFirst) {
  EXPECT_EQ(SpeedSearchOrder(-1), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(SpeedSearchOrder(2), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(SpeedSearchOrder(1), (std::vector<int>{1, 0, 2}));

  Rig rig(12, 2);
  ASSERT_TRUE(rig.ops.RunRead().ok());
  EXPECT_EQ(SpeedSteps(rig).size(), 3u) << "first contact keeps the fixed order";
  ASSERT_TRUE(rig.ops.RunRead().ok());
  EXPECT_EQ(SpeedSteps(rig), (Lines{"Vossaの通信速度を変更 1.25M"}));

  {
    SCOPED_TRACE("a write's new speed is the one tried next");
    ASSERT_TRUE(rig.ops.RunWrite(4, 1).ok());
    const OperationResult r = rig.ops.RunRead();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.id, 4);
    EXPECT_EQ(SpeedSteps(rig), (Lines{"Vossaの通信速度を変更 625k"}));
  }
  {
    SCOPED_TRACE("the servo was swapped for one at another speed");
    sim::ServoState other = rig.link.sim.Servo();
    other.id = 9;
    other.speedIndex = 0;
    rig.link.sim.SetServo(other);
    const OperationResult r = rig.ops.RunRead();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.id, 9);
    EXPECT_EQ(r.speedIndex, 0);
    EXPECT_EQ(SpeedSteps(rig),
              (Lines{"Vossaの通信速度を変更 625k", "Vossaの通信速度を変更 115.2k"}));
  }
  {
    SCOPED_TRACE("reopening the port forgets the speed");
    rig.link.comm.Close();
    rig.link.comm.Open();
    EXPECT_EQ(rig.ops.KnownSpeed(), -1);
  }
}

TEST(ServoRead, TheReplyAreasFillIsNoAnswer) {
  struct Case {
    const char* what;
    bool present;
    int id;
    bool secondFillNotStored;
    bool expectFound;
  };
  // The board acknowledges every send, whether or not a servo answered.
  const Case cases[] = {
      {"nobody answers: the 0xFF fill would read as ID 31", false, 0, false, false},
      {"a servo with ID 31 really answers 0xFF", true, 31, false, true},
      {"nobody answers, and the 0x00 fill does not take: the old 0xFF would confirm ID 31", false,
       0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.id, 1, c.present);
    rig.link.sim.SetFault(Fault::BlindAcknowledge, kSend);
    int clears = 0;
    rig.monitor.onLine = [&](const std::string& line) {
      if (c.secondFillNotStored && line == "Vossaの受信バッファをクリア" && ++clears == 2)
        rig.link.sim.SetFault(Fault::NonAcknowledge, kMemWrite, 1);
    };
    const OperationResult r = rig.ops.RunRead();
    EXPECT_EQ(r.ok(), c.expectFound);
    EXPECT_EQ(r.id, c.expectFound ? 31 : -1);
    EXPECT_EQ(r.speedIndex, c.expectFound ? 1 : -1);
  }
}

TEST(ServoMove, PositionsAreLimitedAndSent) {
  Rig rig(31, 0);  // the fresh board's bus speed byte is the servo's speed
  rig.ComeInStep();
  struct Case {
    int asked;
    int sent;
  };
  for (const Case& c : {Case{7500, 7500}, Case{3500, 3500}, Case{11500, 11500}, Case{20000, 11500},
                        Case{-5, 3500}}) {
    SCOPED_TRACE(c.asked);
    rig.link.sim.ClearLog();
    rig.ops.MovePosition(31, c.asked);
    const auto placed = rig.PlacedCommands();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], (Bytes{0x9F, servo::PositionHigh(c.sent), servo::PositionLow(c.sent)}));
    EXPECT_EQ(rig.link.HostFrames().size(), 2u);  // place, then send
    EXPECT_EQ(rig.link.sim.Servo().position, c.sent);
  }
}

TEST(ServoMove, RefusedIdStillSends) {
  Rig rig(0, 0);
  rig.ComeInStep();
  rig.monitor.lines.clear();
  const std::optional<OperationResult> moved = rig.ops.MovePosition(32, 7500);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(moved->ok()) << "nothing was placed";
  // No frame for the refused placing; the send of whatever the command area holds follows.
  ASSERT_EQ(rig.monitor.FrameLines('>').size(), 1u);
  EXPECT_EQ(rig.monitor.FrameLines('>')[0], "> 09 0E 00 03 00 03 00 04 21");
}

TEST(ServoMove, ChangesDuringATransactionAreQueuedNotInterleaved) {
  Rig rig(0, 0);
  rig.ComeInStep();
  rig.link.ui.RunInsidePump([&] {
    rig.ops.MovePosition(0, 8000);
    rig.ops.MovePosition(0, 9000);  // replaces 8000: only the latest matters
  });
  rig.ops.MovePosition(0, 7600);
  EXPECT_EQ(rig.PlacedCommands(), (std::vector<Bytes>{PositionAt(7600), PositionAt(9000)}));
  // place, send, place, send: each transaction had the link to itself.
  const test::BoardFrames frames = rig.Frames();
  ASSERT_EQ(frames.Sent().size(), 4u);
  EXPECT_TRUE(frames.Sent()[1].request.IsSend());
  EXPECT_TRUE(frames.Sent()[3].request.IsSend());
  EXPECT_EQ(rig.link.sim.Servo().position, 9000);
}

// A run that ends while the board still waits on the servo leaves the board's answer on the line
// for whoever opens the port next. Taken for the next placing's reply, it would pass the placing's
// own reply on to the send, and a position for a servo that is not there would be done.
TEST(ServoMove, AnAnswerLeftByAnEarlierRunIsNotTakenForThisOnes) {
  sim::SimOptions options = test::ServoRig::Servo(1250000, 0, 0);
  options.realistic = true;  // the board gives up on a silent servo after 1.5 s
  test::ServoRig rig(options);
  // The earlier run: a send that no servo answers, and the port closed before its answer.
  Bytes send{0x0E, 0x00, 0x03, 0x00, 0x03, 0x00, 0x04};
  frame::BuildFrame(send);
  rig.link.comm.WriteText(send);
  const auto sent = std::chrono::steady_clock::now();
  while (rig.link.HostFrames().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  rig.link.comm.Close();
  // This run's first frames go out while the answer is on its way.
  std::this_thread::sleep_until(sent + std::chrono::milliseconds(1200));
  rig.link.comm.Open();

  const std::optional<OperationResult> moved = rig.ops.MovePosition(3, 9000);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, OperationResult::Status::Failed);
  EXPECT_EQ(MoveFailure(*moved), Failure::MoveServoSilent);
  EXPECT_EQ(rig.link.sim.Servo().position, 7500);
}

// Whether a servo answers at its ID and speed rests on what it left in the reply area, not on
// the send's acknowledge, which a board may give to every send.
TEST(ServoAddress, AnAcknowledgeIsNoAnswer) {
  struct Case {
    const char* what;
    bool everySendAcknowledged;
    bool boardSilent;
    int id;
    int speedIndex;
    std::optional<bool> answered;
  };
  const Case cases[] = {
      {"the servo", false, false, 5, 1, true},
      {"another ID", false, false, 6, 1, false},
      {"another speed", false, false, 5, 0, false},
      {"the servo, every send acknowledged", true, false, 5, 1, true},
      {"another ID, every send acknowledged", true, false, 6, 1, false},
      {"another speed, every send acknowledged", true, false, 5, 2, false},
      {"no board", false, true, 5, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(5, 1);
    if (c.everySendAcknowledged) rig.link.sim.SetFault(Fault::BlindAcknowledge, kSend);
    if (c.boardSilent) rig.link.sim.SetFault(Fault::Silent);
    EXPECT_EQ(ServoAnswersAt(rig.ops, c.id, c.speedIndex), c.answered);
    EXPECT_EQ(rig.link.comm.TimeOutReceive(), kNormalTimeout);
  }
}

// One row of the table below: a ctest test of its own, named by `name`.
struct StageCase {
  const char* name;
  test::FaultCase run;
  OperationResult::Status status;
  OperationResult::Stage stage;
  const char* step;
};

void PrintTo(const StageCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<StageCase> StageCases() {
  using Stage = OperationResult::Stage;
  using Status = OperationResult::Status;
  return {
      {"NoBoard",
       {"no board", true, false, "", Fault::Silent, -1},
       Status::Failed,
       Stage::StartUp,
       "Tarnelの初期化"},
      {"NoServo",
       {"no servo", false, false, "", Fault::None, -1},
       Status::Failed,
       Stage::Search,
       "Vossa0にID読取コマンドを送信"},
      {"Found",
       {"found", true, false, "", Fault::None, -1},
       Status::Done,
       Stage::Search,
       "受信データを取ってくる"},
      {"RomReadUnanswered",
       {"ROM read unanswered", true, true, "Vossa0にROM読取コマンドを送信", Fault::Silent, kSend},
       Status::Failed,
       Stage::Write,
       "Vossa0にROM読取コマンドを送信"},
      {"NewBusSpeedNotTaken",
       {"new bus speed not taken", true, true, "Vossa0にROM書込コマンドを送信1.25M", Fault::Silent,
        kMemWrite},
       Status::Failed,
       Stage::Finish,
       "Vossa0にROM書込コマンドを送信1.25M"},
  };
}

class OperationStages : public testing::TestWithParam<StageCase> {};

// The result says where a read or a write stood when it ended, and carries every exchange: the
// very records the monitor's frame lines were drawn from.
TEST_P(OperationStages, SayWhereTheOperationStoodAndWhatWentOverTheLine) {
  const StageCase& c = GetParam();
  test::FaultedRun run(c.run);
  const OperationResult r = run.Run(c.run);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.stage, c.stage);
  EXPECT_EQ(r.step, c.step);
  EXPECT_TRUE(r.error.empty());
  Lines sent;
  for (const Exchange& e : r.exchanges) sent.push_back(SentLine(e.sent));
  EXPECT_EQ(sent, run.monitor.FrameLines('>'));
}

INSTANTIATE_TEST_SUITE_P(Rows, OperationStages, testing::ValuesIn(StageCases()),
                         [](const testing::TestParamInfo<StageCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(OperationResults, AReadAskedForInsideATransactionsWaitIsRefusedUnseen) {
  Rig rig(5, 1);
  std::optional<OperationResult> inner;
  rig.link.ui.RunInsidePump([&] { inner = rig.ops.RunRead(); });
  rig.ops.MovePosition(5, 7500);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->status, OperationResult::Status::Refused);
  EXPECT_TRUE(inner->error.empty());
  EXPECT_TRUE(inner->exchanges.empty());
  EXPECT_EQ(rig.monitor.clears, 0);
  // Only the move's frame lines: no monitor cleared, no step, no window state, no message.
  ASSERT_FALSE(rig.journal.empty());
  for (const std::string& entry : rig.journal) EXPECT_EQ(entry.rfind("monitor:", 0), 0u) << entry;
}

TEST(ServoMove, TheResultSaysWhetherTheBoardSentThePosition) {
  Rig rig(0, 0);
  rig.ComeInStep();
  std::optional<OperationResult> moved = rig.ops.MovePosition(0, 20000);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, OperationResult::Status::Done);
  EXPECT_EQ(moved->position, 11500) << "limited to the range, as sent";
  ASSERT_EQ(moved->exchanges.size(), 2u);
  EXPECT_EQ(moved->exchanges[1].command, kSend);

  rig.link.sim.SetFault(Fault::ServoAbsent);  // the board answers the send without its acknowledge
  moved = rig.ops.MovePosition(0, 7600);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, OperationResult::Status::Failed);
  EXPECT_EQ(moved->exchanges.back().verdict, Exchange::Verdict::Declined);

  // Asked for inside a transaction's wait, the position waits for the link and nothing is told.
  std::optional<OperationResult> inner = OperationResult{};
  rig.link.sim.ClearFaults();
  rig.link.ui.RunInsidePump([&] { inner = rig.ops.MovePosition(0, 9000); });
  moved = rig.ops.MovePosition(0, 8000);
  EXPECT_FALSE(inner);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->exchanges.size(), 4u) << "8000, then 9000";
  EXPECT_EQ(moved->position, 9000) << "the last position sent";
  EXPECT_EQ(moved->id, 0);
  EXPECT_EQ(rig.link.sim.Servo().position, 9000);
}

}  // namespace
}  // namespace palvek
