#include "ui/MainWindow.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "board/BoardLine.h"
#include "ports/PortList.h"
#include "ports/PortPermission.h"
#include "servo/ServoCommands.h"
#include "servo/SpeedTable.h"
#include "ui/Fonts.h"
#include "ui/MonitorWindow.h"
#include "ui/MoveStatus.h"
#include "ui/ProgressWindow.h"
#include "ui/ScreenCentre.h"
#include "ui/SpeedButtonIcons.h"
#include "ui/UiLanguage.h"

namespace palvek {

namespace {

// Client area of a 280 × 300 dialog frame.
constexpr int kClientWidth = 272;
constexpr int kClientHeight = 269;
constexpr int kListRows = 30;
constexpr int kItemHeight = 12;
constexpr int kListMargin = 24;    // frame and scroll bar beside the longest item
constexpr int kStatusMargin = 18;  // the status bar's own margins around its message

const std::string kPortCaption = "COM";
const char* const kPortClosed = QT_TRANSLATE_NOOP("Palvek", "シリアルポートを閉じました");
const char* const kPortUnusable = QT_TRANSLATE_NOOP("Palvek", "選択のポートは使用できません");
const char* const kPortReady = QT_TRANSLATE_NOOP("Palvek", "%1 設定完了");
const char* const kPortDenied = QT_TRANSLATE_NOOP("Palvek", "このポートを開く権限がありません。");
const char* const kNotPermittedMark = QT_TRANSLATE_NOOP("Palvek", " (権限なし)");
const char* const kNoPermittedPort =
    QT_TRANSLATE_NOOP("Palvek", "開けるポートがありません (権限なし)");
const char* const kPortsDenied =
    QT_TRANSLATE_NOOP("Palvek", "このユーザーにはシリアルポートを開く権限がありません。");
const char* const kLinkBusy = QT_TRANSLATE_NOOP("Palvek", "別の通信が実行中です");
const char* const kWriteQuestion =
    QT_TRANSLATE_NOOP("Palvek", "サーボのIDと通信速度を書き換えます。よろしいですか？");
// Ends the message of a port that will not open or a board that does not answer.
std::string DoctorLine(const std::string& port) {
  return "palvekctl doctor --port " + port;
}

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A port's name as a list item keeps it: its bytes as they are, since a path need not be UTF-8
// and a QString would lose what is not.
QVariant NameData(const std::string& name) {
  return QByteArray::fromStdString(name);
}
std::string NameOf(const QVariant& data) {
  return data.toByteArray().toStdString();
}

// What would let this user open a serial device, as the device's mode, owner and group tell.
std::string AccessFix(const AccessAdvice& access) {
  const QString group = Utf8(access.group);
  switch (access.kind) {
    case AccessAdvice::Kind::JoinGroup:
      return Tr(QT_TRANSLATE_NOOP("Palvek",
                                  "デバイスのグループ %1 に参加して (sudo usermod -aG "
                                  "%1 $USER)、ログインし直してください。"))
          .arg(group)
          .toStdString();
    case AccessAdvice::Kind::LogInAgain:
      return Tr(QT_TRANSLATE_NOOP("Palvek",
                                  "このユーザーはデバイスのグループ %1 "
                                  "に参加していますが、このログインは参加する前に始まっていま"
                                  "す。ログインし直してください。"))
          .arg(group)
          .toStdString();
    case AccessAdvice::Kind::Restricted:
      return Tr(QT_TRANSLATE_NOOP(
                    "Palvek",
                    "デバイスのモード (%1、所有者 %2、グループ %3) ではどのグループからも開けませ"
                    "ん。udev ルールでグループに読み書きを許可し (例: GROUP=\"%4\", "
                    "MODE=\"0660\")、そのグループに参加してログインし直してください。"))
          .arg(Utf8(access.mode), Utf8(access.owner), group, Utf8(access.serialGroup))
          .toStdString();
    case AccessAdvice::Kind::Unknown:
      break;
  }
  return TrText(QT_TRANSLATE_NOOP("Palvek",
                                  "シリアルポートを開けるグループ (多くのシステムでは dialout、"
                                  "一部では uucp) に参加して、ログインし直してください。"));
}

// A line naming the programs that hold the port, so that the user knows what to close; empty
// when the opener found none.
std::string HoldersLine(const OpenError& why) {
  std::string line;
  for (const std::string& holder : why.holders)
    line += (line.empty() ? TrText(QT_TRANSLATE_NOOP("Palvek", "\n使用中のプログラム: ")) : ", ") +
            holder;
  for (const StaleLock& lock : why.staleLocks)
    line += Tr(QT_TRANSLATE_NOOP("Palvek", "\n古いロックファイル: %1 (%2 はポートを開いていません)"))
                .arg(Utf8(lock.path), Utf8(lock.owner))
                .toStdString();
  return line;
}

// Whether two port names open the same device: equal COMn numbers, or paths that lead to one
// device through symbolic links (a /dev/serial/by-id link and its /dev/ttyUSB0). Paths are
// compared by where their links lead, as the standard library cannot compare devices.
bool SamePort(const std::string& a, const std::string& b) {
  const std::optional<PortTarget> first = PortTargetForItem(a);
  const std::optional<PortTarget> second = PortTargetForItem(b);
  if (!first || !second) return false;
  if (first->devicePath.empty() || second->devicePath.empty()) {
    return first->devicePath.empty() && second->devicePath.empty() &&
           first->portNo == second->portNo;
  }
  if (first->devicePath == second->devicePath) return true;
  std::error_code error;
  const std::filesystem::path firstLeadsTo =
      std::filesystem::weakly_canonical(first->devicePath, error);
  if (error) return false;
  const std::filesystem::path secondLeadsTo =
      std::filesystem::weakly_canonical(second->devicePath, error);
  return !error && firstLeadsTo == secondLeadsTo;
}

// Rows of the dropped-down lists are exactly as high as the layout says.
class FixedRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kItemHeight);
    return size;
  }
};

