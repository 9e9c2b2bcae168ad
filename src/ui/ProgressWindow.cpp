#include "ui/ProgressWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "ui/Fonts.h"
#include "ui/UiLanguage.h"

namespace palvek {

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("IND"));
  setWindowTitle(Tr(QT_TRANSLATE_NOOP("Palvek", "通信中")));
  setFont(UiFont());
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(268, 71);

  MSG_LB = new QLabel(Tr(QT_TRANSLATE_NOOP("Palvek", "処理中")), this);
  MSG_LB->setObjectName(QStringLiteral("MSG_LB"));
  MSG_LB->move(16, 16);
  MSG_LB->adjustSize();

  PG_BAR = new QProgressBar(this);
  PG_BAR->setObjectName(QStringLiteral("PG_BAR"));
  PG_BAR->setGeometry(16, 40, 233, 16);
  PG_BAR->setRange(0, 100);
  PG_BAR->setValue(0);
  PG_BAR->setTextVisible(false);
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
}

void ProgressWindow::SetMessage(const std::string& message) {
  MSG_LB->setText(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
  MSG_LB->adjustSize();  // the label takes the width of its text
}

void ProgressWindow::ShowProgress(int maximum, const std::string& message) {
  CentreOnScreen();
  PG_BAR->setValue(0);
  PG_BAR->setRange(0, std::max(0, maximum));
  PG_BAR->setValue(0);
  SetMessage(message);
  show();
  // The frame around a window shown for the first time is known only now.
  CentreOnScreen();
  raise();
  activateWindow();
}

void ProgressWindow::CentreOnScreen() {
  // By the whole frame on the primary screen's full area; no clamping.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize screenSize = screen->geometry().size();
  const QSize outer = frameGeometry().size();
  move((screenSize.width() - outer.width()) / 2, (screenSize.height() - outer.height()) / 2);
}

void ProgressWindow::StepProgress(const std::string& message) {
  if (!message.empty()) SetMessage(message);
  // The bar ignores values past its range: hold it full instead.
  PG_BAR->setValue(std::min(PG_BAR->value() + 1, PG_BAR->maximum()));
}

void ProgressWindow::SetProgress(int position, const std::string& message) {
  if (!message.empty()) SetMessage(message);
  PG_BAR->setValue(std::clamp(position, PG_BAR->minimum(), PG_BAR->maximum()));
}

void ProgressWindow::HideProgress() {
  hide();
}

Language ProgressWindow::LabelLanguage() const {
  return UiLanguage();
}

std::string ProgressWindow::Message() const {
  return MSG_LB->text().toStdString();
}

}  // namespace palvek
