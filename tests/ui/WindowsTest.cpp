// The three windows without a serial line: layout, the indicator's bar and close box, the
// monitor's lines, the speed-button pictures, the position controls with the port closed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "tests/ui/UiTestSupport.h"
#include "text/StepLabels.h"
#include "ui/BesideWindow.h"
#include "ui/SpeedButtonIcons.h"
#include "ui/UiLanguage.h"

namespace palvek::test {
namespace {

// The returned value is built straight in the caller's variable. Windows has a declared destructor
// and a unique_ptr member, so it can be neither moved nor copied, and only a temporary can be
// returned here.
Windows NoPorts() {
  return Windows(FixedPorts({}));
}

TEST(MainWindow, ControlsSitWhereTheLayoutPutsThem) {
  Windows w(FixedPorts({}));
  struct Expected {
    const char* name;
    QRect geometry;
  };
  const Expected table[] = {
      {"Label39", {27, 20, 34, 12}},        {"Label67", {27, 48, 46, 12}},
      {"Label68", {27, 76, 48, 12}},        {"WRITE_BTN", {24, 115, 33, 20}},
      {"READ_BTN", {57, 115, 33, 20}},      {"EXIT_BTN", {90, 115, 33, 20}},
      {"MON_BTN", {123, 115, 33, 20}},      {"Label3", {19, 198, 42, 13}},
      {"Label1", {35, 214, 200, 12}},       {"Label2", {35, 226, 215, 12}},
      {"COM_NUM", {85, 16, 129, 20}},       {"ID_CMB", {85, 44, 129, 20}},
      {"RAT_CMB", {85, 72, 129, 20}},       {"spePos", {200, 150, 65, 21}},
      {"sbarPosition", {24, 152, 169, 17}}, {"StatusBar1", {0, 250, 272, 19}},
  };
  for (const Expected& e : table) {
    // The names in the table are Qt object names, looked up at any depth below the main window,
    // while each rectangle is left, top, width and height within the widget's own parent. The
    // assertion after it ends the test on a missing widget, since everything further down
    // dereferences the pointer.
    auto* widget = w.main->findChild<QWidget*>(QString::fromLatin1(e.name));
    ASSERT_NE(widget, nullptr) << e.name;
    if (qobject_cast<QLabel*>(widget)) {
      // A label may grow to the width of its text, never shrink.
      EXPECT_EQ(widget->pos(), e.geometry.topLeft()) << e.name;
      EXPECT_EQ(widget->height(), e.geometry.height()) << e.name;
      EXPECT_GE(widget->width(), e.geometry.width()) << e.name;
      EXPECT_GE(widget->width(), widget->sizeHint().width()) << e.name;
    } else {
      EXPECT_EQ(widget->geometry(), e.geometry) << e.name;
    }
  }
  EXPECT_EQ(w.main->windowTitle(), L(QStringLiteral("TarnelでサーボID書き換え Ver.1.1.0")));
  EXPECT_EQ(w.main->size(), QSize(272, 269));

  // Tool tips only on the speed buttons.
  EXPECT_EQ(w.main->writeButton->toolTip(), L(QStringLiteral("書込")));
  EXPECT_EQ(w.main->readButton->toolTip(), L(QStringLiteral("読取")));
  EXPECT_EQ(w.main->exitButton->toolTip(), L(QStringLiteral("終了")));
  EXPECT_EQ(w.main->monitorButton->toolTip(), L(QStringLiteral("モニタ")));
  EXPECT_TRUE(w.main->positionBar->toolTip().isEmpty());

  // Tab order: the port list, the two lists, spin edit, scroll bar, round again.
  w.main->activateWindow();
  w.main->portList->setFocus();
  // The port list stands at both ends, so the fifth Tab proves that the focus comes round again
  // from the scroll bar.
  QWidget* chain[] = {w.main->portList,     w.main->servoIdList, w.main->busSpeedList,
                      w.main->positionSpin, w.main->positionBar, w.main->portList};
  // Starts at 1 because the focus was put on chain[0] by hand; the first Tab must therefore land
  // on chain[1], the servo ID list.
  for (int i = 1; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    // A control made of several widgets may pass the focus to an inner one, as the spin edit can
    // to its editor, so a descendant of the expected control counts too.
    EXPECT_TRUE(focused == chain[i] || chain[i]->isAncestorOf(focused)) << i;
  }
}

TEST(MainWindow, ListsHoldIdsAndSpeedsAndTheSizeNeverChanges) {
  Windows w = NoPorts();
  // IDs run from 0 to 31, hence 32 items with "31" at index 31.
  ASSERT_EQ(w.main->servoIdList->count(), 32);
  EXPECT_EQ(w.main->servoIdList->itemText(31), QStringLiteral("31"));
  EXPECT_EQ(w.main->servoIdList->currentIndex(), 0);
  EXPECT_EQ(w.main->servoIdList->maxVisibleItems(), 30);
  ASSERT_EQ(w.main->busSpeedList->count(), 3);
  EXPECT_EQ(w.main->busSpeedList->itemText(2), QStringLiteral("1.25M"));
  EXPECT_EQ(w.main->busSpeedList->currentIndex(), 0);

  // The window may take the request for a moment, so the size is read only after Pump() has let
  // the pending events run. The move below shows that the position, unlike the size, stays free.
  w.main->resize(600, 500);
  Pump();
  EXPECT_EQ(w.main->size(), QSize(272, 269));
  w.main->move(40, 30);
  Pump();
  EXPECT_EQ(w.main->pos(), QPoint(40, 30));
}

// Whatever the run's language, the windows in English: every text they show translated, and
// every label with room for its English beside the lists and inside the window.
TEST(MainWindow, EveryTextHasItsEnglishAndRoomForIt) {
  App();
  // Read after App(), which picks the run's language on first use; read before it, this could be a
  // language the run doesn't use.
  const Language before = UiLanguage();
  UseLanguage(Language::English);
  // Puts the language back on every way out of the test, an exception included, because the
  // setting outlives the test and later ones compare against the run's language. Being declared
  // before w, it is destroyed after the windows, so they speak English to their end.
  struct Restore {
    Language language;
    ~Restore() { UseLanguage(language); }
  } restore{before};

  // One port, so that the list has a device item. With portDenied answering "restricted" for it,
  // the rebuilt list has to show the refusal in its text.
  Windows w(FixedPorts({{"/dev/ttyS0", ""}}));
  w.main->portDenied = [](const std::string&) {
    return AccessAdvice{AccessAdvice::Kind::Restricted, "root", "root", "0600", "dialout"};
  };
  // Rebuilt by hand because the callback was set only after the windows, and their list, had been
  // made.
  w.main->RebuildPortList();
  QStringList texts{w.main->windowTitle(), w.monitor->windowTitle(), w.indicator->windowTitle(),
                    w.indicator->messageLabel->text(),
                    w.main->positionBar->accessibleDescription()};
  for (const QLabel* label : w.main->findChildren<QLabel*>()) {
    texts << label->text();
    // QRect::right() is left + width − 1, so in a window 272 wide the last column a label may
    // touch is 271.
    EXPECT_LE(label->geometry().right(), w.main->width() - 1) << label->text().toStdString();
    // The three captions of the lists end before the lists begin.
    if (label->x() < w.main->portList->x() &&
        label->y() < w.main->busSpeedList->geometry().bottom()) {
      // Measures the room the text wants, not the width the label was given, which could hide a
      // cut-off caption. With the port list at x = 85, a caption starting at 27 may want at most
      // 57 pixels: 27 + 57 = 84.
      EXPECT_LT(label->x() + label->sizeHint().width(), w.main->portList->x())
          << label->text().toStdString();
    }
  }
  for (const QAbstractButton* button : w.main->findChildren<QAbstractButton*>())
    texts << button->toolTip();
  for (int i = 0; i < w.main->portList->count(); ++i) {
    // The tool tip of an item is text the user sees as well, so it is gathered next to the item's
    // own text.
    texts << w.main->portList->itemText(i)
          << w.main->portList->itemData(i, Qt::ToolTipRole).toString();
  }
  for (const QString& text : texts) EXPECT_FALSE(HasJapanese(text)) << text.toStdString();
  // The indicator's label takes the width of each step's label, the longest speed name included.
  for (int kind = 0; kind <= static_cast<int>(StepKind::SendRomWrite); ++kind) {
    const StepKind step = static_cast<StepKind>(kind);
    // These two kinds are given a speed name to put in their label; the others get an empty one.
    const bool named = step == StepKind::BusSpeed || step == StepKind::SendRomWrite;
    const StepLabel label{step, named ? "115.2k" : ""};
    w.indicator->SetProgress(0, label.Text(Language::English));
    EXPECT_LE(w.indicator->messageLabel->geometry().right(), w.indicator->width() - 1)
        << label.Text(Language::English);
  }
  // The port is the second item of the list, so index 1.
  EXPECT_EQ(w.main->portList->itemText(1), QStringLiteral("/dev/ttyS0 (not permitted)"));
  // Compares the whole record, so a second message box would fail the test just as a wrong text
  // would.
  EXPECT_EQ(w.messages.texts, std::vector<std::string>{"The serial port is closed|COM"});
}

TEST(MainWindow, JapaneseTextsGetAGothicFace) {
  Windows w = NoPorts();
  // QFontInfo tells which font was really found on this machine, whereas QFont would only repeat
  // the family asked for.
  const QString face = QFontInfo(w.main->servoIdLabel->font()).family();
  EXPECT_TRUE(face.contains(QStringLiteral("Gothic"), Qt::CaseInsensitive) ||
              face.contains(QStringLiteral("ゴシック")))
      << face.toStdString();
  EXPECT_EQ(QFontInfo(w.main->servoIdLabel->font()).pixelSize(), 12);
  // Every character of a frame line is as wide as every other, so the columns line up.
  const QFontMetrics monitor(w.monitor->traffic->font());
  // Each character is measured against '0'; equal advances mean that one hex byte takes the same
  // room as another.
  for (QChar c : QStringLiteral("<>F 9A"))
    EXPECT_EQ(monitor.horizontalAdvance(c), monitor.horizontalAdvance(QLatin1Char('0')))
        << int(c.unicode());
  EXPECT_TRUE(w.main->cautionLabel->font().bold());
}

TEST(SpeedButtonPictures, MagentaIsTransparentAndSomethingIsDrawn) {
  App();
  for (SpeedIcon icon : {SpeedIcon::Write, SpeedIcon::Read, SpeedIcon::Exit, SpeedIcon::Monitor}) {
    const QImage glyph = SpeedIconGlyph(icon);
    ASSERT_EQ(glyph.size(), QSize(24, 16));
    // The glyph is the picture with its magenta background and the pixmap the one that buttons
    // show, so the two are compared pixel by pixel: alpha must be 0 exactly where the glyph is
    // pure magenta.
    const QImage image = SpeedIconPixmap(icon).toImage();
    int transparent = 0;
    int drawn = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 24; ++x) {
        const bool magenta = glyph.pixelColor(x, y) == QColor(255, 0, 255);
        EXPECT_EQ(qAlpha(image.pixel(x, y)) == 0, magenta) << x << "," << y;
        (magenta ? transparent : drawn)++;
      }
    }
    // The two counts share 24 × 16 = 384 pixels. Without these bounds a picture all magenta, or
    // one without any, would agree with itself in the loop and pass.
    EXPECT_GT(transparent, 0);
    EXPECT_GT(drawn, 40);
  }
}

