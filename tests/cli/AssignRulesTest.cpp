// The rules that keep palvekctl assign from renumbering a servo it has already done: one table,
// each case a moment of a run as the person at the board can bring it about.
#include <gtest/gtest.h>

#include "cli/AssignRules.h"

namespace palvek::cli {
namespace {

using Step = AssignStep;

TEST(AssignRulesTest, AServoTheRunDidIsNeverInReachOfAWrite) {
  const BusServo one{1, 2};  // given ID 1 at 1.25M
  const BusServo two{2, 2};
  const BusServo fresh{0, 0};  // a new servo: ID 0 at 115.2k
  struct Case {
    const char* what;
    AssignHistory history;
    BusServo found;
    std::optional<bool> addressed;
    AssignDecision expected;
  };
  const Case cases[] = {
      {"the first servo of a run", {}, fresh, std::nullopt, {Step::Write, fresh}},
      {"a new servo after a quiet bus",
       {{one}, std::nullopt},
       fresh,
       std::nullopt,
       {Step::Write, fresh}},
      {"the servo put back after a quiet bus",
       {{one}, std::nullopt},
       one,
       std::nullopt,
       {Step::AlreadyDone, one}},
      {"an earlier servo put back",
       {{one, two}, std::nullopt},
       one,
       std::nullopt,
       {Step::AlreadyDone, one}},
      {"its ID at another speed is another servo",
       {{one}, std::nullopt},
       BusServo{1, 0},
       std::nullopt,
       {Step::Write, BusServo{1, 0}}},
      {"another answer with no quiet bus: address the last first",
       {{one}, one},
       fresh,
       std::nullopt,
       {Step::AddressFirst, one}},
      {"the last one answers its address: it is still beside",
       {{one}, one},
       fresh,
       true,
       {Step::StillThere, one}},
      {"the last one does not answer: a quick swap",
       {{one}, one},
       fresh,
       false,
       {Step::Write, fresh}},
      {"a servo put back is asked away before any address",
       {{one, two}, two},
       one,
       std::nullopt,
       {Step::AlreadyDone, one}},
      // Cannot be told apart: with --from 0 and no --speed the first servo keeps ID 0 at its
      // speed, exactly as every new servo answers.
      {"--from 0 without --speed",
       {{fresh}, std::nullopt},
       fresh,
       std::nullopt,
       {Step::AlreadyDone, fresh}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideAssign(c.history, c.found, c.addressed), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace palvek::cli
