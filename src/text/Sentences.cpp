/*
 * Joins and finishes sentences by looking only at the characters where they begin or end, keeping
 * no state.
 */
#include "text/Sentences.h"

#include <string_view>

namespace palvek {

namespace {

constexpr std::string_view kJapaneseStop = "。";

bool EndsWith(const std::string& text, std::string_view end) {
  // The size test comes first: without it the unsigned subtraction would wrap for a text shorter
  // than end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string JoinSentences(const std::string& first, const std::string& second, Language language) {
  if (first.empty()) return second;
  const bool stopped = EndsWith(first, kJapaneseStop);
  // Japanese text without its stop still gets a space, to keep the two parts apart.
  return first + (language == Language::Japanese && stopped ? "" : " ") + second;
}

std::string EndSentence(const std::string& text, Language language) {
  const std::string_view stop = language == Language::Japanese ? kJapaneseStop : ".";
  return EndsWith(text, stop) ? text : text + std::string(stop);
}

std::string SentenceCase(std::string text) {
  // Only ASCII letters change, so Japanese text passes through as it is.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace palvek