TEST(Indicator, BarStaysWithinItsRangeAndKeepsTheLabelOnEmptyMessages) {
  Windows w = NoPorts();
  ProgressWindow& ind = *w.indicator;
  ind.ShowProgress(2, "処理");
  EXPECT_TRUE(ind.isVisible());
  EXPECT_EQ(ind.progressBar->maximum(), 2);
  EXPECT_EQ(ind.Message(), "処理");

  // Three steps on a bar of two: the value goes 1, 2 and then stays at 2. The empty second message
  // still moves the bar but leaves the first text standing until the third replaces it.
  ind.StepProgress("一");
  ind.StepProgress("");
  ind.StepProgress("三");
  EXPECT_EQ(ind.progressBar->value(), 2);
  EXPECT_EQ(ind.Message(), "三");

  // An absolute position is held to the range as well: 99 becomes 2. The next call sets 1, so the
  // bar may also go backwards, and neither empty message touches the label.
  ind.SetProgress(99, "");
  EXPECT_EQ(ind.progressBar->value(), 2);
  ind.SetProgress(1, "");
  EXPECT_EQ(ind.progressBar->value(), 1);
  EXPECT_EQ(ind.Message(), "三");

  // A new showing starts from nothing again.
  ind.ShowProgress(22, "処理");
  EXPECT_EQ(ind.progressBar->value(), 0);
  EXPECT_EQ(ind.progressBar->maximum(), 22);
}

