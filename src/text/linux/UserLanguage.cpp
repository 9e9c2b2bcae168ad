/*
 * Chooses the language from the process's environment; an unset variable reaches
 * LanguageFromLocale as null.
 */
#include <cstdlib>

#include "text/Language.h"

namespace palvek {

Language UserLanguage() {
  return LanguageFromLocale([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace palvek
