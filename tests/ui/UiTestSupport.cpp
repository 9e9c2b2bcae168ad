#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <utility>

#include "servo/FailureTexts.h"
#include "text/OutcomeTexts.h"
#include "text/PortTexts.h"
#include "text/StepLabels.h"
#include "ui/UiLanguage.h"

extern "C" const char* __lsan_default_suppressions() {
  // Allocations that the font and display libraries keep for the life of the process.
  return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libglib\n";
}

namespace palvek::test {

QApplication& App() {
  static int argc = 1;
  static char name[] = "palvek_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // The offscreen platform, with the options a run may give it (a screen of its size).
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows keep what they learn of a port in the user's state folder: not the
    // developer's, and not from one test to the next.
    qputenv("PALVEK_STATE_DIR", "");
    auto* made = new QApplication(argc, argv);
    const Language wanted =
        LanguageNamed(qgetenv("PALVEK_LANG").toStdString()).value_or(Language::Japanese);
    UseLanguage(wanted);
    // A run that silently stayed Japanese would pass its English expectations unchecked.
    if (UiLanguage() != wanted) qFatal("the windows' translation did not load");
    return made;
  }();
  return *app;
}

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A text with its %1, %2 ... and its translation, as the pieces between them, paired up.
void AddPieces(Pairs& pairs, const QString& japanese, const QString& english) {
  static const QRegularExpression kArgument(QStringLiteral("%[0-9]"));
  const QStringList ja = japanese.split(kArgument);
  const QStringList en = english.split(kArgument);
  if (ja.size() != en.size()) return;
  for (qsizetype i = 0; i < ja.size(); ++i) {
    if (!ja[i].isEmpty() && ja[i] != en[i])
      pairs.emplace_back(ja[i].toStdString(), en[i].toStdString());
  }
}

// Every Japanese text the windows can show, and its English: the translation's and the core's.
Pairs EnglishPieces() {
  Pairs pairs;
  QFile ts(QStringLiteral(PALVEK_UI_TS));
  if (ts.open(QIODevice::ReadOnly)) {
    QXmlStreamReader xml(&ts);
    QString source;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      if (xml.name() == QStringLiteral("source")) source = xml.readElementText();
      if (xml.name() == QStringLiteral("translation"))
        AddPieces(pairs, source, xml.readElementText());
    }
  }
  const auto add = [&pairs](const std::string& ja, const std::string& en) {
    AddPieces(pairs, QString::fromStdString(ja), QString::fromStdString(en));
  };
  for (int kind = 0; kind <= static_cast<int>(StepKind::SendRomWrite); ++kind) {
    const StepLabel label{static_cast<StepKind>(kind), ""};
    add(label.Text(Language::Japanese), label.Text(Language::English));
  }
  for (int text = 0; text <= static_cast<int>(OutcomeText::FillNotStored); ++text) {
    add(Text(static_cast<OutcomeText>(text), Language::Japanese),
        Text(static_cast<OutcomeText>(text), Language::English));
  }
  for (int failure = 0; failure <= static_cast<int>(Failure::LineLost); ++failure) {
    add(FailureSentence(static_cast<Failure>(failure), Language::Japanese, ReadNamed::Button),
        FailureSentence(static_cast<Failure>(failure), Language::English, ReadNamed::Button));
  }
  add(AlreadySetText("%1", Language::Japanese), AlreadySetText("%1", Language::English));
  // The box of a port that will not open, and the tool tips of ports this user may not open.
  for (const PortText text :
       {PortText::WindowUnusable, PortText::WindowDenied, PortText::WindowHolders,
        PortText::WindowStaleLock, PortText::WindowAccessLogInAgain,
        PortText::WindowAccessUsualGroups, PortText::AccessJoinGroup, PortText::AccessRestricted}) {
    add(Text(text, Language::Japanese, {"%1", "%2", "%3", "%4"}),
        Text(text, Language::English, {"%1", "%2", "%3", "%4"}));
  }
  // Longest first, so that a text is replaced whole before any shorter text inside it.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return pairs;
}

}  // namespace

std::string L(const std::string& japanese) {
  App();
  if (UiLanguage() == Language::Japanese) return japanese;
  static const Pairs pairs = EnglishPieces();
  std::string text = japanese;
  for (const auto& [ja, en] : pairs) {
    for (std::size_t at = text.find(ja); at != std::string::npos;
         at = text.find(ja, at + en.size()))
      text.replace(at, ja.size(), en);
  }
  return text;
}

std::string L(const char* japanese) {
  return L(std::string(japanese));
}

QString L(const QString& japanese) {
  return QString::fromStdString(L(japanese.toStdString()));
}

bool HasJapanese(const QString& text) {
  for (const char32_t ch : text.toUcs4()) {
    // Kana and CJK punctuation, the ideographs, the full-width forms.
    if ((ch >= 0x3000 && ch <= 0x30FF) || (ch >= 0x4E00 && ch <= 0x9FFF) ||
        (ch >= 0xFF00 && ch <= 0xFFEF))
      return true;
  }
  return false;
}

void ExpectInLanguage(const std::string& text) {
  if (UiLanguage() == Language::English) {
    EXPECT_FALSE(HasJapanese(QString::fromStdString(text))) << "untranslated: " << text;
  }
}

void Pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (timer.elapsed() < ms);
}

DeviceOpener RedirectPath(const std::string& from, const std::string& to) {
  return [from, to](const std::string& path) {
    return DefaultDeviceOpener()(path == from ? to : path);
  };
}

PortSource FixedPorts(std::vector<SerialPort> ports) {
  return [ports] { return std::optional<std::vector<SerialPort>>(ports); };
}

Windows::Windows(ProgramSetup setup) {
  App();
  if (!setup.pause) setup.pause = [this](int ms) { pauses.push_back(ms); };
  program_ = std::make_unique<ProgramWindows>(messages, std::move(setup));
  main = &program_->Main();
  monitor = &program_->Monitor();
  indicator = &program_->Indicator();
  main->show();
  Pump();
}

Windows::Windows(PortSource ports, DeviceOpener opener, std::vector<SerialPort> pinned,
                 StartPort start)
    : Windows(
          ProgramSetup{std::move(ports), std::move(opener), std::move(pinned), std::move(start)}) {}

Windows::~Windows() {
  program_.reset();
}

std::vector<std::string> Windows::MonitorLines() const {
  std::vector<std::string> lines;
  for (const QString& line : monitor->traffic->toPlainText().split(QLatin1Char('\n'))) {
    lines.push_back(line.toStdString());
  }
  if (lines.size() == 1 && lines[0].empty()) lines.clear();
  for (const std::string& line : lines) ExpectInLanguage(line);
  return lines;
}

int Windows::SentFrames() const {
  int count = 0;
  for (const std::string& line : MonitorLines()) count += !line.empty() && line[0] == '>';
  return count;
}

void ChoosePort(MainWindow& main, const QString& item) {
  main.portList->showPopup();
  Pump();
  const int row = main.portList->findText(item);
  QAbstractItemView* view = main.portList->view();
  view->setCurrentIndex(view->model()->index(row, 0));
  QTest::keyClick(view, Qt::Key_Return);
  Pump();
}

void DismissPortList(MainWindow& main) {
  main.portList->showPopup();
  Pump();
  QTest::keyClick(main.portList->view(), Qt::Key_Escape);
  Pump();
}

QStringList PortItems(const MainWindow& main) {
  QStringList items;
  for (int i = 0; i < main.portList->count(); ++i) items << main.portList->itemText(i);
  return items;
}

}  // namespace palvek::test
