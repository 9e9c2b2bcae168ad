#include "ui/MonitorWindow.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/BesideWindow.h"
#include "ui/Fonts.h"
#include "ui/ScreenCentre.h"
#include "ui/UiLanguage.h"

namespace palvek {

namespace {
// Client area of a 561 × 456 sizeable window.
constexpr int kClientWidth = 553;
constexpr int kClientHeight = 429;
// The smallest it opens at beside the main window: about forty columns of frame lines.
const QSize kMinimumFrame(280, 200);
}  // namespace

MonitorWindow::MonitorWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("MON"));
  setWindowTitle(Tr(QT_TRANSLATE_NOOP("Palvek", "MON")));
  setFont(UiFont());
  // Only the main window's closing ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(kClientWidth, kClientHeight);

  traffic = new QPlainTextEdit(this);
  traffic->setObjectName(QStringLiteral("CMD_MON"));
  traffic->setFont(MonitorFont());
  traffic->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  traffic->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  traffic->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  traffic->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  traffic->setFrameShape(QFrame::NoFrame);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(traffic);
}

void MonitorWindow::Clear() {
  traffic->clear();
}

void MonitorWindow::AppendLine(const std::string& line) {
  traffic->appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
  // The newest line is what the user is watching, even after scrolling back.
  traffic->moveCursor(QTextCursor::End);
  traffic->verticalScrollBar()->setValue(traffic->verticalScrollBar()->maximum());
}

void MonitorWindow::showEvent(QShowEvent* event) {
  // Beside the main window, both can be watched during a read, and Read and Write stay within
  // reach; centred, it would cover the main window on most laptop screens. Where the user put it
  // afterwards it stays, unless the main window has moved under it meanwhile.
  const bool first = !placed_;
  placed_ = true;
  if (first || (anchor_ && Covers(*this, *anchor_))) {
    const bool placed = anchor_ && palvek::PlaceBeside(*this, *anchor_, kMinimumFrame);
    if (!placed && first) CentreOnPrimaryScreen(*this);
  }
  QWidget::showEvent(event);
}

}  // namespace palvek
