// Parameters go into a text by number, so that each language puts them where its own word order
// wants them: "{0}" is the first value, "{1}" the second. The catalogue's texts are whole
// sentences with their gaps, never halves that a caller glues together.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/Language.h"

namespace palvek {

// pattern with every "{N}" (N a single digit) replaced by values[N]; a brace that is not such a
// gap, or names a value not given, stays as it is.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// The wording in language, with its gaps filled.
inline std::string Fill(const Wording& wording, Language language,
                        std::initializer_list<std::string_view> values) {
  return Fill(wording.In(language), values);
}

}  // namespace palvek
