#include "cli/LocaleText.h"

namespace palvek::cli {

// Windows has no locale encoding of this kind to follow: the texts go out as they are.
LocaleEncoding UserLocaleEncoding() {
  return {};
}

std::string EncodedText(const std::string& text, const std::string& /*codeset*/) {
  return text;
}

std::FILE* EncodingStream(std::FILE* /*to*/, const std::string& /*codeset*/) {
  return nullptr;
}

}  // namespace palvek::cli
