// The serial component words its own errors in a language of its own setting; the front ends
// give it theirs through this one conversion.
#pragma once

#include "serial/CommX.h"
#include "text/Language.h"

namespace palvek {

TCommLanguage CommLanguageFor(Language language);

}  // namespace palvek