TEST(Indicator, IgnoresACloseRequestAndIsCentredOnThePrimaryScreen) {
  Windows w = NoPorts();
  ProgressWindow& ind = *w.indicator;
  ind.ShowProgress(12, "処理");
  Pump();
  // QWidget::close() returns false when the close event is refused, so the user can't dismiss the
  // indicator while an operation runs; only HideProgress() below takes it away.
  EXPECT_FALSE(ind.close());
  EXPECT_TRUE(ind.isVisible());

  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  const QRect frame = ind.frameGeometry();
  // Centres the frame, borders included, with whole-number division: a frame 301 wide on a screen
  // of 1024 would start at 723 / 2 = 361.
  EXPECT_EQ(frame.left(), (screen.width() - frame.width()) / 2);
  EXPECT_EQ(frame.top(), (screen.height() - frame.height()) / 2);

  ind.HideProgress();
  EXPECT_FALSE(ind.isVisible());
}

TEST(Monitor, ButtonTogglesItAndItsLinesSurviveClosing) {
  Windows w = NoPorts();
  // Written before the monitor was ever shown: lines are kept whether or not anyone is looking.
  w.monitor->AppendLine("first");
  w.monitor->AppendLine("> 05 20 00 04 01 2A");
  EXPECT_FALSE(w.monitor->isVisible());

  QTest::mouseClick(w.main->monitorButton, Qt::LeftButton);
  EXPECT_TRUE(w.monitor->isVisible());
  QTest::mouseClick(w.main->monitorButton, Qt::LeftButton);
  EXPECT_FALSE(w.monitor->isVisible());

  // Shows the monitor again so that it can be closed by its close box instead of the button. The
  // click after that must open it, so the button has to go by whether the window is visible and
  // not by a count of its own clicks.
  QTest::mouseClick(w.main->monitorButton, Qt::LeftButton);
  EXPECT_TRUE(w.monitor->close());
  EXPECT_FALSE(w.monitor->isVisible());
  QTest::mouseClick(w.main->monitorButton, Qt::LeftButton);
  EXPECT_TRUE(w.monitor->isVisible());
  EXPECT_EQ(w.MonitorLines(), (std::vector<std::string>{"first", "> 05 20 00 04 01 2A"}));
}

