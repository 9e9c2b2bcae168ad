// Read, write and position moves driven through the main window against the simulated board.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "servo/FailureTexts.h"
#include "servo/Failures.h"
#include "servo/ServoOperations.h"
#include "sim/SimHost.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/UiLanguage.h"

namespace palvek::test {
namespace {

class Operations : public ::testing::Test {
 protected:
  // The simulator's servo, and the main window with its port already open.
  void SetUp() override {
    sim::ServoState servo = sim.Servo();
    servo.id = 5;
    servo.speedIndex = 1;
    sim.SetServo(servo);
    w = std::make_unique<Windows>(FixedPorts({{sim.SlavePath(), ""}}));
    ChoosePort(*w->main, QString::fromStdString(sim.SlavePath()));
    ASSERT_TRUE(w->main->comm.IsOpen());
    w->messages.texts.clear();
    w->pauses.clear();
  }
  void TearDown() override { w.reset(); }

  // The state of the windows when the operation's message box came up.
  struct AtMessage {
    bool mainEnabled = true;
    bool indicatorVisible = true;
  };
  AtMessage WatchMessage() {
    auto seen = std::make_shared<AtMessage>();
    w->messages.onShow = [this, seen](const std::string&) {
      seen->mainEnabled = w->main->isEnabled();
      seen->indicatorVisible = w->indicator->isVisible();
    };
    seen_ = seen;
    return *seen;
  }

  sim::SimHost sim;
  std::unique_ptr<Windows> w;
  std::shared_ptr<AtMessage> seen_;
};

TEST_F(Operations, ReadSelectsTheFoundServoAndLeavesTheMonitorInOrder) {
  WatchMessage();
  w->main->servoIdList->setCurrentIndex(0);
  w->main->busSpeedList->setCurrentIndex(0);
  QTest::mouseClick(w->main->readButton, Qt::LeftButton);

  EXPECT_EQ(w->messages.texts, std::vector<std::string>{L("読取成功\nID 5 (625k)|読取")});
  EXPECT_FALSE(seen_->mainEnabled);
  EXPECT_FALSE(seen_->indicatorVisible);
  EXPECT_TRUE(w->main->isEnabled());
  EXPECT_FALSE(w->indicator->isVisible());
  EXPECT_EQ(w->main->servoIdList->currentIndex(), 5);
  EXPECT_EQ(w->main->busSpeedList->currentText(), QStringLiteral("625k"));
  EXPECT_EQ(w->pauses, (std::vector<int>{kReadStartPause, kEndPause}));

  const std::vector<std::string> lines = w->MonitorLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), L("Tarnelの初期化"));
  EXPECT_EQ(lines[1][0], '>');  // the board's start-up frames follow the first step
  EXPECT_EQ(lines.back(), L("読取成功"));
  std::vector<std::string> steps;
  for (const std::string& line : lines) {
    if (line.rfind(L("Vossaの通信速度を変更 "), 0) == 0) steps.push_back(line);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{L("Vossaの通信速度を変更 115.2k"),
                                             L("Vossaの通信速度を変更 625k")}));
}

// A later start of the program, or the port opened again, begins with the speed found last time.
TEST_F(Operations, ALaterWindowStartsAtTheSpeedFoundBefore) {
  const std::string state = ::testing::TempDir() + "palvek-ui-state-" + std::to_string(::getpid());
  qputenv("PALVEK_STATE_DIR", QByteArray::fromStdString(state));
  const auto readSteps = [this](Windows& windows) {
    ChoosePort(*windows.main, QString::fromStdString(sim.SlavePath()));
    QTest::mouseClick(windows.main->readButton, Qt::LeftButton);
    std::vector<std::string> steps;
    for (const std::string& line : windows.MonitorLines())
      if (line.rfind(L("Vossaの通信速度を変更 "), 0) == 0) steps.push_back(line);
    return steps;
  };
  w.reset();
  auto first = std::make_unique<Windows>(FixedPorts({{sim.SlavePath(), ""}}));
  EXPECT_EQ(readSteps(*first).size(), 2u);
  first.reset();
  Windows later(FixedPorts({{sim.SlavePath(), ""}}));
  const std::vector<std::string> steps = readSteps(later);
  qputenv("PALVEK_STATE_DIR", "");
  std::filesystem::remove_all(state);
  EXPECT_EQ(steps, (std::vector<std::string>{L("Vossaの通信速度を変更 625k")}));
  EXPECT_EQ(later.main->servoIdList->currentIndex(), 5);
}

