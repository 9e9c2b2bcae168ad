// Sentences put together in either language: a Japanese sentence ends in its own stop and takes
// no space after it, an English one ends in a full stop and takes a space.
#pragma once

#include <string>

#include "text/Language.h"

namespace palvek {

// Two sentences as one text.
std::string JoinSentences(const std::string& first, const std::string& second, Language language);

// text as a whole sentence: with the language's stop at its end, unless it has one already.
std::string EndSentence(const std::string& text, Language language);

// A text that stands on a line of its own: the English begins with a capital, where palvekctl's
// follows "palvekctl: ".
std::string SentenceCase(std::string text);

}  // namespace palvek
