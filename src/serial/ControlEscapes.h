// Text that came from another program (a process name, a file name), made safe to show: its
// control characters written as \xNN, so that none reaches the user's terminal, a message box
// or a JSON string as a raw escape sequence.
#pragma once

#include <string>

namespace palvek {

// Bytes below 0x20 and 0x7F, the C1 controls (U+0080 to U+009F, which some terminals obey) and
// every byte that is not part of well-formed UTF-8 become \xNN; a backslash becomes \\, so that
// the escapes cannot be faked. Everything else is kept as it is.
std::string EscapeControls(const std::string& text);

}  // namespace palvek