// The real boxes, answered from inside their own event loop.
TEST(MessageBoxes, TheQuestionCancelsOnEscapeAndEnterAndEveryBoxHasRoomForItsCaption) {
  App();
  QtMessageService service;
  struct Case {
    const char* what;
    std::function<void(QWidget& box)> answer;
    bool expected;
  };
  const Case cases[] = {
      {"Escape", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
      {"Enter: Cancel is the default", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Return); },
       false},
      {"OK clicked",
       [](QWidget& box) {
         // Looks for "OK" within the text, since a button's text may carry a shortcut mark as
         // well.
         for (QAbstractButton* b : box.findChildren<QAbstractButton*>())
           if (b->text().contains(QStringLiteral("OK"))) b->click();
       },
       true},
  };
  for (const Case& c : cases) {
    // Filled in by the timer's lambda through references. They outlive it because the question
    // doesn't return before its box has been answered.
    int width = 0;
    QString cancel;
    // Has to be queued before the question is asked: AskOkCancel blocks in its own event loop, and
    // that loop is what fires the timer once the box is up. Queued afterwards, it would come too
    // late to answer anything.
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      width = box->width();
      if (auto* question = qobject_cast<QMessageBox*>(box))
        cancel = question->button(QMessageBox::Cancel)->text();
      c.answer(*box);
    });
    EXPECT_EQ(service.AskOkCancel("ID 5 (625k) → ID 0 (115.2k)", "書込"), c.expected) << c.what;
    // Without a floor on the width, a short text would make a box too narrow to show its caption.
    EXPECT_GE(width, 240) << c.what;
    EXPECT_EQ(cancel, L(QStringLiteral("キャンセル"))) << "in the windows' language";
  }
  int width = 0;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    width = box->width();
    QTest::keyClick(box, Qt::Key_Return);
  });
  service.ShowMessage("読取成功", "読取");
  EXPECT_GE(width, 240) << "a one-word result";
}

