// The main window (object name MAIN): port list, ID and speed lists, the four speed buttons,
// the position controls. It owns the serial port (comm) and runs the servo operations through the
// core; its handlers only translate between widgets and those operations.
//
// Threads: GUI thread only. The operations pump the event loop while they wait for the line, so
// handlers can run inside other handlers; the window is disabled during a read or a write, and
// the core serialises position moves.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/PortPermission.h"
#include "ports/SerialPorts.h"
#include "serial/CommX.h"
#include "servo/OperationHost.h"
#include "servo/RememberedAdapter.h"
#include "servo/ServoOperations.h"
#include "ui/MessageService.h"
#include "ui/PortComboBox.h"
#include "ui/PositionControls.h"
#include "ui/PositionSpinEdit.h"
#include "ui/QtUiThread.h"

namespace palvek {

class MonitorWindow;
class ProgressWindow;

// The system's serial ports; nullopt when they cannot be listed at all.
using PortSource = std::function<std::optional<std::vector<SerialPort>>()>;

// A port opened at start in place of the closed list.
struct StartPort {
  std::string name;          // as listed (a path or COMn); "" for none. Listed first if the system
                             // does not list it, under any of its names.
  std::string readyMessage;  // shown once it is open; "" for the usual "<port> 設定完了"
};

class MainWindow : public QWidget, public OperationHost {
 public:
  // Runs OnCreated, which already shows the port message. opener opens the device paths of the
  // serial port (empty: the system's own). unremembered: ports (by name) whose adapter nothing is
  // kept of in the user's state file, as the demo board's, which lives only as long as the
  // program. pause: how the device operations' fixed pauses wait (empty: sleep; QtUiThread).
  MainWindow(MessageService& messages, PortSource ports = ListSystemPorts, DeviceOpener opener = {},
             std::vector<SerialPort> pinnedPorts = {}, StartPort startPort = {},
             std::vector<std::string> unremembered = {}, std::function<void(int ms)> pause = {},
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // The monitor and the indicator come to life after the main window; the device operations
  // need both.
  void ConnectWindows(MonitorWindow& monitor, ProgressWindow& indicator);

 private:
  QtUiThread uiThread_;  // before comm, which keeps a reference to it

 public:
  TCommX comm;
  // The controls, each with the object name that the tests and docs/images/capture.sh find it by.
  PortComboBox* portList;          // COM_NUM
  QLabel* portLabel;               // Label39
  QLabel* servoIdLabel;            // Label67
  QComboBox* servoIdList;          // ID_CMB
  QLabel* busSpeedLabel;           // Label68
  QComboBox* busSpeedList;         // RAT_CMB
  QToolButton* writeButton;        // WRITE_BTN
  QToolButton* readButton;         // READ_BTN
  QToolButton* exitButton;         // EXIT_BTN
  QToolButton* monitorButton;      // MON_BTN
  QLabel* cautionLabel;            // Label3
  QLabel* connectorNote;           // Label1: which of the board's connectors to use
  QLabel* oneToOneNote;            // Label2: one servo on the board at a time
  PositionSpinEdit* positionSpin;  // spePos
  QScrollBar* positionBar;         // sbarPosition
  QStatusBar* statusBar;           // StatusBar1

  // Handlers, named for control and event.
  void OnCreated();
  void OnExitClicked();
  void OnMonitorClicked();
  void OnReadClicked();
  void OnWriteClicked();
  void OnPositionBarChanged();
  void OnPositionSpinKey(int key);
  void OnPositionSpinDoubleClicked();
  void OnPortListDropDown();
  void OnPortListCloseUp();

  // Selects the item that opens name (or the same device under another name), listing it first
  // when there is none.
  void SelectStartPort(const std::string& name);
  // Rebuilds the port list, keeping the selected item where it still exists. Pinned ports are
  // listed under their description, the others by name; each item keeps its port's name as
  // Qt::UserRole data, and is opened by it.
  void RebuildPortList();

  // Asked of each port listed: whether this user lacks permission for its device, and what would
  // give it, so that the list names the fix before the port is chosen; asked again for the fix
  // when a port fails to open for want of it (why it failed comes from its OpenError). Tests
  // replace it.
  std::function<std::optional<AccessAdvice>(const std::string& devicePath)> portDenied;
  // Asked of the system's list: whether this user may open none of the system's serial ports,
  // listed or not, and what would let them. Tests replace it.
  std::function<std::optional<AccessAdvice>(const std::vector<SerialPort>& listed)> portsDenied;

  // OperationHost
  void SetWindowEnabled(bool enabled) override;
  void ShowFound(int id, int speedIndex) override;
  bool ConfirmWrite(int foundId, int foundSpeed, int newId, int newSpeed) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  std::string NoBoardAdvice() const override;
  Language TextLanguage() const override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  // Draws the scroll bar and the spin edit from position_.
  void ShowPosition();
  // The status bar's one line, and the whole of what it says for its tool tip ("" when the
  // line says it all); "" clears it.
  void ShowStatus(const std::string& line, const std::string& whole = "");
  // Runs a read or a write; reports a refusal or an escaped error that the core left unsaid.
  void RunOperation(const std::function<OperationResult()>& run, const OperationTexts& texts);

  MessageService& messages_;
  PortSource ports_;
  std::vector<SerialPort> pinnedPorts_;  // listed first after "OFF" whatever the system lists
  StartPort startPort_;
  std::vector<std::string> unremembered_;
  std::string readyMessage_;  // for the next port opened, in place of "<port> 設定完了"
  MonitorWindow* monitor_ = nullptr;
  ProgressWindow* indicator_ = nullptr;
  std::unique_ptr<ServoOperations> operations_;  // after comm: gone before the port
  std::optional<RememberedAdapter> remembered_;  // the open port's adapter; UI thread only
  std::string openedPort_;  // the open port's name as shown, "" when none; UI thread only
  // The position rules; the scroll bar and the spin edit only show its state. After
  // operations_, which it sends through.
  std::unique_ptr<PositionControls> position_;
  bool placed_ = false;  // centred on the screen at the first showing only
};

}  // namespace palvek
