#include "ui/FontCheck.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <optional>
#include <string>
#include <vector>

#include "text/OutcomeTexts.h"
#include "text/StepLabels.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"
#include "ui/MessageService.h"

namespace palvek {

namespace {

// The start-up check shows no box.
class SilentMessages final : public MessageService {
 public:
  void ShowMessage(const std::string&, const std::string&) override {}
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
};

// Prints the face of font and what of text it cannot draw; true when it draws all of it.
bool CheckFace(std::FILE* out, const char* what, const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  QString missing;
  for (const char32_t ch : text.toUcs4()) {
    if (ch > 0x7F && !metrics.inFontUcs4(ch) && !missing.contains(QString::fromUcs4(&ch, 1)))
      missing += QString::fromUcs4(&ch, 1);
  }
  const std::string family = QFontInfo(font).family().toStdString();
  if (missing.isEmpty()) {
    std::fprintf(out, "%s: %s\n", what, family.c_str());
    return true;
  }
  std::fprintf(out, "%s: %s lacks %s\n", what, family.c_str(), missing.toStdString().c_str());
  return false;
}

}  // namespace

int CheckFonts(std::FILE* out) {
  // The main window as the program makes it, over no ports, so its texts are exactly its own.
  SilentMessages messages;
  const MainWindow main(messages, [] { return std::optional<std::vector<SerialPort>>({}); });
  QString texts = main.windowTitle();
  for (const QLabel* label : main.findChildren<QLabel*>()) texts += label->text();
  for (const QAbstractButton* button : main.findChildren<QAbstractButton*>())
    texts += button->toolTip();
  const bool mainOk = CheckFace(out, "main window", main.font(), texts);

  QString lines;
  for (int text = 0; text <= static_cast<int>(OutcomeText::FillNotStored); ++text)
    lines += QString::fromStdString(Text(static_cast<OutcomeText>(text), Language::Japanese));
  for (int kind = 0; kind <= static_cast<int>(StepKind::SendRomWrite); ++kind) {
    const StepLabel label{static_cast<StepKind>(kind), ""};
    lines += QString::fromStdString(label.Text(Language::Japanese));
  }
  const bool monitorOk = CheckFace(out, "monitor", MonitorFont(), lines);
  return mainOk && monitorOk ? 0 : 1;
}

}  // namespace palvek
