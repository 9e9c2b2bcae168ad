#include "ui/UiLanguage.h"

#include <QTranslator>
#include <memory>

namespace palvek {

namespace {

// GUI thread only, like the application they are installed on.
Language current = Language::Japanese;
std::unique_ptr<QTranslator> installed;

}  // namespace

void UseLanguage(Language language) {
  if (installed) QCoreApplication::removeTranslator(installed.get());
  installed.reset();
  current = language;
  if (language == Language::Japanese) return;
  auto translator = std::make_unique<QTranslator>();
  // Built into the program, so only a broken build lacks it: say so, and keep every text, the
  // core's too, in the one language the windows can show.
  if (!translator->load(QStringLiteral(":/i18n/palvek_en.qm"))) {
    qWarning("palvek: the English translation is missing from the program; staying Japanese");
    current = Language::Japanese;
    return;
  }
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
}

Language UiLanguage() {
  return current;
}

QString Tr(const char* source) {
  return QCoreApplication::translate("Palvek", source);
}

std::string TrText(const char* source) {
  return Tr(source).toStdString();
}

}  // namespace palvek
