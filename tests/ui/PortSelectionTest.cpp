// The port list and port selection, against the simulated board on a pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QStandardItemModel>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sim/SimHost.h"
#include "tests/support/OtherPrograms.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DemoBoard.h"

namespace palvek::test {
namespace {

const std::string kClosed = "シリアルポートを閉じました|COM";
const std::string kUnusable = "選択のポートは使用できません|COM";

TEST(PortList, StartShowsTheClosedMessageAndListsComPortsByNumber) {
  Windows w(FixedPorts({{"COM10", ""}, {"COM2", ""}, {"COM1", ""}}));
  EXPECT_EQ(w.messages.texts, std::vector<std::string>{L(kClosed)});
  EXPECT_EQ(PortItems(*w.main), (QStringList{"OFF", "COM1", "COM2", "COM10"}));
  EXPECT_EQ(w.main->portList->currentIndex(), 0);
  EXPECT_FALSE(w.main->comm.IsOpen());
}

TEST(PortList, UnreadableSystemListLeavesItEmptyAndSaysThePortIsUnusable) {
  Windows w([] { return std::optional<std::vector<SerialPort>>(); });
  EXPECT_EQ(w.messages.texts, std::vector<std::string>{L(kUnusable)});
  EXPECT_EQ(w.main->portList->count(), 0);
}

TEST(PortList, RebuildOnDropDownKeepsTheChoiceOrFallsBackToOff) {
  std::vector<SerialPort> ports = {{"/dev/ttyUSB1", "Maker B, serial 2"},
                                   {"/dev/ttyUSB0", "Maker A, serial 1"}};
  Windows w([&ports] { return std::optional<std::vector<SerialPort>>(ports); });
  EXPECT_EQ(PortItems(*w.main), (QStringList{"OFF", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
  EXPECT_EQ(w.main->portList->itemData(2, Qt::ToolTipRole).toString(),
            QStringLiteral("Maker B, serial 2"));

  // Arrow keys on the closed list change the selection and nothing else.
  QTest::keyClick(w.main->portList, Qt::Key_Down);
  QTest::keyClick(w.main->portList, Qt::Key_Down);
  ASSERT_EQ(w.main->portList->currentIndex(), 2);
  EXPECT_FALSE(w.main->comm.IsOpen());
  EXPECT_EQ(w.messages.texts.size(), 1u);

  ports.insert(ports.begin(), {"/dev/ttyACM0", ""});
  w.main->RebuildPortList();
  EXPECT_EQ(w.main->portList->currentText(), QStringLiteral("/dev/ttyUSB1"));

  ports.erase(ports.begin() + 1);  // the chosen adapter is unplugged
  w.main->RebuildPortList();
  EXPECT_EQ(w.main->portList->currentIndex(), 0);
}

const QString kDemoLabel = QStringLiteral("模擬ボード (デモ)");

TEST(PortList, PinnedDemoPortComesFirstAfterOffUnderItsLabel) {
  Windows w(FixedPorts({{"/dev/ttyS0", ""}}), {}, {{"/dev/pts/99", kDemoLabel.toStdString()}});
  EXPECT_EQ(PortItems(*w.main), (QStringList{"OFF", kDemoLabel, "/dev/ttyS0"}));
  EXPECT_EQ(w.main->portList->itemData(1, Qt::ToolTipRole).toString(),
            kDemoLabel + QStringLiteral("\n/dev/pts/99"));
  w.main->portList->setCurrentIndex(1);
  w.main->RebuildPortList();
  EXPECT_EQ(w.main->portList->currentIndex(), 1);
}

class PortSelection : public ::testing::Test {
 protected:
  sim::SimHost sim;
};

TEST_F(PortSelection, ComNameWithLeadingZeroOpensThatPortNumber) {
  Windows w(FixedPorts({{"COM03", ""}}), RedirectPath(DevicePathForPort(3), sim.SlavePath()));
  ChoosePort(*w.main, "COM03");
  EXPECT_EQ(w.messages.Last(), L("COM3 設定完了|COM"));
  EXPECT_TRUE(w.main->comm.IsOpen());
  EXPECT_EQ(w.main->comm.PortNo(), 3);
  EXPECT_EQ(w.main->comm.BitRate(), 1250000);

  // Dismissing the list closes and reopens the same port.
  DismissPortList(*w.main);
  EXPECT_EQ(w.messages.texts.size(), 3u);
  EXPECT_EQ(w.messages.Last(), L("COM3 設定完了|COM"));
  EXPECT_TRUE(w.main->comm.IsOpen());

  ChoosePort(*w.main, "OFF");
  EXPECT_EQ(w.messages.Last(), L(kClosed));
  EXPECT_FALSE(w.main->comm.IsOpen());
}

TEST_F(PortSelection, PathIsOpenedAndNamedAsListed) {
  Windows w(FixedPorts({{sim.SlavePath(), ""}}));
  ChoosePort(*w.main, QString::fromStdString(sim.SlavePath()));
  EXPECT_EQ(w.messages.Last(), sim.SlavePath() + L(" 設定完了|COM"));
  EXPECT_TRUE(w.main->comm.IsOpen());
}

TEST_F(PortSelection, DemoPortIsPickedByItsLabelAndOpenedByItsPath) {
  Windows w(FixedPorts({}), {}, {{sim.SlavePath(), kDemoLabel.toStdString()}});
  ChoosePort(*w.main, kDemoLabel);
  EXPECT_EQ(w.messages.Last(), sim.SlavePath() + L(" 設定完了|COM"));
  EXPECT_TRUE(w.main->comm.IsOpen());
  EXPECT_EQ(w.main->portList->currentText(), kDemoLabel);
}

const std::string kDeniedText =
    "このポートを開く権限がありません。デバイスのグループ uucp に参加して (sudo usermod -aG uucp "
    "$USER)、ログインし直してください。";

// The list marks a port this user may not open before it is chosen, and choosing it all the
// same names the group to join, as the opener found it denied.
TEST_F(PortSelection, PortWithoutPermissionNamesTheGroupToJoin) {
  struct Case {
    QString item;
    std::string device;  // the path asked about
  };
  const DeviceOpener denied = [](const std::string&) {
    OpenedDevice refused;
    refused.error.kind = OpenErrorKind::Denied;
    refused.error.osError = EACCES;
    return refused;
  };
  for (const Case& c : {Case{QStringLiteral("/dev/palvek-absent"), "/dev/palvek-absent"},
                        Case{QStringLiteral("COM7"), DevicePathForPort(7)}}) {
    Windows w(FixedPorts({{c.item.toStdString(), "Maker A"}}), denied);
    std::vector<std::string> asked;
    w.main->portDenied = [&asked](const std::string& path) {
      asked.push_back(path);
      return AccessAdvice{AccessAdvice::Kind::JoinGroup, "uucp", "root", "0660", "dialout"};
    };
    w.main->RebuildPortList();
    EXPECT_EQ(PortItems(*w.main), (QStringList{"OFF", c.item + L(QStringLiteral(" (権限なし)"))}));
    EXPECT_EQ(w.main->portList->itemData(1, Qt::ToolTipRole).toString().toStdString(),
              "Maker A\n" + L(kDeniedText));
    ChoosePort(*w.main, c.item + L(QStringLiteral(" (権限なし)")));
    EXPECT_EQ(w.messages.Last(), L("選択のポートは使用できません\n") + L(kDeniedText) +
                                     "\npalvekctl doctor --port " + c.item.toStdString() + "|COM")
        << c.device;
    EXPECT_EQ(asked.back(), c.device);
    EXPECT_EQ(w.main->portList->currentIndex(), 0);
  }
}

// A list left empty for want of permission says so in a line that cannot be chosen.
TEST(PortList, AnEmptyListOfDeniedPortsShowsTheGroupToJoin) {
  for (const bool denied : {true, false}) {
    Windows w(FixedPorts({}));
    w.main->portsDenied = [denied](const std::vector<SerialPort>&) -> std::optional<AccessAdvice> {
      if (!denied) return std::nullopt;
      return AccessAdvice{AccessAdvice::Kind::Restricted, "root", "root", "0600", "dialout"};
    };
    w.main->RebuildPortList();
    if (!denied) {
      EXPECT_EQ(PortItems(*w.main), QStringList{"OFF"});
      continue;
    }
    EXPECT_EQ(PortItems(*w.main),
              (QStringList{"OFF", L(QStringLiteral("開けるポートがありません (権限なし)"))}));
    EXPECT_EQ(w.main->portList->itemData(1, Qt::ToolTipRole).toString().toStdString(),
              L("このユーザーにはシリアルポートを開く権限がありません。デバイスのモード (0600、所有"
                "者 root、グループ root) ではどのグループからも開けません。udev "
                "ルールでグループに読み書きを許可し (例: GROUP=\"dialout\", "
                "MODE=\"0660\")、そのグループに参加してログインし直してください。"));
    const auto* model = qobject_cast<const QStandardItemModel*>(w.main->portList->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(1)->isEnabled());
    EXPECT_EQ(w.main->portList->currentIndex(), 0);
  }
}

// --port: the device is opened at start, listed first if the system does not list it under
// any of its names.
TEST_F(PortSelection, APortGivenAtStartIsOpenedAndListed) {
  const std::string slave = sim.SlavePath();
  // Its own per process: the suites run once in each language, side by side.
  const std::string link = testing::TempDir() + "palvek-start-link-" + std::to_string(::getpid());
  std::filesystem::remove(link);
  std::filesystem::create_symlink(slave, link);
  // A name that is no UTF-8 is opened by its own bytes, and named with them escaped.
  const std::string raw = link + "-\xff\xfe";
  std::filesystem::remove(raw);
  std::filesystem::create_symlink(slave, raw);
  struct Case {
    const char* what;
    std::vector<SerialPort> system;
    std::string start;
    QStringList items;
    std::string message;
  };
  const Case cases[] = {
      {"a path the system does not list",
       {{"/dev/ttyS0", ""}},
       slave,
       QStringList{"OFF", QString::fromStdString(slave), "/dev/ttyS0"},
       slave + L(" 設定完了|COM")},
      {"another name of a listed port",
       {{slave, ""}},
       link,
       QStringList{"OFF", QString::fromStdString(slave)},
       slave + L(" 設定完了|COM")},
      {"a path that is no UTF-8",
       {},
       raw,
       QStringList{"OFF", QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()))},
       link + "-\\xff\\xfe" + L(" 設定完了|COM")},
      {"a port that cannot be opened",
       {},
       "/dev/palvek-absent",
       QStringList{"OFF", "/dev/palvek-absent"},
       L("選択のポートは使用できません\npalvekctl doctor --port /dev/palvek-absent|COM")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Windows w(FixedPorts(c.system), {}, {}, {c.start, ""});
    EXPECT_EQ(w.messages.texts, std::vector<std::string>{c.message});
    EXPECT_EQ(PortItems(*w.main), c.items);
    EXPECT_EQ(w.main->comm.IsOpen(), c.message.rfind(L(" 設定完了")) != std::string::npos);
    EXPECT_EQ(w.main->portList->currentIndex(), w.main->comm.IsOpen() ? 1 : 0);
    w.main->RebuildPortList();  // the start port stays listed
    EXPECT_EQ(PortItems(*w.main), c.items);
  }
  std::filesystem::remove(link);
  std::filesystem::remove(raw);
}

// --demo: the demo board's port is open at start, and the start message says what it holds.
TEST(DemoMode, TheDemoPortIsOpenAtStartAndItsMessageNamesTheServo) {
  App();  // the board names itself in the windows' language
  const std::unique_ptr<DemoBoard> demo = StartDemoBoard();
  const std::string ready = demo->ReadyMessage();
  EXPECT_EQ(ready, L("模擬ボード (デモ) の準備ができました\n模擬サーボ: ID 5 (625k)"));
  ProgramSetup setup{FixedPorts({{"/dev/ttyS0", ""}})};
  UseDemoBoard(setup, *demo);
  Windows w(std::move(setup));
  EXPECT_EQ(w.messages.texts, std::vector<std::string>{ready + "|COM"});
  EXPECT_TRUE(w.main->comm.IsOpen());
  EXPECT_EQ(w.main->portList->currentText(), L(kDemoLabel));
  QTest::mouseClick(w.main->readButton, Qt::LeftButton);
  EXPECT_EQ(w.messages.Last(), L("読取成功\nID 5 (625k)|読取"));
  EXPECT_EQ(w.main->servoIdList->currentIndex(), 5);
}

// The demo board's port lives as long as the program: nothing of it goes into the user's state
// file, where a real port opened beside it still goes.
TEST(DemoMode, TheDemoPortIsKeptOutOfTheUsersStateFile) {
  App();
  const std::filesystem::path state = std::filesystem::path(testing::TempDir()) /
                                      ("palvek-demo-state-" + std::to_string(::getpid()));
  qputenv("PALVEK_STATE_DIR", QByteArray::fromStdString(state.string()));
  const std::unique_ptr<DemoBoard> demo = StartDemoBoard();
  sim::SimHost real;
  ProgramSetup setup{FixedPorts({{real.SlavePath(), ""}})};
  UseDemoBoard(setup, *demo);
  {
    Windows w(std::move(setup));
    QTest::mouseClick(w.main->readButton, Qt::LeftButton);
    EXPECT_EQ(w.messages.Last(), L("読取成功\nID 5 (625k)|読取"));
    EXPECT_FALSE(std::filesystem::exists(state / "ports"));

    ChoosePort(*w.main, QString::fromStdString(real.SlavePath()));
    QTest::mouseClick(w.main->readButton, Qt::LeftButton);
    EXPECT_EQ(w.messages.Last(), L("読取成功\nID 0 (115.2k)|読取"));
  }
  qputenv("PALVEK_STATE_DIR", "");
  std::ifstream in(state / "ports");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A line is the key (here the path itself), the hints, and the name as opened.
  const auto kept = [&text](const std::string& path) {
    return text.find("\n" + path + "\t") != std::string::npos ||
           text.find("\t" + path + "\n") != std::string::npos;
  };
  EXPECT_TRUE(kept(real.SlavePath())) << text;
  EXPECT_FALSE(kept(demo->Port().name)) << text;
  std::filesystem::remove_all(state);
}

TEST_F(PortSelection, BusyOrUnopenablePortSelectsOff) {
  const std::unique_ptr<CommDevice> holder = DefaultDeviceOpener()(sim.SlavePath()).device;
  ASSERT_NE(holder, nullptr);
  Windows w(FixedPorts({{sim.SlavePath(), ""}, {"COMX", ""}, {"/dev/palvek-absent", ""}}));
  // The message ends with the command that explains more, for every item that names a port.
  const std::pair<QString, std::string> items[] = {
      {QString::fromStdString(sim.SlavePath()), "\npalvekctl doctor --port " + sim.SlavePath()},
      {QStringLiteral("COMX"), ""},
      {QStringLiteral("/dev/palvek-absent"), "\npalvekctl doctor --port /dev/palvek-absent"}};
  for (const auto& [item, doctor] : items) {
    ChoosePort(*w.main, item);
    EXPECT_EQ(w.messages.Last(), L("選択のポートは使用できません") + doctor + "|COM")
        << item.toStdString();
    EXPECT_EQ(w.main->portList->currentIndex(), 0) << item.toStdString();
    EXPECT_FALSE(w.main->comm.IsOpen());
  }
}

// A program that holds the port without our lock (here `cat`) is named under the message.
TEST_F(PortSelection, APortAnotherProgramHoldsIsRefusedNamingIt) {
  ChildProgram cat({"cat", sim.SlavePath()});
  ASSERT_TRUE(cat.WaitUntilHolding(sim.SlavePath()));
  Windows w(FixedPorts({{sim.SlavePath(), ""}}));
  ChoosePort(*w.main, QString::fromStdString(sim.SlavePath()));
  EXPECT_EQ(w.messages.Last(), L("選択のポートは使用できません\n使用中のプログラム: ") +
                                   cat.Named("cat") + "\npalvekctl doctor --port " +
                                   sim.SlavePath() + "|COM");
  EXPECT_EQ(w.main->portList->currentIndex(), 0);
  EXPECT_FALSE(w.main->comm.IsOpen());
  EXPECT_TRUE(sim.Log().empty());
}

}  // namespace
}  // namespace palvek::test
