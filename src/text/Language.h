// The languages the texts for people come in, and the one rule by which palvek and palvekctl
// choose theirs: --lang, else PALVEK_LANG, else the user's own language (Japanese for a
// Japanese user, English for everyone else).
#pragma once

#include <optional>
#include <string_view>

namespace palvek {

enum class Language { English, Japanese };

// One text in both languages: a row of the core's tables of texts.
struct Wording {
  const char* japanese;
  const char* english;
  const char* In(Language language) const {
    return language == Language::Japanese ? japanese : english;
  }
};

// What --lang and PALVEK_LANG take: "ja" or "en"; nullopt for anything else.
std::optional<Language> LanguageNamed(std::string_view name);

// Japanese when the locale that decides messages (LC_ALL, else LC_MESSAGES, else LANG) starts
// with "ja", English otherwise. getenv-style lookup passed in so tests need not touch the
// environment.
Language LanguageFromLocale(const char* (*getenv)(const char*));

// The user's own language as the system keeps it: the locale's on Linux, the user interface
// language on Windows.
Language UserLanguage();

// option: what --lang chose, if given; environment: PALVEK_LANG (nullptr when unset), taken
// when it names a language and ignored otherwise; user: the user's own language.
Language ChooseLanguage(std::optional<Language> option, const char* environment, Language user);

// ChooseLanguage with this process's PALVEK_LANG and its user's language.
Language ChooseLanguage(std::optional<Language> option);

}  // namespace palvek
