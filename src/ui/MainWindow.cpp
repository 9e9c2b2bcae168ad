#include "ui/MainWindow.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <algorithm>
#include <exception>

#include "board/BoardLine.h"
#include "ports/CommLanguage.h"
#include "ports/OpenFailure.h"
#include "ports/PortList.h"
#include "ports/PortPermission.h"
#include "servo/ServoCommands.h"
#include "servo/SpeedTable.h"
#include "text/PortTexts.h"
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
const char* const kPortReady = QT_TRANSLATE_NOOP("Palvek", "%1 設定完了");
const char* const kNotPermittedMark = QT_TRANSLATE_NOOP("Palvek", " (権限なし)");
const char* const kNoPermittedPort =
    QT_TRANSLATE_NOOP("Palvek", "開けるポートがありません (権限なし)");
const char* const kPortsDenied =
    QT_TRANSLATE_NOOP("Palvek", "このユーザーにはシリアルポートを開く権限がありません。");
const char* const kLinkBusy = QT_TRANSLATE_NOOP("Palvek", "別の通信が実行中です");
const char* const kWriteQuestion =
    QT_TRANSLATE_NOOP("Palvek", "サーボのIDと通信速度を書き換えます。よろしいですか？");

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

// The tool tip's line for a port this user may not open, and what would let them.
std::string DeniedText(const AccessAdvice& access) {
  return Text(PortText::WindowDenied, UiLanguage(), {WindowAccessFixText(access, UiLanguage())});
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
      comm(uiThread_, opener ? std::move(opener) : DefaultDeviceOpener()),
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

  ConfigureBoardLine(comm);
  // The port's own errors reach the user's boxes too.
  comm.SetLanguage(CommLanguageFor(UiLanguage()));

  CreateControls();
  OnCreated();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls() {
  portLabel = Label(this, "Label39", Tr(QT_TRANSLATE_NOOP("Palvek", "COMM")), 27, 20, 34, 12);
  servoIdLabel =
      Label(this, "Label67", Tr(QT_TRANSLATE_NOOP("Palvek", "サーボID")), 27, 48, 46, 12);
  busSpeedLabel =
      Label(this, "Label68", Tr(QT_TRANSLATE_NOOP("Palvek", "通信速度")), 27, 76, 48, 12);

  writeButton =
      SpeedButton(this, "WRITE_BTN", 24, Tr(QT_TRANSLATE_NOOP("Palvek", "書込")), SpeedIcon::Write);
  readButton =
      SpeedButton(this, "READ_BTN", 57, Tr(QT_TRANSLATE_NOOP("Palvek", "読取")), SpeedIcon::Read);
  exitButton =
      SpeedButton(this, "EXIT_BTN", 90, Tr(QT_TRANSLATE_NOOP("Palvek", "終了")), SpeedIcon::Exit);
  monitorButton = SpeedButton(this, "MON_BTN", 123, Tr(QT_TRANSLATE_NOOP("Palvek", "モニタ")),
                              SpeedIcon::Monitor);

  cautionLabel = Label(this, "Label3", Tr(QT_TRANSLATE_NOOP("Palvek", "※注意")), 19, 198, 42, 13);
  QFont caution = UiFont(13);
  caution.setBold(true);
  cautionLabel->setFont(caution);
  QPalette red = cautionLabel->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  cautionLabel->setPalette(red);
  connectorNote = Label(this, "Label1",
                        Tr(QT_TRANSLATE_NOOP("Palvek", "・TarnelのSIO1～SIO4を使用してください")),
                        35, 214, 200, 12);
  oneToOneNote =
      Label(this, "Label2",
            Tr(QT_TRANSLATE_NOOP("Palvek", "・サーボとTarnelを１対１で接続してください ")), 35, 226,
            215, 12);

  portList = new PortComboBox(this);
  portList->setObjectName(QStringLiteral("COM_NUM"));
  SetUpList(portList, 85, 16);
  servoIdList = new QComboBox(this);
  servoIdList->setObjectName(QStringLiteral("ID_CMB"));
  SetUpList(servoIdList, 85, 44);
  busSpeedList = new QComboBox(this);
  busSpeedList->setObjectName(QStringLiteral("RAT_CMB"));
  SetUpList(busSpeedList, 85, 72);

  positionSpin = new PositionSpinEdit(this);
  positionSpin->setObjectName(QStringLiteral("spePos"));
  positionSpin->setGeometry(200, 150, 65, 21);
  positionSpin->setRange(servo::kMinPosition, servo::kMaxPosition);
  positionSpin->setSingleStep(1);
  positionSpin->SetValue(servo::kCentrePosition);

  positionBar = new QScrollBar(Qt::Horizontal, this);
  positionBar->setObjectName(QStringLiteral("sbarPosition"));
  positionBar->setGeometry(24, 152, 169, 17);
  positionBar->setRange(servo::kMinPosition, servo::kMaxPosition);
  // A click in the trough and PgUp/PgDn move by one position, like the arrows; with a page
  // step of 0 they would do nothing.
  positionBar->setPageStep(1);
  positionBar->setSingleStep(1);
  positionBar->setValue(servo::kCentrePosition);
  positionBar->setFocusPolicy(Qt::StrongFocus);
  // Its hint is never shown as a tool tip; it serves assistive technology only.
  positionBar->setAccessibleDescription(Tr(QT_TRANSLATE_NOOP("Palvek", "ポジション移動")));

  statusBar = new QStatusBar(this);
  statusBar->setObjectName(QStringLiteral("StatusBar1"));
  statusBar->setGeometry(0, 250, kClientWidth, 19);
  statusBar->setSizeGripEnabled(false);

  setTabOrder(portList, servoIdList);
  setTabOrder(servoIdList, busSpeedList);
  setTabOrder(busSpeedList, positionSpin);
  setTabOrder(positionSpin, positionBar);

  connect(writeButton, &QToolButton::clicked, this, &MainWindow::OnWriteClicked);
  connect(readButton, &QToolButton::clicked, this, &MainWindow::OnReadClicked);
  connect(exitButton, &QToolButton::clicked, this, &MainWindow::OnExitClicked);
  connect(monitorButton, &QToolButton::clicked, this, &MainWindow::OnMonitorClicked);
  connect(positionBar, &QScrollBar::valueChanged, this, &MainWindow::OnPositionBarChanged);
  positionSpin->onKeyDown = [this](int key) { OnPositionSpinKey(key); };
  positionSpin->onDoubleClick = [this] { OnPositionSpinDoubleClicked(); };
  portList->onDropDown = [this] { OnPortListDropDown(); };
  portList->onCloseUp = [this] { OnPortListCloseUp(); };
}

void MainWindow::ConnectWindows(MonitorWindow& monitor, ProgressWindow& indicator) {
  monitor_ = &monitor;
  indicator_ = &indicator;
  operations_ = std::make_unique<ServoOperations>(comm, uiThread_, monitor, indicator, *this);
  position_ = std::make_unique<PositionControls>(
      *operations_, [this] { return comm.IsOpen(); },
      [this] { return servoIdList->currentIndex(); });
  position_->onChanged = [this] { ShowPosition(); };
  // A move reports quietly, so that the scroll bar can be dragged on through a failure.
  position_->onMoved = [this](const OperationResult& move) {
    const MoveStatus status = MoveStatusText(move, operations_->Board().LineLost());
    ShowStatus(status.line, status.whole);
  };
  position_->onSendFailed = [this](const std::exception& e) {
    const MoveStatus status =
        MoveErrorText(servoIdList->currentIndex(), e.what(), operations_->Board().LineLost());
    ShowStatus(status.line, status.whole);
  };
}

void MainWindow::OnCreated() {
  // The monitor button is always shown; "-M" (any case) is accepted for the habit of starting
  // with it, and changes nothing.
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QStringLiteral("--demo")) continue;
    if (arguments[i].toUpper() == QStringLiteral("-M")) monitorButton->setVisible(true);
    break;
  }

  for (int id = 0; id <= 31; ++id) servoIdList->addItem(QString::number(id));
  servoIdList->setCurrentIndex(0);
  for (std::string_view name : SpeedNames) {
    busSpeedList->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  busSpeedList->setCurrentIndex(0);

  // The start message must not hide behind other programs' windows.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  RebuildPortList();
  if (!startPort_.name.empty()) {
    SelectStartPort(startPort_.name);
    readyMessage_ = startPort_.readyMessage;
  }
  OnPortListCloseUp();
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

void MainWindow::OnExitClicked() {
  close();
}

void MainWindow::OnMonitorClicked() {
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

void MainWindow::OnReadClicked() {
  RunOperation([this] { return operations_->RunRead(); }, ReadTexts(TextLanguage()));
}

void MainWindow::OnWriteClicked() {
  const int newId = servoIdList->currentIndex();
  const int newSpeedIndex = busSpeedList->currentIndex();
  RunOperation([this, newId, newSpeedIndex] { return operations_->RunWrite(newId, newSpeedIndex); },
               WriteTexts(TextLanguage()));
}

void MainWindow::ShowPosition() {
  // The rules already know the bar's new position: its change signal would only come back.
  const QSignalBlocker quiet(positionBar);
  positionBar->setValue(position_->ScrollPosition());
  // A text that differs was set by the rules, always as a number.
  if (positionSpin->Editor()->text().toStdString() != position_->SpinText()) {
    positionSpin->SetValue(position_->SpinValue());
  }
}

void MainWindow::OnPositionBarChanged() {
  if (position_) position_->ScrollTo(positionBar->value());
}

void MainWindow::OnPositionSpinKey(int key) {
  if (!position_ || (key != Qt::Key_Return && key != Qt::Key_Enter)) return;
  // Typing and the spin buttons change only the text, which the rules take at Enter.
  position_->SetSpinText(positionSpin->Editor()->text().toStdString());
  position_->SpinEnter();
}

void MainWindow::OnPositionSpinDoubleClicked() {
  if (position_) position_->SpinDoubleClick();
}

void MainWindow::RebuildPortList() {
  std::optional<std::vector<SerialPort>> system = ports_ ? ports_() : std::nullopt;
  // A list that cannot be read leaves the items alone, unless there is a pinned port to offer.
  if (!system) {
    if (pinnedPorts_.empty()) return;
    system.emplace();
  }
  const std::string remembered =
      portList->currentIndex() >= 0 ? NameOf(portList->currentData()) : std::string();

  const PortItems listing = BuildPortItems(*system, pinnedPorts_, remembered);

  portList->clear();
  for (std::size_t i = 0; i < listing.items.size(); ++i) {
    const PortItem& item = listing.items[i];
    // A pinned port (the demo board's) is named for what it is, with its path in the tool tip.
    if (item.pinned && !item.description.empty()) {
      portList->addItem(Utf8(item.description), NameData(item.name));
      portList->setItemData(portList->count() - 1, Utf8(item.description + "\n" + item.name),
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
      tip += (tip.empty() ? "" : "\n") + DeniedText(*denied);
    }
    portList->addItem(Utf8(text), NameData(item.name));
    if (!tip.empty()) portList->setItemData(portList->count() - 1, Utf8(tip), Qt::ToolTipRole);
  }
  // An empty list is most often a missing group membership, not missing ports: a line that
  // cannot be chosen says so.
  const std::optional<AccessAdvice> allDenied =
      system->empty() && portsDenied ? portsDenied(*system) : std::nullopt;
  if (allDenied) {
    portList->addItem(Tr(kNoPermittedPort), QByteArray());
    const int hint = portList->count() - 1;
    portList->setItemData(
        hint, Utf8(TrText(kPortsDenied) + WindowAccessFixText(*allDenied, UiLanguage())),
        Qt::ToolTipRole);
    if (auto* model = qobject_cast<QStandardItemModel*>(portList->model())) {
      model->item(hint)->setFlags(Qt::NoItemFlags);
    }
  }
  // The list is as wide as its longest line, however narrow the box.
  portList->view()->setMinimumWidth(portList->view()->sizeHintForColumn(0) + kListMargin);
  portList->setCurrentIndex(listing.selected);
}

void MainWindow::SelectStartPort(const std::string& name) {
  const auto index = [this, &name] {
    for (int i = 1; i < portList->count(); ++i) {
      if (SamePort(NameOf(portList->itemData(i)), name)) return i;
    }
    return -1;
  };
  if (index() < 0) {
    // A path the system does not list (a simulator's link, a pty, a by-id name): it stays in
    // the list across rebuilds, like the demo board's port.
    pinnedPorts_.push_back({name, ""});
    RebuildPortList();
  }
  portList->setCurrentIndex(std::max(index(), 0));
}

void MainWindow::OnPortListDropDown() {
  RebuildPortList();
}

void MainWindow::OnPortListCloseUp() {
  ShowStatus("");  // a move's outcome belonged to the port that was open
  comm.Close();
  remembered_.reset();
  openedPort_.clear();
  if (portList->currentIndex() == 0) {
    ShowMessage(TrText(kPortClosed), kPortCaption);
    return;
  }
  const std::optional<PortTarget> target = portList->currentIndex() < 0
                                               ? std::nullopt
                                               : PortTargetForItem(NameOf(portList->currentData()));
  std::optional<OpenFailure> failure;  // stays empty for an item that names no port
  bool opened = false;
  if (target) {
    try {
      OpenPortTarget(comm, *target);
      opened = true;
    } catch (const std::exception& error) {
      failure = OpenFailureOf(error, PortDevicePath(*target), [this](const std::string& path) {
        return portDenied ? portDenied(path).value_or(AccessAdvice{}) : AccessAdvice{};
      });
    } catch (...) {
      // Nothing that says why: the port is reported unusable all the same.
      failure = OpenFailure{};
    }
  }
  if (!opened) {
    // Selection and port agree: nothing usable is open.
    comm.Close();
    if (portList->count() > 0) portList->setCurrentIndex(0);
    ShowMessage(failure ? failure->WindowText(UiLanguage(), target->displayName)
                        : Text(PortText::WindowUnusable, UiLanguage()),
                kPortCaption);
    return;
  }
  openedPort_ = target->displayName;
  const std::string item = NameOf(portList->currentData());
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
  const int room = statusBar->width() - kStatusMargin;
  const QString shown = statusBar->fontMetrics().elidedText(text, Qt::ElideRight, room);
  statusBar->setToolTip(!whole.empty() ? Utf8(whole) : shown == text ? QString() : text);
  if (text.isEmpty())
    statusBar->clearMessage();
  else
    statusBar->showMessage(shown);
}

void MainWindow::SetWindowEnabled(bool enabled) {
  setEnabled(enabled);
}

void MainWindow::ShowFound(int id, int speedIndex) {
  if (id >= 0 && id < servoIdList->count()) servoIdList->setCurrentIndex(id);
  if (speedIndex >= 0 && speedIndex < busSpeedList->count())
    busSpeedList->setCurrentIndex(speedIndex);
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
  return openedPort_.empty() ? std::string() : DoctorCommandFor(openedPort_);
}

void MainWindow::ShowMessage(const std::string& text, const std::string& caption) {
  messages_.ShowMessage(text, caption);
}

}  // namespace palvek
