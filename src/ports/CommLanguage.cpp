/*
 * Maps the program's language to the serial component's, with English for any other value.
 */
#include "ports/CommLanguage.h"

namespace palvek {

TCommLanguage CommLanguageFor(Language language) {
  switch (language) {
    case Language::Japanese:
      return clJapanese;
    case Language::English:
      return clEnglish;
  }
  return clEnglish;
}

}  // namespace palvek
