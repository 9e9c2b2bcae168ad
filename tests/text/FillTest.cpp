// How the catalogue puts values into its texts.
#include <gtest/gtest.h>

#include <string>

#include "text/Fill.h"

namespace palvek {
namespace {

TEST(FillTest, PutsEachValueWhereItsNumberStands) {
  const struct {
    const char* pattern;
    std::string expected;
  } cases[] = {
      {"ID {0} at {1}", "ID 5 at 625k"},
      {"{1} で ID {0}", "625k で ID 5"},  // another word order
      {"{0}{0}", "55"},
      {"{0}", "5"},
      {"no gap", "no gap"},
      {"", ""},
  };
  // Both values go to every pattern, so "{0}" alone leaves "625k" unused and "{0}{0}" puts in "5"
  // twice.
  for (const auto& c : cases) EXPECT_EQ(Fill(c.pattern, {"5", "625k"}), c.expected) << c.pattern;
}

TEST(FillTest, LeavesBracesThatAreNoGapAsTheyStand) {
  // Two values fill only {0} and {1}, so {2} has no value and stays, as do a name in braces and a
  // brace left open.
  EXPECT_EQ(Fill("ENV{ID_MM}=\"1\" {2} {x} {", {"a", "b"}), "ENV{ID_MM}=\"1\" {2} {x} {");
  EXPECT_EQ(Fill("{0", {"a"}), "{0");
}

TEST(FillTest, AValueIsNotFilledAgain) {
  // The first value looks like a gap itself; a second pass over the result would give "b and b".
  EXPECT_EQ(Fill("{0} and {1}", {"{1}", "b"}), "{1} and b");
}

TEST(FillTest, TakesTheWordingInTheLanguageAsked) {
  const Wording wording{"{0} を書き込みました", "{0} written"};
  EXPECT_EQ(Fill(wording, Language::Japanese, {"ID 3"}), "ID 3 を書き込みました");
  EXPECT_EQ(Fill(wording, Language::English, {"ID 3"}), "ID 3 written");
}

}  // namespace
}  // namespace palvek