TEST_F(Operations, ReadWithoutServoOrBoardFailsAndKeepsTheLists) {
  sim::ServoState servo = sim.Servo();
  servo.present = false;
  sim.SetServo(servo);
  w->main->servoIdList->setCurrentIndex(7);
  QTest::mouseClick(w->main->readButton, Qt::LeftButton);
  EXPECT_EQ(
      w->messages.texts,
      std::vector<std::string>{
          L("読取失敗\nボードは応答しましたが、どのバス速度でもサーボが応答しません。サーボの電源、"
            "ボードのサーボポート (SIO1〜SIO4) への接続、サーボが1台だけ接続されていることを確認"
            "してください。|読取")});
  EXPECT_EQ(w->main->servoIdList->currentIndex(), 7);
  EXPECT_TRUE(w->main->isEnabled());
  EXPECT_FALSE(w->indicator->isVisible());
  EXPECT_EQ(w->MonitorLines().back(), L("読取失敗"));

  // No board at all: the message ends with the command that looks into the port.
  w->messages.texts.clear();
  sim.SetFault(sim::Fault::Silent);
  QTest::mouseClick(w->main->readButton, Qt::LeftButton);
  EXPECT_EQ(w->messages.texts,
            std::vector<std::string>{L("読取失敗\nどの通信速度でもボードが応答しません。ボードの電"
                                       "源、ケーブル、ポートを確認して"
                                       "ください。\npalvekctl doctor --port ") +
                                     sim.SlavePath() + L("|読取")});
}

TEST_F(Operations, AFailureSaysWhyUnderItsFirstLine) {
  w->main->portList->setCurrentIndex(0);
  w->main->OnPortListCloseUp();
  w->messages.texts.clear();
  QTest::mouseClick(w->main->writeButton, Qt::LeftButton);
  EXPECT_EQ(w->messages.texts,
            std::vector<std::string>{L("書込失敗\nシリアルポートが開いていません。COMM "
                                       "の一覧でボードのポートを選んでください。|書込")});
  EXPECT_TRUE(w->messages.questions.empty());
}

TEST_F(Operations, WriteGivesTheServoTheSelectedIdAndSpeed) {
  WatchMessage();
  w->main->servoIdList->setCurrentIndex(12);
  w->main->busSpeedList->setCurrentIndex(2);
  QTest::mouseClick(w->main->writeButton, Qt::LeftButton);

  EXPECT_EQ(w->messages.questions,
            std::vector<std::string>{L("サーボのIDと通信速度を書き換えます。よろしいですか？\nID 5 "
                                       "(625k) → ID 12 (1.25M)|書込")});
  EXPECT_EQ(w->messages.texts, std::vector<std::string>{L("書込成功|書込")});
  EXPECT_FALSE(seen_->mainEnabled);
  EXPECT_TRUE(w->main->isEnabled());
  EXPECT_FALSE(w->indicator->isVisible());
  EXPECT_EQ(sim.Servo().id, 12);
  EXPECT_EQ(sim.Servo().speedIndex, 2);
  EXPECT_EQ(w->pauses, (std::vector<int>{kWriteStartPause, kIdWritePause, kEndPause}));
  EXPECT_EQ(w->MonitorLines().front(), L("Tarnelの初期化"));
  EXPECT_EQ(w->MonitorLines().back(), L("書込成功"));
}

