// Writing a small file so that a reader only ever finds the old whole text or the new whole text:
// the text goes to a temporary file beside it, which then takes the file's place in one step.
// Two writers at once leave one of their texts, never a mix. One implementation per system.
#pragma once

#include <string>

namespace palvek {

// false when the text could not be written or put in place; the file is then as it was.
// Never throws.
bool ReplaceFileWith(const std::string& path, const std::string& text);

}  // namespace palvek
