// What the GUI tests share: one offscreen QApplication, a message service that records instead
// of waiting for a click, and the three windows built by the program's own wiring.
#pragma once

#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/MainWindow.h"
#include "ui/MessageService.h"
#include "ui/MonitorWindow.h"
#include "ui/ProgramWindows.h"
#include "ui/ProgressWindow.h"

namespace palvek::test {

// The application object, created on first use on the offscreen platform, speaking the
// language PALVEK_LANG names (Japanese when it names none): the suites run once in each.
QApplication& App();

// A text as the windows show it in the language under test. Expectations are written in
// Japanese, the windows' own texts; in English every piece of them that the translation or the
// core's tables know is put in English, so one expectation serves both runs.
std::string L(const std::string& japanese);
std::string L(const char* japanese);
QString L(const QString& japanese);

// Whether text holds a Japanese character: in English, a text the translation missed.
bool HasJapanese(const QString& text);
// Fails the test when the windows speak English and text holds a Japanese character.
void ExpectInLanguage(const std::string& text);

// Runs pending events for about ms milliseconds (queued close-ups, deferred repaints).
void Pump(int ms = 0);

class RecordingMessages : public MessageService {
 public:
  void ShowMessage(const std::string& text, const std::string& caption) override {
    ExpectInLanguage(text + "|" + caption);
    texts.push_back(text + "|" + caption);
    if (onShow) onShow(text);
  }
  bool AskOkCancel(const std::string& text, const std::string& caption) override {
    ExpectInLanguage(text + "|" + caption);
    questions.push_back(text + "|" + caption);
    if (onAsk) onAsk();
    return answer;
  }
  std::string Last() const { return texts.empty() ? std::string() : texts.back(); }

  std::vector<std::string> texts;                       // "text|caption", in order
  std::function<void(const std::string& text)> onShow;  // runs while the box would be open
  std::vector<std::string> questions;                   // "text|caption", in order
  bool answer = true;                                   // every question's answer: OK
  std::function<void()> onAsk;                          // runs while the question is open
};

// A DeviceOpener that opens `to` whenever `from` is asked for, and any other path as is.
DeviceOpener RedirectPath(const std::string& from, const std::string& to);

// The three windows built by the program's own ProgramWindows, the main window shown and first
// to go on destruction. The fixed pauses of opening, closing and the operations are kept in
// pauses instead of slept through, unless the setup brings its own way to pause.
struct Windows {
  explicit Windows(ProgramSetup setup);
  explicit Windows(PortSource ports, DeviceOpener opener = {}, std::vector<SerialPort> pinned = {},
                   StartPort start = {});
  ~Windows();

  RecordingMessages messages;
  std::vector<int> pauses;  // every pause asked for (ms), in order

 private:
  std::unique_ptr<ProgramWindows> program_;

 public:
  MainWindow* main = nullptr;
  MonitorWindow* monitor = nullptr;
  ProgressWindow* indicator = nullptr;

  // The monitor's lines, and those that are frames sent (">").
  std::vector<std::string> MonitorLines() const;
  int SentFrames() const;
};

PortSource FixedPorts(std::vector<SerialPort> ports);

// Drops the port list down and picks the item with this text, as a user does with the mouse.
void ChoosePort(MainWindow& main, const QString& item);
// Drops the port list down and dismisses it with Escape.
void DismissPortList(MainWindow& main);
QStringList PortItems(const MainWindow& main);

}  // namespace palvek::test