TEST_F(Operations, AServoSwappedWhileTheQuestionIsOpenIsNotWritten) {
  sim::ServoState other = sim.Servo();
  other.id = 7;
  w->messages.onAsk = [&] { sim.SetServo(other); };
  w->main->servoIdList->setCurrentIndex(12);
  w->main->busSpeedList->setCurrentIndex(2);
  QTest::mouseClick(w->main->writeButton, Qt::LeftButton);

  EXPECT_EQ(w->messages.questions.size(), 1u);
  EXPECT_EQ(sim.Servo().id, 7);
  EXPECT_EQ(sim.Servo().speedIndex, 1);
  EXPECT_EQ(sim.Servo().rom, other.rom);
  const std::string why =
      SentenceCase(ServoChangedText({5, 1, 7}, UiLanguage(), ReadNamed::Button));
  EXPECT_EQ(w->messages.texts, std::vector<std::string>{L("書込失敗\n") + why + L("|書込")});
  EXPECT_EQ(w->MonitorLines().back(), L("書込失敗"));
  EXPECT_TRUE(w->main->isEnabled());
  EXPECT_FALSE(w->indicator->isVisible());
}

TEST_F(Operations, CancelledWriteAndAWriteOfWhatTheServoHasWriteNothing) {
  struct Case {
    const char* name;
    int id;
    int speedIndex;
    bool answer;
    std::size_t questions;
    std::string message;
  };
  const Case cases[] = {
      {"cancelled", 0, 0, false, 1, L("書込中止\nサーボには何も書き込んでいません|書込")},
      {"already set", 5, 1, true, 0,
       L("書込不要\nサーボはすでに ID 5 (625k) です。何も書き込んでいません|書込")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->messages.texts.clear();
    w->messages.questions.clear();
    w->messages.answer = c.answer;
    w->main->servoIdList->setCurrentIndex(c.id);
    w->main->busSpeedList->setCurrentIndex(c.speedIndex);
    QTest::mouseClick(w->main->writeButton, Qt::LeftButton);

    EXPECT_EQ(w->messages.questions.size(), c.questions);
    EXPECT_EQ(w->messages.texts, std::vector<std::string>{c.message});
    EXPECT_EQ(sim.Servo().id, 5);
    EXPECT_EQ(sim.Servo().speedIndex, 1);
    const std::vector<std::string> lines = w->MonitorLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L("ID書込コマンドを配置")), 0);
    EXPECT_TRUE(w->main->isEnabled());
    EXPECT_FALSE(w->indicator->isVisible());
  }
}

TEST_F(Operations, IndicatorStaysUpWhenClosedDuringARead) {
  bool closeRefused = false;
  bool checked = false;
  // The first monitor line comes from inside the read; try to close the indicator then.
  w->messages.onShow = [&](const std::string&) {};
  QObject::connect(w->monitor->traffic, &QPlainTextEdit::textChanged, w->monitor, [&] {
    if (checked || !w->indicator->isVisible()) return;
    checked = true;
    closeRefused = !w->indicator->close() && w->indicator->isVisible();
  });
  QTest::mouseClick(w->main->readButton, Qt::LeftButton);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(closeRefused);
  EXPECT_EQ(w->messages.Last(), L("読取成功\nID 5 (625k)|読取"));
}

// A board just opened has not been started by a read, as a demo board or a board switched on
// just now: the first move, with the list still at ID 0, says to read first.
TEST_F(Operations, AMoveBeforeAnyReadSaysToReadFirst) {
  MainWindow& m = *w->main;
  m.positionBar->setValue(8000);
  EXPECT_EQ(m.statusBar->currentMessage().toStdString(),
            L("ID 0: ボードが応答しません (先に読取)"));
  EXPECT_TRUE(w->messages.texts.empty());
  QTest::mouseClick(m.readButton, Qt::LeftButton);
  EXPECT_EQ(m.servoIdList->currentIndex(), 5);
  m.positionBar->setValue(8100);
  EXPECT_EQ(m.statusBar->currentMessage().toStdString(), "ID 5 → 8100");
}

