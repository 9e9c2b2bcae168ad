#include "cli/LocaleText.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <string_view>

namespace palvek::cli {

namespace {

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// iconv_open's failure is (iconv_t)-1.
bool Opened(iconv_t cd) {
  return cd != reinterpret_cast<iconv_t>(kFailed);
}

// The length of the UTF-8 character that text begins with, or 1 for a byte that begins none.
std::size_t CharacterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  return length;
}

// Converts what it can of `pending`, leaving in it an incomplete character at its end; what the
// codeset lacks becomes '?'.
std::string Convert(iconv_t cd, std::string& pending) {
  std::string out;
  char* in = pending.data();
  std::size_t inLeft = pending.size();
  char chunk[512];
  while (inLeft > 0) {
    char* next = chunk;
    std::size_t room = sizeof chunk;
    const std::size_t done = ::iconv(cd, &in, &inLeft, &next, &room);
    out.append(chunk, static_cast<std::size_t>(next - chunk));
    if (done != kFailed || errno == E2BIG) continue;
    if (errno == EINVAL) break;  // the rest of the character comes with the next write
    out += '?';
    const std::size_t skip = CharacterLength(std::string_view(in, inLeft));
    in += skip;
    inLeft -= skip;
  }
  pending.erase(0, pending.size() - inLeft);
  return out;
}

struct Encoder {
  std::FILE* to;
  iconv_t cd;
  std::string pending;  // the start of a character whose rest has not been written yet

  bool Put(const std::string& bytes) const {
    return std::fwrite(bytes.data(), 1, bytes.size(), to) == bytes.size() && std::fflush(to) == 0;
  }
};

ssize_t Write(void* cookie, const char* data, std::size_t size) {
  auto& encoder = *static_cast<Encoder*>(cookie);
  encoder.pending.append(data, size);
  return encoder.Put(Convert(encoder.cd, encoder.pending)) ? static_cast<ssize_t>(size) : -1;
}

int Close(void* cookie) {
  auto* encoder = static_cast<Encoder*>(cookie);
  // A character left incomplete is shown as one the codeset lacks; a stateful codeset is
  // brought back to its initial state.
  std::string tail(encoder->pending.empty() ? "" : "?");
  char chunk[16];
  char* next = chunk;
  std::size_t room = sizeof chunk;
  ::iconv(encoder->cd, nullptr, nullptr, &next, &room);
  tail.append(chunk, static_cast<std::size_t>(next - chunk));
  const bool put = tail.empty() || encoder->Put(tail);
  ::iconv_close(encoder->cd);
  delete encoder;
  return put ? 0 : -1;
}

bool Utf8(std::string_view codeset) {
  return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8";
}

// The C and POSIX locales, the ones in force when none is chosen.
bool Unchosen(std::string_view codeset) {
  return codeset == "ANSI_X3.4-1968" || codeset == "ASCII";
}

bool ShowsJapanese(const std::string& codeset) {
  const iconv_t cd = ::iconv_open(codeset.c_str(), "UTF-8");
  if (!Opened(cd)) return false;
  std::string sample = "書込に失敗しました";
  const std::string converted = Convert(cd, sample);
  ::iconv_close(cd);
  return converted.find('?') == std::string::npos && sample.empty();
}

}  // namespace

LocaleEncoding UserLocaleEncoding() {
  const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return {};  // not installed: nothing can be told
  const std::string codeset = ::nl_langinfo_l(CODESET, user);
  ::freelocale(user);
  if (codeset.empty() || Utf8(codeset) || Unchosen(codeset)) return {};
  const iconv_t cd = ::iconv_open(codeset.c_str(), "UTF-8");
  if (!Opened(cd)) return {};
  ::iconv_close(cd);
  return {codeset, ShowsJapanese(codeset)};
}

std::string EncodedText(const std::string& text, const std::string& codeset) {
  if (codeset.empty()) return text;
  const iconv_t cd = ::iconv_open(codeset.c_str(), "UTF-8");
  if (!Opened(cd)) return text;
  std::string pending = text;
  std::string encoded = Convert(cd, pending);
  if (!pending.empty()) encoded += '?';
  ::iconv_close(cd);
  return encoded;
}

std::FILE* EncodingStream(std::FILE* to, const std::string& codeset) {
  const iconv_t cd = ::iconv_open(codeset.c_str(), "UTF-8");
  if (!Opened(cd)) return nullptr;
  auto* encoder = new Encoder{to, cd, {}};
  const cookie_io_functions_t functions{nullptr, Write, nullptr, Close};
  std::FILE* stream = ::fopencookie(encoder, "w", functions);
  if (stream == nullptr) {
    ::iconv_close(cd);
    delete encoder;
    return nullptr;
  }
  // Lines reach the terminal as they are written; the progress line is drawn in parts.
  std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
  return stream;
}

}  // namespace palvek::cli
