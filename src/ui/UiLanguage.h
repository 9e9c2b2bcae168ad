// The desktop program's language. The windows' texts are written in Japanese and translated
// through Qt's translation, which the build embeds in the program; the texts that come from the
// core (step labels, outcomes, reasons, the serial port's errors) follow the same choice through
// the core's own tables. GUI thread only.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

#include "text/Language.h"

// Every text of the windows is marked with QT_TRANSLATE_NOOP("Palvek", "...") where it is
// written, so that lupdate finds it, and shown through Tr(), which translates it.
namespace palvek {

// Installs the translation for language on the application (none for Japanese, the texts as
// written), replacing any installed before. The application must exist.
void UseLanguage(Language language);
// The language last installed; Japanese before any.
Language UiLanguage();

// A text marked with QT_TRANSLATE_NOOP("Palvek", ...), in the language installed.
QString Tr(const char* source);
std::string TrText(const char* source);

}  // namespace palvek