void SetUpList(QComboBox* combo, int left, int top) {
  combo->setGeometry(left, top, 129, 20);
  combo->setEditable(false);
  combo->setMaxVisibleItems(kListRows);
  combo->setItemDelegate(new FixedRowDelegate(combo));
  // Drop down as a list of up to kListRows rows under the box, not as a menu over it.
  combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

QToolButton* SpeedButton(QWidget* parent, const char* name, int left, const QString& hint,
                         SpeedIcon icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(left, 115, 33, 20);
  button->setAutoRaise(true);
  button->setIcon(QIcon(SpeedIconPixmap(icon)));
  button->setIconSize(QSize(24, 16));
  button->setToolTip(hint);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
              int height) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(left, top, width, height);
  // Labels take the width of their text: a fallback face may be wider than the layout's own.
  label->resize(std::max(width, label->sizeHint().width()), height);
  return label;
}

}  // namespace

MainWindow::MainWindow(MessageService& messages, PortSource ports, DeviceOpener opener,
                       std::vector<SerialPort> pinnedPorts, StartPort startPort,
                       std::vector<std::string> unremembered, std::function<void(int ms)> pause,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      uiThread_(std::move(pause)),
      CommX1(uiThread_, opener ? std::move(opener) : DefaultDeviceOpener()),
      messages_(messages),
      ports_(std::move(ports)),
      pinnedPorts_(std::move(pinnedPorts)),
      startPort_(std::move(startPort)),
      unremembered_(std::move(unremembered)) {
  portDenied = PortPermissionDenied;
  portsDenied = SerialPortsDenied;
  setObjectName(QStringLiteral("MAIN"));
  setWindowTitle(Tr(QT_TRANSLATE_NOOP("Palvek", "TarnelでサーボID書き換え Ver.1.1.0")));
  setFont(UiFont());
  setFixedSize(kClientWidth, kClientHeight);

  ConfigureBoardLine(CommX1);
  // The port's own errors reach the user's boxes too.
  CommX1.SetLanguage(UiLanguage() == Language::Japanese ? clJapanese : clEnglish);

  CreateControls();
  FormCreate(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls() {
  Label39 = Label(this, "Label39", Tr(QT_TRANSLATE_NOOP("Palvek", "COMM")), 27, 20, 34, 12);
  Label67 = Label(this, "Label67", Tr(QT_TRANSLATE_NOOP("Palvek", "サーボID")), 27, 48, 46, 12);
  Label68 = Label(this, "Label68", Tr(QT_TRANSLATE_NOOP("Palvek", "通信速度")), 27, 76, 48, 12);

  WRITE_BTN =
      SpeedButton(this, "WRITE_BTN", 24, Tr(QT_TRANSLATE_NOOP("Palvek", "書込")), SpeedIcon::Write);
  READ_BTN =
      SpeedButton(this, "READ_BTN", 57, Tr(QT_TRANSLATE_NOOP("Palvek", "読取")), SpeedIcon::Read);
  EXIT_BTN =
      SpeedButton(this, "EXIT_BTN", 90, Tr(QT_TRANSLATE_NOOP("Palvek", "終了")), SpeedIcon::Exit);
  MON_BTN = SpeedButton(this, "MON_BTN", 123, Tr(QT_TRANSLATE_NOOP("Palvek", "モニタ")),
                        SpeedIcon::Monitor);

  Label3 = Label(this, "Label3", Tr(QT_TRANSLATE_NOOP("Palvek", "※注意")), 19, 198, 42, 13);
  QFont caution = UiFont(13);
  caution.setBold(true);
  Label3->setFont(caution);
  QPalette red = Label3->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label3->setPalette(red);
  Label1 = Label(this, "Label1",
                 Tr(QT_TRANSLATE_NOOP("Palvek", "・TarnelのSIO1～SIO4を使用してください")), 35, 214,
                 200, 12);
  Label2 = Label(this, "Label2",
                 Tr(QT_TRANSLATE_NOOP("Palvek", "・サーボとTarnelを１対１で接続してください ")), 35,
                 226, 215, 12);

  COM_NUM = new PortComboBox(this);
  COM_NUM->setObjectName(QStringLiteral("COM_NUM"));
  SetUpList(COM_NUM, 85, 16);
  ID_CMB = new QComboBox(this);
  ID_CMB->setObjectName(QStringLiteral("ID_CMB"));
  SetUpList(ID_CMB, 85, 44);
  RAT_CMB = new QComboBox(this);
  RAT_CMB->setObjectName(QStringLiteral("RAT_CMB"));
  SetUpList(RAT_CMB, 85, 72);

  spePos = new PositionSpinEdit(this);
  spePos->setObjectName(QStringLiteral("spePos"));
  spePos->setGeometry(200, 150, 65, 21);
  spePos->setRange(servo::kMinPosition, servo::kMaxPosition);
  spePos->setSingleStep(1);
  spePos->SetValue(servo::kCentrePosition);

  sbarPosition = new QScrollBar(Qt::Horizontal, this);
  sbarPosition->setObjectName(QStringLiteral("sbarPosition"));
  sbarPosition->setGeometry(24, 152, 169, 17);
  sbarPosition->setRange(servo::kMinPosition, servo::kMaxPosition);
  // A click in the trough and PgUp/PgDn move by one position, like the arrows; with a page
  // step of 0 they would do nothing.
  sbarPosition->setPageStep(1);
  sbarPosition->setSingleStep(1);
  sbarPosition->setValue(servo::kCentrePosition);
  sbarPosition->setFocusPolicy(Qt::StrongFocus);
  // Its hint is never shown as a tool tip; it serves assistive technology only.
  sbarPosition->setAccessibleDescription(Tr(QT_TRANSLATE_NOOP("Palvek", "ポジション移動")));

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setGeometry(0, 250, kClientWidth, 19);
  StatusBar1->setSizeGripEnabled(false);

  setTabOrder(COM_NUM, ID_CMB);
  setTabOrder(ID_CMB, RAT_CMB);
  setTabOrder(RAT_CMB, spePos);
  setTabOrder(spePos, sbarPosition);

  connect(WRITE_BTN, &QToolButton::clicked, this, [this] { WRITE_BTNClick(WRITE_BTN); });
  connect(READ_BTN, &QToolButton::clicked, this, [this] { READ_BTNClick(READ_BTN); });
  connect(EXIT_BTN, &QToolButton::clicked, this, [this] { EXIT_BTNClick(EXIT_BTN); });
  connect(MON_BTN, &QToolButton::clicked, this, [this] { MON_BTNClick(MON_BTN); });
  connect(sbarPosition, &QScrollBar::valueChanged, this,
          [this] { sbarPositionChange(sbarPosition); });
  spePos->onKeyDown = [this](int key) { spePosKeyDown(spePos, key); };
  spePos->onDblClick = [this] { spePosDblClick(spePos); };
  COM_NUM->onDropDown = [this] { COM_NUMDropDown(COM_NUM); };
  COM_NUM->onCloseUp = [this] { COM_NUMCloseUp(COM_NUM); };
}

void MainWindow::ConnectWindows(MonitorWindow& monitor, ProgressWindow& indicator) {
  monitor_ = &monitor;
  indicator_ = &indicator;
  operations_ = std::make_unique<ServoOperations>(CommX1, uiThread_, monitor, indicator, *this);
  position_ = std::make_unique<PositionControls>(
      *operations_, [this] { return CommX1.IsOpen(); }, [this] { return ID_CMB->currentIndex(); });
  position_->onChanged = [this] { ShowPosition(); };
  // A move reports quietly, so that the scroll bar can be dragged on through a failure.
  position_->onMoved = [this](const OperationResult& move) {
    const MoveStatus status = MoveStatusText(move, operations_->Board().LineLost());
    ShowStatus(status.line, status.whole);
  };
  position_->onSendFailed = [this](const std::exception& e) {
    const MoveStatus status =
        MoveErrorText(ID_CMB->currentIndex(), e.what(), operations_->Board().LineLost());
    ShowStatus(status.line, status.whole);
  };
}

void MainWindow::FormCreate(QObject* /*sender*/) {
  // The monitor button is always shown; "-M" (any case) is accepted for the habit of starting
  // with it, and changes nothing.
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QStringLiteral("--demo")) continue;
    if (arguments[i].toUpper() == QStringLiteral("-M")) MON_BTN->setVisible(true);
    break;
  }

  for (int id = 0; id <= 31; ++id) ID_CMB->addItem(QString::number(id));
  ID_CMB->setCurrentIndex(0);
  for (std::string_view name : SpeedNames) {
    RAT_CMB->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  RAT_CMB->setCurrentIndex(0);

  // The start message must not hide behind other programs' windows.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  ListComPorts();
  if (!startPort_.name.empty()) {
    SelectStartPort(startPort_.name);
    readyMessage_ = startPort_.readyMessage;
  }
  COM_NUMCloseUp(COM_NUM);
  readyMessage_.clear();
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
}

void MainWindow::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    CentreOnPrimaryScreen(*this);
  }
  QWidget::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A read or a write must not be cut off half-way: the window is disabled for its length.
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void MainWindow::EXIT_BTNClick(QObject* /*sender*/) {
  close();
}

void MainWindow::MON_BTNClick(QObject* /*sender*/) {
  if (monitor_) monitor_->setVisible(!monitor_->isVisible());
}

void MainWindow::RunOperation(const std::function<OperationResult()>& run,
                              const OperationTexts& texts) {
  if (!operations_) return;
  // A move's outcome is old news once a read or a write has run; its box tells what it did.
  ShowStatus("");
  try {
    const OperationResult result = run();
    if (remembered_) remembered_->Keep(*operations_, result);
    // A refused start (another transaction holds the link) has shown nothing of its own.
    if (result.status == OperationResult::Status::Refused) {
      ShowMessage(texts.failed + "\n" + TrText(kLinkBusy), texts.caption);
    }
  } catch (const std::exception& e) {
    setEnabled(true);
    indicator_->HideProgress();
    ShowMessage(texts.failed + "\n" + e.what(), texts.caption);
  }
}

void MainWindow::READ_BTNClick(QObject* /*sender*/) {
  RunOperation([this] { return operations_->RunRead(); }, ReadTexts(TextLanguage()));
}

void MainWindow::WRITE_BTNClick(QObject* /*sender*/) {
  const int newId = ID_CMB->currentIndex();
  const int newSpeedIndex = RAT_CMB->currentIndex();
  RunOperation([this, newId, newSpeedIndex] { return operations_->RunWrite(newId, newSpeedIndex); },
               WriteTexts(TextLanguage()));
}

void MainWindow::ShowPosition() {
  // The rules already know the bar's new position: its change signal would only come back.
  const QSignalBlocker quiet(sbarPosition);
  sbarPosition->setValue(position_->ScrollPosition());
  // A text that differs was set by the rules, always as a number.
  if (spePos->Editor()->text().toStdString() != position_->SpinText()) {
    spePos->SetValue(position_->SpinValue());
  }
}

void MainWindow::sbarPositionChange(QObject* /*sender*/) {
  if (position_) position_->ScrollTo(sbarPosition->value());
}

void MainWindow::spePosKeyDown(QObject* /*sender*/, int key) {
  if (!position_ || (key != Qt::Key_Return && key != Qt::Key_Enter)) return;
  // Typing and the spin buttons change only the text, which the rules take at Enter.
  position_->SetSpinText(spePos->Editor()->text().toStdString());
  position_->SpinEnter();
}

void MainWindow::spePosDblClick(QObject* /*sender*/) {
  if (position_) position_->SpinDoubleClick();
}

void MainWindow::ListComPorts() {
  std::optional<std::vector<SerialPort>> system = ports_ ? ports_() : std::nullopt;
  // A list that cannot be read leaves the items alone, unless there is a pinned port to offer.
  if (!system) {
    if (pinnedPorts_.empty()) return;
    system.emplace();
  }
  const std::string remembered =
      COM_NUM->currentIndex() >= 0 ? NameOf(COM_NUM->currentData()) : std::string();

  const PortItems listing = BuildPortItems(*system, pinnedPorts_, remembered);

  COM_NUM->clear();
  for (std::size_t i = 0; i < listing.items.size(); ++i) {
    const PortItem& item = listing.items[i];
    // A pinned port (the demo board's) is named for what it is, with its path in the tool tip.
    if (item.pinned && !item.description.empty()) {
      COM_NUM->addItem(Utf8(item.description), NameData(item.name));
      COM_NUM->setItemData(COM_NUM->count() - 1, Utf8(item.description + "\n" + item.name),
                           Qt::ToolTipRole);
      continue;
    }
    // Two adapters of one kind differ only in their descriptions: show them as tool tips. A
    // port this user may not open says so before it is chosen, and how to gain the right.
    std::string tip = item.description;
    std::string text = item.name;
    const std::optional<PortTarget> target = i > 0 ? PortTargetForItem(item.name) : std::nullopt;
    const std::optional<AccessAdvice> denied =
        target && !item.pinned && portDenied ? portDenied(PortDevicePath(*target)) : std::nullopt;
    if (denied) {
      text += TrText(kNotPermittedMark);
      tip += (tip.empty() ? "" : "\n") + TrText(kPortDenied) + AccessFix(*denied);
    }
    COM_NUM->addItem(Utf8(text), NameData(item.name));
    if (!tip.empty()) COM_NUM->setItemData(COM_NUM->count() - 1, Utf8(tip), Qt::ToolTipRole);
  }
  // An empty list is most often a missing group membership, not missing ports: a line that
  // cannot be chosen says so.
  const std::optional<AccessAdvice> allDenied =
      system->empty() && portsDenied ? portsDenied(*system) : std::nullopt;
  if (allDenied) {
    COM_NUM->addItem(Tr(kNoPermittedPort), QByteArray());
    const int hint = COM_NUM->count() - 1;
    COM_NUM->setItemData(hint, Utf8(TrText(kPortsDenied) + AccessFix(*allDenied)), Qt::ToolTipRole);
    if (auto* model = qobject_cast<QStandardItemModel*>(COM_NUM->model())) {
      model->item(hint)->setFlags(Qt::NoItemFlags);
    }
  }
  // The list is as wide as its longest line, however narrow the box.
  COM_NUM->view()->setMinimumWidth(COM_NUM->view()->sizeHintForColumn(0) + kListMargin);
  COM_NUM->setCurrentIndex(listing.selected);
}

void MainWindow::SelectStartPort(const std::string& name) {
  const auto index = [this, &name] {
    for (int i = 1; i < COM_NUM->count(); ++i) {
      if (SamePort(NameOf(COM_NUM->itemData(i)), name)) return i;
    }
    return -1;
  };
  if (index() < 0) {
    // A path the system does not list (a simulator's link, a pty, a by-id name): it stays in
    // the list across rebuilds, like the demo board's port.
    pinnedPorts_.push_back({name, ""});
    ListComPorts();
  }
  COM_NUM->setCurrentIndex(std::max(index(), 0));
}

void MainWindow::COM_NUMDropDown(QObject* /*sender*/) {
  ListComPorts();
}

void MainWindow::COM_NUMCloseUp(QObject* /*sender*/) {
  ShowStatus("");  // a move's outcome belonged to the port that was open
  CommX1.Close();
  remembered_.reset();
  openedPort_.clear();
  if (COM_NUM->currentIndex() == 0) {
    ShowMessage(TrText(kPortClosed), kPortCaption);
    return;
  }
  const std::optional<PortTarget> target = COM_NUM->currentIndex() < 0
                                               ? std::nullopt
                                               : PortTargetForItem(NameOf(COM_NUM->currentData()));
  OpenError why;  // stays None for an item that names no port, or a failure after the open
  bool opened = false;
  if (target) {
    try {
      OpenPortTarget(CommX1, *target);
      opened = true;
    } catch (const ECommError& error) {
      why = error.OpenFailure();
    } catch (...) {
      // Nothing that says why: the port is reported unusable all the same.
    }
  }
  if (!opened) {
    // Selection and port agree: nothing usable is open.
    CommX1.Close();
    if (COM_NUM->count() > 0) COM_NUM->setCurrentIndex(0);
    std::string unusable = TrText(kPortUnusable);
    if (why.kind == OpenErrorKind::Denied) {
      // Why is known; the device's mode, owner and group say only what would help.
      const std::optional<AccessAdvice> access =
          target && portDenied ? portDenied(PortDevicePath(*target)) : std::nullopt;
      unusable += "\n" + TrText(kPortDenied) + AccessFix(access.value_or(AccessAdvice{}));
    }
    ShowMessage(
        unusable + HoldersLine(why) + (target ? "\n" + DoctorLine(target->displayName) : ""),
        kPortCaption);
    return;
  }
  openedPort_ = target->displayName;
  const std::string item = NameOf(COM_NUM->currentData());
  if (std::find(unremembered_.begin(), unremembered_.end(), item) == unremembered_.end()) {
    remembered_.emplace(RememberedAdapter::ForPort(*target));
    if (operations_) remembered_->Recall(*operations_);
  }
  ShowMessage(
      readyMessage_.empty() ? Tr(kPortReady).arg(Utf8(openedPort_)).toStdString() : readyMessage_,
      kPortCaption);
}

void MainWindow::ShowStatus(const std::string& line, const std::string& whole) {
  // The window has the width of its layout; a longer line ends in "…" and is there whole as the
  // status bar's tool tip, unless a longer text stands for it there.
  const QString text = Utf8(line);
  const int room = StatusBar1->width() - kStatusMargin;
  const QString shown = StatusBar1->fontMetrics().elidedText(text, Qt::ElideRight, room);
  StatusBar1->setToolTip(!whole.empty() ? Utf8(whole) : shown == text ? QString() : text);
  if (text.isEmpty())
    StatusBar1->clearMessage();
  else
    StatusBar1->showMessage(shown);
}

void MainWindow::SetWindowEnabled(bool enabled) {
  setEnabled(enabled);
}

void MainWindow::ShowFound(int id, int speedIndex) {
  if (id >= 0 && id < ID_CMB->count()) ID_CMB->setCurrentIndex(id);
  if (speedIndex >= 0 && speedIndex < RAT_CMB->count()) RAT_CMB->setCurrentIndex(speedIndex);
}

bool MainWindow::ConfirmWrite(int foundId, int foundSpeed, int newId, int newSpeed) {
  // The indicator stays on top of every window: out of the way while the question is open.
  const bool indicatorShown = indicator_ && indicator_->isVisible();
  if (indicatorShown) indicator_->hide();
  const bool confirmed =
      messages_.AskOkCancel(TrText(kWriteQuestion) + "\n" + ServoStateText(foundId, foundSpeed) +
                                " → " + ServoStateText(newId, newSpeed),
                            WriteTexts(TextLanguage()).caption);
  if (indicatorShown && confirmed) indicator_->show();
  return confirmed;
}

Language MainWindow::TextLanguage() const {
  return UiLanguage();
}

std::string MainWindow::NoBoardAdvice() const {
  return openedPort_.empty() ? std::string() : DoctorLine(openedPort_);
}

void MainWindow::ShowMessage(const std::string& text, const std::string& caption) {
  messages_.ShowMessage(text, caption);
}

}  // namespace palvek