// Position moves after a read, which started the board and found the servo (ID 5 stays selected).
class Moves : public Operations {
 protected:
  void SetUp() override {
    Operations::SetUp();
    QTest::mouseClick(w->main->readButton, Qt::LeftButton);
    ASSERT_EQ(w->messages.Last(), L("読取成功\nID 5 (625k)|読取"));
    w->monitor->Clear();
  }
};

// A Read clicked while a move waits for the board cannot start, as the link is the move's; the
// window says so, and the move goes on undisturbed.
TEST_F(Moves, AReadClickedDuringAMoveIsRefusedWithTheBusyText) {
  MainWindow& m = *w->main;
  QTimer::singleShot(0, m.readButton, [&m] { m.readButton->click(); });
  m.positionBar->setValue(8000);
  EXPECT_EQ(w->messages.texts,
            (std::vector<std::string>{L("読取成功\nID 5 (625k)|読取"),
                                      L("読取失敗\n別の通信が実行中です|読取")}));
  EXPECT_EQ(sim.Servo().position, 8000);
  EXPECT_TRUE(m.isEnabled());
  EXPECT_FALSE(w->indicator->isVisible());
}

// A move tells in the status bar what became of it, naming the ID it used: no box, and the
// window stays enabled. The line fits the bar, or its tool tip holds the whole text. A read
// clears it.
TEST_F(Moves, AMoveSaysQuietlyInTheStatusBarWhatHappened) {
  MainWindow& m = *w->main;
  const std::size_t boxes = w->messages.texts.size();
  struct Case {
    const char* what;
    int id;
    std::function<void()> arrange;
    std::string line;  // "" where it is too long for the bar and ends in "…"
    std::string tip;
  };
  const Case cases[] = {
      {"the servo took it", 5, [] {}, "ID 5 → 8000", ""},
      {"no servo with that ID", 0, [] {}, L("ID 0: サーボが応答しません"), ""},
      {"the board did not answer", 5, [this] { sim.SetFault(sim::Fault::Silent); },
       L("ID 5: ボードが応答しません (先に読取)"),
       "ID 5: " + FailureSentence(Failure::MoveNotAnswered, UiLanguage(), ReadNamed::Button)},
      {"the port went away", 5, [this] { sim.Vanish(); }, "",
       "ID 5: " + FailureSentence(Failure::LineLost, UiLanguage(), ReadNamed::Button)},
  };
  int position = 8000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.servoIdList->setCurrentIndex(c.id);
    c.arrange();
    m.positionBar->setValue(position);
    position += 100;
    const std::string shown = m.statusBar->currentMessage().toStdString();
    if (!c.line.empty()) {
      EXPECT_EQ(shown, c.line);
    } else {
      EXPECT_EQ(shown.rfind(c.tip.substr(0, 6), 0), 0u) << shown;
      EXPECT_EQ(shown.substr(shown.size() - 3), "…") << shown;
    }
    EXPECT_EQ(m.statusBar->toolTip().toStdString(), c.tip);
    EXPECT_TRUE(m.isEnabled());
    EXPECT_EQ(w->messages.texts.size(), boxes);
    ExpectInLanguage(shown + m.statusBar->toolTip().toStdString());
  }
  EXPECT_EQ(sim.Servo().position, 8000);

  sim.Reappear();
  QTest::mouseClick(m.readButton, Qt::LeftButton);
  EXPECT_TRUE(m.statusBar->currentMessage().isEmpty());
  EXPECT_TRUE(m.statusBar->toolTip().isEmpty());
}

TEST_F(Moves, ScrollBarSendsEachRealChange) {
  MainWindow& m = *w->main;
  m.positionBar->setValue(7500);  // no change: nothing sent
  EXPECT_EQ(w->SentFrames(), 0);
  m.positionBar->setValue(8000);
  EXPECT_EQ(m.positionSpin->Value(), 8000);
  EXPECT_EQ(w->SentFrames(), 2);  // placing the command, then having the board send it
  EXPECT_EQ(sim.Servo().position, 8000);
  m.positionBar->setValue(20000);  // limited to 11500
  EXPECT_EQ(sim.Servo().position, 11500);
  EXPECT_EQ(w->SentFrames(), 4);
}

