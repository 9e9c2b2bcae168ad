#include "ui/MessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

#include "ui/UiLanguage.h"

namespace palvek {

namespace {

// A box only as wide as a short text ("読取成功") leaves no room in its title bar for the
// caption, which the window manager then hides. Room for the caption, the title bar's buttons
// and a margin keeps it readable; the grid's last row takes the width.
void MakeRoomForCaption(QMessageBox& box, const QString& caption) {
  const QFontMetrics metrics(box.font());
  const int titleButtons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const int width = std::max(240, metrics.horizontalAdvance(caption) + titleButtons + 48);
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void QtMessageService::ShowMessage(const std::string& text, const std::string& caption) {
  const QString title = QString::fromStdString(caption);
  QMessageBox box(QMessageBox::NoIcon, title, QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  MakeRoomForCaption(box, title);
  box.exec();
}

bool QtMessageService::AskOkCancel(const std::string& text, const std::string& caption) {
  const QString title = QString::fromStdString(caption);
  QMessageBox box(QMessageBox::Question, title, QString::fromStdString(text),
                  QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  // A stray Enter must not rewrite a servo: OK takes a deliberate click or Tab.
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  // Qt names its buttons in English unless its own translations are installed: the question
  // speaks the windows' language to the end.
  box.button(QMessageBox::Cancel)->setText(Tr(QT_TRANSLATE_NOOP("Palvek", "キャンセル")));
  MakeRoomForCaption(box, title);
  return box.exec() == QMessageBox::Ok;
}

}  // namespace palvek