// The frames as an X server without a window manager has them: the main window's 272 × 269
// centred, the monitor's 553 × 429. The test runs once more on screens of 1366 × 768, 1280 × 900
// and 1920 × 1080 (CMakeLists.txt).
TEST(Monitor, NeverCoversTheMainWindow) {
  const QSize monitor(553, 429);
  // The monitor is never narrowed below this. Beside a main window of 272 and a gap of 8, a screen
  // of 800 leaves 520, which will do, while one of 500 leaves 220, less than 280, so there is no
  // placement at all.
  const QSize minimum(280, 200);
  // expected holds the main window's new corner and the monitor's whole frame, or nothing where
  // the two can't stand side by side.
  struct Case {
    const char* what;
    QRect screen;
    QRect main;
    QSize frame;
    std::optional<SideBySide> expected;
  };
  // The sums use a gap of 8. At 824 the main window ends at 1096 and the monitor starts at 1104.
  // On 1366 a start at 547 would need 547 + 272 + 8 + 553 = 1380, 14 too many, so the main window
  // goes to 533. From 555 it would have to move 22 to the left, but only 6 to the right to leave
  // 553 + 8 = 561 free on its left, and the shorter way wins. Vertically, 1080 − 429 = 651 is the
  // lowest start.
  const Case cases[] = {
      {"1920 × 1080: room on the right", QRect(0, 0, 1920, 1080), QRect(824, 405, 272, 269),
       monitor, SideBySide{{824, 405}, {1104, 405, 553, 429}}},
      {"1366 × 768: the main window moves left", QRect(0, 0, 1366, 768), QRect(547, 249, 272, 269),
       monitor, SideBySide{{533, 249}, {813, 249, 553, 429}}},
      {"1280 × 900: the main window moves left", QRect(0, 0, 1280, 900), QRect(504, 315, 272, 269),
       monitor, SideBySide{{447, 315}, {727, 315, 553, 429}}},
      {"less far to move right: the monitor on its left", QRect(0, 0, 1366, 768),
       QRect(555, 100, 272, 269), monitor, SideBySide{{561, 100}, {0, 100, 553, 429}}},
      {"800 × 600: no room for both, the monitor narrower", QRect(0, 0, 800, 600),
       QRect(264, 165, 272, 269), monitor, SideBySide{{0, 165}, {280, 165, 520, 429}}},
      {"room only on the left", QRect(0, 0, 1920, 1080), QRect(1500, 100, 272, 269), monitor,
       SideBySide{{1500, 100}, {939, 100, 553, 429}}},
      {"low on the screen: moved up to fit", QRect(0, 0, 1920, 1080), QRect(100, 700, 272, 269),
       monitor, SideBySide{{100, 700}, {380, 651, 553, 429}}},
      {"below a top panel", QRect(0, 32, 1366, 736), QRect(547, 20, 272, 269), monitor,
       SideBySide{{533, 32}, {813, 32, 553, 429}}},
      {"taller than the screen: as tall as it", QRect(0, 0, 1366, 768), QRect(0, 0, 272, 269),
       QSize(553, 900), SideBySide{{0, 0}, {280, 0, 553, 768}}},
      {"too small for both", QRect(0, 0, 500, 400), QRect(114, 65, 272, 269), monitor,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<SideBySide> placed = PlaceSideBySide(c.main, c.frame, minimum, c.screen);
    ASSERT_EQ(placed.has_value(), c.expected.has_value());
    // Both sides hold nothing here, and there are no positions to compare.
    if (!placed) continue;
    EXPECT_EQ(placed->anchor, c.expected->anchor);
    EXPECT_EQ(placed->window, c.expected->window);
    const QRect main(placed->anchor, c.main.size());
    // Checked apart from the expected numbers, so a mistaken row in the table can't approve an
    // overlap or a window off the screen.
    EXPECT_FALSE(main.intersects(placed->window));
    EXPECT_TRUE(c.screen.contains(main) && c.screen.contains(placed->window));
  }

  // The program's own windows on the test platform's screen, the main window centred as at
  // start: both can be seen, also once the main window was moved under the closed monitor.
  Windows w = NoPorts();
  const QRect screen = w.main->screen()->availableGeometry();
  const auto bothSeen = [&](const char* what) {
    // Lets the show and move events run first, so the frames read below are the final ones.
    Pump();
    EXPECT_TRUE(w.monitor->isVisible()) << what;
    EXPECT_FALSE(w.monitor->frameGeometry().intersects(w.main->frameGeometry())) << what;
    EXPECT_TRUE(screen.contains(w.monitor->frameGeometry())) << what;
    EXPECT_TRUE(screen.contains(w.main->frameGeometry())) << what;
  };
  // Taken before the first showing, which may narrow the monitor.
  const QSize full = w.monitor->size();
  QTest::mouseClick(w.main->monitorButton, Qt::LeftButton);
  bothSeen("first showing");
  // Made narrower only where the screen has no room for the two side by side.
  const int both = w.main->frameGeometry().width() + w.monitor->frameGeometry().width() -
                   w.monitor->width() + full.width();
  // both adds the monitor's borders to its full width, so a monitor already narrowed doesn't make
  // the sum smaller. Without borders that is 272 + 553 = 825, and a screen wider than 833 must
  // leave the monitor its size.
  if (screen.width() > both + 8) {
    EXPECT_EQ(w.monitor->size(), full);
  }
  QTest::mouseClick(w.main->monitorButton, Qt::LeftButton);
  // Puts the hidden monitor's old place under the main window, so showing it there again unchanged
  // would cover the main window. The next click has to work out a new place.
  w.main->move(w.monitor->frameGeometry().topLeft());
  Pump();
  QTest::mouseClick(w.main->monitorButton, Qt::LeftButton);
  bothSeen("shown again over the moved main window");
}

TEST(Monitor, AppendingScrollsToTheEndEvenAfterTheUserScrolledBack) {
  Windows w = NoPorts();
  w.monitor->show();
  // Far more lines than the window shows, so there is something to scroll.
  for (int i = 0; i < 200; ++i) w.monitor->AppendLine("line " + std::to_string(i));
  Pump();
  QScrollBar* bar = w.monitor->traffic->verticalScrollBar();
  // With nothing to scroll, value and maximum would both be 0 and the comparison below would pass
  // without proving anything.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(0);
  w.monitor->AppendLine("newest");
  Pump();
  EXPECT_EQ(bar->value(), bar->maximum());

  w.monitor->Clear();
  EXPECT_TRUE(w.MonitorLines().empty());
}

TEST(PositionControls, FollowEachOtherWithThePortClosed) {
  Windows w = NoPorts();
  MainWindow& m = *w.main;
  // Moving the bar writes its value into the spin edit; the steps below go the other way, from the
  // spin edit to the bar.
  m.positionBar->setValue(9000);
  EXPECT_EQ(m.positionSpin->text(), QStringLiteral("9000"));

  // Typing anything is allowed; a text that is no whole number counts as the minimum.
  m.positionSpin->Editor()->setText(QStringLiteral("abc"));
  EXPECT_EQ(m.positionSpin->Value(), 3500);
  // Return is what commits the edit: the bar takes the value and "abc" is replaced by the 3500 it
  // counted as.
  QTest::keyClick(m.positionSpin, Qt::Key_Return);
  EXPECT_EQ(m.positionBar->value(), 3500);
  EXPECT_EQ(m.positionSpin->text(), QStringLiteral("3500"));

  // Up and down change the value only.
  QTest::keyClick(m.positionSpin, Qt::Key_Up);
  EXPECT_EQ(m.positionSpin->Value(), 3501);
  EXPECT_EQ(m.positionBar->value(), 3500);

  // A double click sets 7500 and passes it on to the bar at once, unlike the arrow keys just
  // above.
  QTest::mouseDClick(m.positionSpin->Editor(), Qt::LeftButton);
  EXPECT_EQ(m.positionSpin->Value(), 7500);
  EXPECT_EQ(m.positionBar->value(), 7500);
  // None of these changes may put a frame on the monitor while the port is closed.
  EXPECT_EQ(w.SentFrames(), 0);
}

TEST(MainWindow, ExitButtonClosesTheWindow) {
  Windows w = NoPorts();
  // A window that was never shown would satisfy the check after the click as well.
  ASSERT_TRUE(w.main->isVisible());
  QTest::mouseClick(w.main->exitButton, Qt::LeftButton);
  EXPECT_FALSE(w.main->isVisible());
}

}  // namespace
}  // namespace palvek::test