TEST_F(Moves, EnterSendsTwiceWhenTheBarMovesAndOnceWhenItDoesNot) {
  MainWindow& m = *w->main;
  struct Case {
    const char* text;
    int barBefore;
    int frames;  // memory write + servo-port send per position command
    int position;
  };
  const Case cases[] = {
      {"9000", 7500, 4, 9000},    {"9000", 9000, 2, 9000},    {"junk", 7500, 4, 3500},
      {"junk", 3500, 2, 3500},    {"12000", 11500, 2, 11500},  // beyond the range: sent limited
      {" +9000 ", 7500, 4, 9000},                              // read as a person reads it
  };
  for (const Case& c : cases) {
    m.positionBar->setValue(c.barBefore);
    w->monitor->Clear();
    m.positionSpin->Editor()->setText(QString::fromLatin1(c.text));
    QTest::keyClick(m.positionSpin, Qt::Key_Return);
    EXPECT_EQ(w->SentFrames(), c.frames) << c.text << " from " << c.barBefore;
    EXPECT_EQ(sim.Servo().position, c.position) << c.text;
    EXPECT_EQ(m.positionBar->value(), c.position) << c.text;
  }

  w->monitor->Clear();
  m.positionSpin->Editor()->clear();
  QTest::keyClick(m.positionSpin, Qt::Key_Return);  // an empty text sends nothing
  QTest::keyClick(m.positionSpin, Qt::Key_Up);      // nor do the arrows
  EXPECT_EQ(w->SentFrames(), 0);
}

TEST_F(Moves, TroughClicksAndPageKeysMoveByOnePosition) {
  QScrollBar* bar = w->main->positionBar;
  ASSERT_EQ(bar->value(), 7500);  // the handle in the middle
  struct Step {
    const char* what;
    std::function<void()> act;
    int position;
  };
  const int middle = bar->height() / 2;
  const Step steps[] = {
      {"click right of the handle",
       [&] {
         QTest::mouseClick(bar, Qt::LeftButton, {}, {bar->width() * 3 / 4, middle});
       },
       7501},
      {"click left of the handle",
       [&] {
         QTest::mouseClick(bar, Qt::LeftButton, {}, {bar->width() / 4, middle});
       },
       7500},
      // Page up is towards the start, as on every scroll bar.
      {"PgUp", [&] { QTest::keyClick(bar, Qt::Key_PageUp); }, 7499},
      {"PgDn", [&] { QTest::keyClick(bar, Qt::Key_PageDown); }, 7500},
      {"PgDn again", [&] { QTest::keyClick(bar, Qt::Key_PageDown); }, 7501},
  };
  for (const Step& s : steps) {
    w->monitor->Clear();
    s.act();
    EXPECT_EQ(bar->value(), s.position) << s.what;
    EXPECT_EQ(w->main->positionSpin->Value(), s.position) << s.what;
    EXPECT_EQ(sim.Servo().position, s.position) << s.what;
    EXPECT_EQ(w->SentFrames(), 2) << s.what;
  }
}

TEST_F(Moves, DoubleClickReturnsToTheCentre) {
  MainWindow& m = *w->main;
  w->monitor->Clear();
  QTest::mouseDClick(m.positionSpin->Editor(), Qt::LeftButton);  // already there: nothing sent
  EXPECT_EQ(w->SentFrames(), 0);

  m.positionBar->setValue(4000);
  w->monitor->Clear();
  QTest::mouseDClick(m.positionSpin->Editor(), Qt::LeftButton);
  EXPECT_EQ(w->SentFrames(), 2);
  EXPECT_EQ(sim.Servo().position, 7500);
  EXPECT_EQ(m.positionSpin->Value(), 7500);
}

}  // namespace
}  // namespace palvek::test
