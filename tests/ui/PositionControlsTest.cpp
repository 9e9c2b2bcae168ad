// The position controls' rules on the simulated board, without widgets: which gesture sends
// what, what the spin text counts as, and a send that throws.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/WorkRateRig.h"
#include "ui/PositionControls.h"

namespace palvek {
namespace {

using Rig = test::WorkRateRig;
using test::PositionAt;

// ValueOfText strips blanks around the text, including the no-break and ideographic spaces, and
// takes an optional single sign and ASCII digits. Anything else, overflow included, counts as
// 3500, the low end of the bar: "9 000" gives 3500, not 9.
TEST(PositionControls, TheSpinTextCountsAsTheWholeNumberItHolds) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"9000", 9000},
      {"09000", 9000},
      {"-12", -12},
      {"20000", 20000},  // not limited: the send limits it
      {" +9000\t", 9000},
      {"\u30009000\u3000", 9000},  // blanks an input method types
      {"\u00A09000", 9000},
      {"", 3500},
      {"   ", 3500},
      {"abc", 3500},
      {"9 000", 3500},
      {"+-5", 3500},
      {"+", 3500},
      {"9000.0", 3500},
      {"0x10", 3500},
      {"\uFF19\uFF10\uFF10\uFF10", 3500},  // full-width digits are no number here
      {"99999999999", 3500},               // beyond an int
  };
  for (const auto& c : cases) EXPECT_EQ(PositionControls::ValueOfText(c.text), c.value) << c.text;
}

// Each row places the bar with the port closed, opens it if the row says so, makes one gesture and
// compares what was sent with where both controls end up.
TEST(PositionControls, WhatEachGestureSends) {
  enum Action { kScroll, kEnter, kDoubleClick };
  struct Case {
    const char* name;
    bool open;
    int scrollBefore;
    Action action;
    std::string text;  // typed before Enter; for kScroll, the position as text
    std::vector<int> sent;
    int scrollAfter;
    // Kept as text because the spin may still hold something other than the bar's position, such
    // as "abc" or "20000".
    std::string spinAfter;
  };
  // Enter sends the limited value once, and a bar that moves because of it sends again: from 7500,
  // "9000" goes out twice, but from 9000 only once. The spin text is rewritten only when the bar
  // moves, so "20000" stays when the bar already stands at 11500. Empty text sends nothing,
  // although ValueOfText gives 3500 for it.
  const Case cases[] = {
      {"closed: scroll", false, 7500, kScroll, "9000", {}, 9000, "9000"},
      {"closed: enter", false, 7500, kEnter, "8000", {}, 8000, "8000"},
      {"scroll", true, 7500, kScroll, "8000", {8000}, 8000, "8000"},
      {"scroll to where it stands", true, 7500, kScroll, "7500", {}, 7500, "7500"},
      {"enter moves the bar: sent twice", true, 7500, kEnter, "9000", {9000, 9000}, 9000, "9000"},
      {"enter where the bar stands: once", true, 9000, kEnter, "9000", {9000}, 9000, "9000"},
      {"enter on no number", true, 7500, kEnter, "abc", {3500, 3500}, 3500, "3500"},
      {"enter on no number at the minimum", true, 3500, kEnter, "abc", {3500}, 3500, "abc"},
      {"enter beyond the range is limited", true, 11500, kEnter, "20000", {11500}, 11500, "20000"},
      {"enter on empty text", true, 7500, kEnter, "", {}, 7500, ""},
      {"double click at the centre", true, 7500, kDoubleClick, "", {}, 7500, "7500"},
      {"double click elsewhere", true, 9000, kDoubleClick, "", {7500}, 7500, "7500"},
  };
  Rig rig(0, 0);
  rig.ComeInStep();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Captured by reference and false at first, so that placing the bar below sends nothing; the
    // row's own value applies from the gesture on.
    bool open = false;
    PositionControls controls(
        rig.ops, [&] { return open; }, [] { return 0; });
    controls.ScrollTo(c.scrollBefore);
    // The rig is shared by all rows, so frames of earlier rows must not count here.
    rig.link.sim.ClearLog();
    open = c.open;
    switch (c.action) {
      case kScroll:
        controls.ScrollTo(std::stoi(c.text));
        break;
      case kEnter:
        controls.SetSpinText(c.text);
        controls.SpinEnter();
        break;
      case kDoubleClick:
        controls.SpinDoubleClick();
        break;
    }
    std::vector<Bytes> expected;
    for (int p : c.sent) expected.push_back(PositionAt(p));
    EXPECT_EQ(rig.PlacedCommands(), expected);
    // Each send costs two host frames, of which PlacedCommands gives one position command.
    EXPECT_EQ(rig.link.HostFrames().size(), 2 * c.sent.size());
    EXPECT_EQ(controls.ScrollPosition(), c.scrollAfter);
    EXPECT_EQ(controls.SpinText(), c.spinAfter);
  }
}

TEST(PositionControls, ASendThatThrowsIsReportedAndTheGestureGoesOn) {
  Rig rig(0, 0);
  PositionControls controls(
      rig.ops, [] { return true; }, [] { return 0; });
  std::vector<std::string> failures;
  controls.onSendFailed = [&](const std::exception& e) { failures.push_back(e.what()); };
  // One throw for each of the two sends that Enter makes when it moves the bar to 9000.
  for (int i = 0; i < 2; ++i) rig.link.ui.RunInsidePump([] { throw std::runtime_error("lost"); });
  controls.SetSpinText("9000");
  controls.SpinEnter();
  // Both sends of an Enter that moves the bar were tried; the controls still follow each other.
  EXPECT_EQ(failures, (std::vector<std::string>{"lost", "lost"}));
  EXPECT_EQ(controls.ScrollPosition(), 9000);
  EXPECT_EQ(controls.SpinText(), "9000");

  // With no handler set the exception leaves ScrollTo, yet the spin text must already have
  // followed the bar.
  controls.onSendFailed = nullptr;
  rig.link.ui.RunInsidePump([] { throw std::runtime_error("lost"); });
  EXPECT_THROW(controls.ScrollTo(8000), std::runtime_error);
  EXPECT_EQ(controls.SpinText(), "8000");
  controls.ScrollTo(8500);  // the link is free again
  EXPECT_EQ(rig.link.sim.Servo().position, 8500);
}

}  // namespace
}  // namespace palvek
