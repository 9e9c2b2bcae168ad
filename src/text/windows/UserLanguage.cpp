#include <windows.h>

#include "text/Language.h"

namespace palvek {

// The language the user reads Windows in, not the formats region: a Japanese region with an
// English Windows is an English reader.
Language UserLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::Japanese
                                                                    : Language::English;
}

}  // namespace palvek
