/*
 * Settles the message language by trying sources in order until one gives an answer. The
 * one-argument ChooseLanguage collects the environment value and the user's language and leaves
 * the decision to the three-argument one, which depends on its arguments alone.
 */
#include "text/Language.h"

#include <cstdlib>
#include <string>

namespace palvek {

std::optional<Language> LanguageNamed(std::string_view name) {
  if (name == "ja") return Language::Japanese;
  if (name == "en") return Language::English;
  return std::nullopt;
}

Language LanguageFromLocale(const char* (*getenv)(const char*)) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    // An empty variable counts as unset: LC_ALL="" with LANG=ja_JP.UTF-8 gives Japanese.
    if (value == nullptr || *value == '\0') continue;
    // The first variable with a value decides alone: LC_ALL=C gives English even when LANG is
    // ja_JP.UTF-8.
    return std::string_view(value).substr(0, 2) == "ja" ? Language::Japanese : Language::English;
  }
  return Language::English;
}

Language ChooseLanguage(std::optional<Language> option, const char* environment, Language user) {
  if (option) return *option;
  if (environment != nullptr) {
    // A value that names no language, such as "fr" or "JA", falls through to the user's language.
    if (const std::optional<Language> named = LanguageNamed(environment)) return *named;
  }
  return user;
}

Language ChooseLanguage(std::optional<Language> option) {
  return ChooseLanguage(option, std::getenv("PALVEK_LANG"), UserLanguage());
}

}  // namespace palvek
