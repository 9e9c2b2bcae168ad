// The one rule by which palvek and palvekctl choose their language.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "text/Language.h"

namespace palvek {
namespace {

constexpr Language ja = Language::Japanese;
constexpr Language en = Language::English;

TEST(LanguageTest, CommandLineThenPalvekLangThenTheUsersOwn) {
  // The option outranks the environment, which outranks the user's own language. An environment
  // value that is not exactly a language name is passed over: "ja_JP.UTF-8" with an English user
  // gives English, though it starts with "ja".
  const struct {
    std::optional<Language> option;
    const char* environment;
    Language user;
    Language expected;
  } cases[] = {
      {std::nullopt, nullptr, ja, ja},
      {std::nullopt, nullptr, en, en},
      {std::nullopt, "en", ja, en},
      {std::nullopt, "ja", en, ja},
      {en, "ja", ja, en},
      {ja, "en", en, ja},
      {std::nullopt, "", ja, ja},
      {std::nullopt, "ja_JP.UTF-8", en, en},
      {std::nullopt, "fr", ja, ja},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseLanguage(c.option, c.environment, c.user), c.expected)
        << (c.environment ? c.environment : "(unset)");
  }
  EXPECT_EQ(LanguageNamed("ja"), ja);
  EXPECT_EQ(LanguageNamed("en"), en);
  EXPECT_EQ(LanguageNamed("JA"), std::nullopt);
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides.
TEST(LanguageTest, TheLocaleIsJapaneseOnlyWhenItsDecidingVariableStartsWithJa) {
  // Static storage lets the lambda below read the map without a capture.
  static std::map<std::string, std::string> environment;
  const auto lookup = [](const char* name) -> const char* {
    const auto found = environment.find(name);
    // Null means unset, as with getenv, while a variable set to "" comes back as an empty string.
    // The pointer is into the map, so it holds only until the next case replaces the contents.
    return found == environment.end() ? nullptr : found->second.c_str();
  };
  // LC_ALL "C" overrides a Japanese LANG, but an empty LC_ALL leaves the choice to LANG. "jv_ID"
  // shares only the "j".
  const struct {
    std::map<std::string, std::string> variables;
    Language expected;
  } cases[] = {
      {{}, en},
      {{{"LANG", "ja_JP.UTF-8"}}, ja},
      {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "C"}}, en},
      {{{"LANG", "C"}, {"LC_MESSAGES", "ja_JP.eucJP"}}, ja},
      {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", ""}}, ja},
      {{{"LANG", "jv_ID"}}, en},
  };
  for (const auto& c : cases) {
    environment = c.variables;
    EXPECT_EQ(LanguageFromLocale(lookup), c.expected) << c.variables.size();
  }
}

}  // namespace
}  // namespace palvek
