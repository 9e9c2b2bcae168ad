/*
 * Copies a pattern from left to right in one pass, putting a value wherever a numbered gap stands.
 * Inserted values are not scanned again, so a value that itself contains "{1}" appears as it is.
 * Going byte by byte does not harm UTF-8 Japanese, whose multi-byte characters contain no byte
 * equal to a brace or digit.
 */
#include "text/Fill.h"

#include <cstddef>

namespace palvek {

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string text;
  text.reserve(pattern.size());
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    // The length test comes before the reads at + 1 and at + 2, so a pattern ending in "{" or "{0"
    // is copied unchanged.
    const bool gap = pattern[at] == '{' && at + 2 < pattern.size() && pattern[at + 1] >= '0' &&
                     pattern[at + 1] <= '9' && pattern[at + 2] == '}';
    const std::size_t index = gap ? static_cast<std::size_t>(pattern[at + 1] - '0') : 0;
    if (gap && index < values.size()) {
      text += values.begin()[index];
      // Skips the digit and the closing brace; the loop's own step passes the third character.
      at += 2;
    } else {
      text += pattern[at];
    }
  }
  return text;
}

}  // namespace palvek
