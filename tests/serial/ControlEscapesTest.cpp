// Text from other programs shown safely: every control character and every byte that is no
// well-formed UTF-8 escaped, the rest (Japanese included) kept.
#include <gtest/gtest.h>

#include "serial/ControlEscapes.h"

namespace palvek {
namespace {

TEST(ControlEscapesTest, ControlsAndMalformedBytesAreEscapedTheRestKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"minicom", "minicom"},
      {"", ""},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"tab\there\nbell\x07"
       "del\x7f",
       "tab\\x09here\\x0abell\\x07del\\x7f"},
      {"a\\x1b", "a\\\\x1b"},  // a backslash cannot fake an escape
      {"通信", "通信"},        // UTF-8 kept
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},          // the C1 control CSI, as UTF-8
      {"\xc2\xa0", "\xc2\xa0"},  // U+00A0 is no control
      {"\x9b"
       "2J",
       "\\x9b2J"},                          // a lone 8-bit CSI
      {"\xe9t\xc3", "\\xe9t\\xc3"},         // Latin-1, a cut-off sequence
      {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong form
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(EscapeControls(text), shown) << shown;
}

}  // namespace
}  // namespace palvek
