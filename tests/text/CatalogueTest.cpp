// Every row of every catalogue says something in both languages, and takes the same values in
// both: a gap that one language lacks drops a value for its readers without any other sign.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "text/CliTexts.h"
#include "text/OutcomeTexts.h"
#include "text/PortTexts.h"
#include "text/ReasonTexts.h"
#include "text/StepLabels.h"

namespace palvek {
namespace {

// The "{N}" gaps of a text, as Fill finds them.
std::set<char> Gaps(const std::string& text) {
  std::set<char> gaps;
  for (std::size_t at = 0; at + 2 < text.size(); ++at)
    if (text[at] == '{' && text[at + 1] >= '0' && text[at + 1] <= '9' && text[at + 2] == '}')
      gaps.insert(text[at + 1]);
  return gaps;
}

struct Catalogue {
  const char* name;
  int rows;
  std::function<std::string(int, Language)> text;  // a row with its gaps unfilled
  std::set<int> emptyInJapanese;                   // rows that are meant to say nothing there
  int firstRow = 0;
};

template <typename Key>
Catalogue Of(const char* name, Key last, std::set<int> emptyInJapanese = {}) {
  return {name, static_cast<int>(last) + 1,
          [](int row, Language language) { return Text(static_cast<Key>(row), language); },
          std::move(emptyInJapanese), 0};
}

const Catalogue kCatalogues[] = {
    Of("PortText", PortText::WindowStaleLock,
       {static_cast<int>(PortText::SentenceGap)}),  // a Japanese sentence takes no space
    Of("ReasonText", ReasonText::FinishWriteButton),
    Of("CliText", CliText::AssignAllGiven),
    Of("OutcomeText", OutcomeText::AlreadySet),
    {"StepKind",
     static_cast<int>(StepKind::SendRomWrite) + 1,
     [](int row, Language language) {
       return StepLabel{static_cast<StepKind>(row), ""}.Text(language);
     },
     {},
     static_cast<int>(StepKind::None) + 1},  // no step is announced yet: no label
};

TEST(CatalogueTest, EveryRowHasBothLanguagesWithTheSameGaps) {
  for (const Catalogue& catalogue : kCatalogues) {
    for (int row = catalogue.firstRow; row < catalogue.rows; ++row) {
      const std::string japanese = catalogue.text(row, Language::Japanese);
      const std::string english = catalogue.text(row, Language::English);
      SCOPED_TRACE(std::string(catalogue.name) + " row " + std::to_string(row) + ": " + english);
      EXPECT_FALSE(english.empty());
      EXPECT_EQ(japanese.empty(), catalogue.emptyInJapanese.count(row) == 1);
      EXPECT_EQ(Gaps(japanese), Gaps(english));
    }
  }
}

TEST(CatalogueTest, GapsAreFoundAsFillFindsThem) {
  EXPECT_EQ(Gaps("{0} か {1}"), (std::set<char>{'0', '1'}));
  EXPECT_EQ(Gaps("ENV{ID} {x} {"), std::set<char>{});
}

}  // namespace
}  // namespace palvek
