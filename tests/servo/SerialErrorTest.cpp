// A serial component error in the middle of a read or a write, on the fake device where a
// refused line speed is easy to build.
#include <gtest/gtest.h>

#include "serial/fake/FakeCommDevice.h"
#include "servo/FailureTexts.h"
#include "servo/Failures.h"
#include "servo/ServoOperations.h"
#include "tests/support/HookedUiThread.h"
#include "tests/support/Recorders.h"

namespace palvek {
namespace {

TEST(SerialError, EndsTheOperationAsAFailureTheUserSees) {
  struct Case {
    const char* name;
    bool write;
    std::uint32_t made;  // the rate the driver makes of the first probe's; 0: refuses it
    const char* outcome;
    const char* caption;
  };
  for (const Case& c : {Case{"read, rate refused", false, 0, "読取失敗", "読取"},
                        Case{"write, rate refused", true, 0, "書込失敗", "書込"},
                        Case{"read, another rate made", false, 57600, "読取失敗", "読取"}}) {
    SCOPED_TRACE(c.name);
    test::HookedUiThread ui;  // keeps the open and close pauses instead of sleeping
    FakePorts ports;
    auto line = ports.Line("/dev/fake0");
    TCommX comm(ui, ports.Opener());
    comm.SetDevicePath("/dev/fake0");
    comm.SetBitRate(1250000);
    comm.Open();
    // The first probe's rate is the one the driver will not run.
    if (c.made == 0)
      line->RefuseState([](const CommLineSettings& s) { return s.BaudRate == 115200; });
    else
      line->ReplaceRate(115200, c.made);

    test::Journal journal;
    test::RecordingMonitor monitor(&journal);
    test::RecordingProgress progress(&journal);
    test::ScriptedHost host(&journal);
    ServoOperations ops(comm, ui, monitor, progress, host);
    const OperationResult r = c.write ? ops.RunWrite(1, 2) : ops.RunRead();

    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.empty());
    ASSERT_TRUE(r.refusedRate);
    EXPECT_EQ(r.refusedRate->asked, 115200u);
    EXPECT_EQ(r.refusedRate->made, c.made);
    EXPECT_EQ(OperationFailure(r), Failure::RateRefused);
    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(monitor.lines.back(), c.outcome);
    // The component's own words, then what the driver did with the rate.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, std::string(c.outcome) + "\n" + r.error + "\n" +
                                         RateRefusedText(*r.refusedRate, Language::Japanese));
    EXPECT_EQ(host.messages[0].caption, c.caption);
    EXPECT_EQ(journal.back(), "enable:1");
    EXPECT_FALSE(ops.Board().Busy());
  }
}

}  // namespace
}  // namespace palvek
