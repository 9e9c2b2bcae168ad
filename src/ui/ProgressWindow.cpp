/*
 * Shows how far a long operation has got, as a line of text over a bar. ShowProgress comes first
 * and sets the bar's range, StepProgress and SetProgress then move within that range, and
 * HideProgress ends the run. The label and the bar themselves hold the message and the position,
 * so no copy is kept beside them.
 */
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
  // Lets the application end when its last other window closes, even with this one still open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(268, 71);

  messageLabel = new QLabel(Tr(QT_TRANSLATE_NOOP("Palvek", "処理中")), this);
  messageLabel->setObjectName(QStringLiteral("MSG_LB"));
  messageLabel->move(16, 16);
  messageLabel->adjustSize();

  progressBar = new QProgressBar(this);
  progressBar->setObjectName(QStringLiteral("PG_BAR"));
  progressBar->setGeometry(16, 40, 233, 16);
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  progressBar->setTextVisible(false);
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
  // An ignored event leaves the window shown; HideProgress still works, as hide() sends no close
  // event.
  event->ignore();
}

void ProgressWindow::SetMessage(const std::string& message) {
  messageLabel->setText(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
  messageLabel->adjustSize();  // the label takes the width of its text
}

void ProgressWindow::ShowProgress(int maximum, const std::string& message) {
  CentreOnScreen();
  progressBar->setValue(0);
  // The value is already 0, which fits every new range, so Qt does not reset the bar here. A
  // maximum of 0 or less gives the range 0 to 0, which Qt draws as a busy indicator.
  progressBar->setRange(0, std::max(0, maximum));
  progressBar->setValue(0);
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
  // A 284 × 110 frame on a 1920 × 1080 screen goes to (818, 485).
  move((screenSize.width() - outer.width()) / 2, (screenSize.height() - outer.height()) / 2);
}

void ProgressWindow::StepProgress(const std::string& message) {
  if (!message.empty()) SetMessage(message);
  // The bar ignores values past its range: hold it full instead.
  progressBar->setValue(std::min(progressBar->value() + 1, progressBar->maximum()));
}

void ProgressWindow::SetProgress(int position, const std::string& message) {
  // An empty message keeps the text already shown.
  if (!message.empty()) SetMessage(message);
  progressBar->setValue(std::clamp(position, progressBar->minimum(), progressBar->maximum()));
}

void ProgressWindow::HideProgress() {
  hide();
}

Language ProgressWindow::LabelLanguage() const {
  return UiLanguage();
}

std::string ProgressWindow::Message() const {
  return messageLabel->text().toStdString();
}

}  // namespace palvek
