// palvekctl's texts are UTF-8. A user whose locale keeps another encoding (EUC-JP, Shift_JIS, a
// Latin one) has a terminal that shows that encoding's characters: the texts reach it converted,
// and Japanese, where the encoding has no room for it, gives way to English. One implementation
// per system: Windows has none of this.
#pragma once

#include <cstdio>
#include <string>

namespace palvek::cli {

struct LocaleEncoding {
  // The encoding the texts are converted to; "" to leave them as they are: the locale keeps
  // UTF-8, none was chosen (C, POSIX), or it cannot be told.
  std::string codeset;
  bool showsJapanese = true;  // whether that encoding has Japanese characters
};

// The encoding of the user's locale (LC_ALL, else LC_CTYPE, else LANG), learned without changing
// this process's own locale.
LocaleEncoding UserLocaleEncoding();

// text, given in UTF-8, as it reads in codeset ("": unchanged), converted as EncodingStream
// converts: for what is written past the stream, as a signal handler writes.
std::string EncodedText(const std::string& text, const std::string& codeset);

// A stream that writes to `to`, in codeset, what is written to it in UTF-8: a character codeset
// lacks, or a byte that is no UTF-8, becomes '?'. Each of its writes goes on to `to` at once, and
// its errors are its own. Closing it leaves `to` open. nullptr when it cannot be made.
std::FILE* EncodingStream(std::FILE* to, const std::string& codeset);

}  // namespace palvek::cli
