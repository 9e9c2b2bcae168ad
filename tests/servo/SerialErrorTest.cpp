// A serial component error in the middle of a read or a write, on the fake device where a
// refused line speed is easy to build.
#include <gtest/gtest.h>

#include "serial/PlainUiThread.h"
#include "serial/fake/FakeCommDevice.h"
#include "servo/ServoOperations.h"
#include "tests/support/Recorders.h"

namespace palvek {
namespace {

TEST(SerialError, EndsTheOperationAsAFailureTheUserSees) {
  struct Case {
    const char* name;
    bool write;
    const char* outcome;
    const char* caption;
  };
  for (const Case& c :
       {Case{"read", false, "読取失敗", "読取"}, Case{"write", true, "書込失敗", "書込"}}) {
    SCOPED_TRACE(c.name);
    PlainUiThread ui;
    FakePorts ports;
    auto line = ports.Line("/dev/fake0");
    TCommX comm(ui, ports.Opener());
    comm.SetDevicePath("/dev/fake0");
    comm.SetBitRate(1250000);
    comm.Open();
    // The first probe's rate is refused by the driver.
    line->RefuseState([](const CommLineSettings& s) { return s.BaudRate == 115200; });

    test::Journal journal;
    test::RecordingMonitor monitor(&journal);
    test::RecordingProgress progress(&journal);
    test::ScriptedHost host(&journal);
    ServoOperations ops(comm, ui, monitor, progress, host);
    const OperationResult r = c.write ? ops.RunWrite(1, 2) : ops.RunRead();

    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(monitor.lines.back(), c.outcome);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, std::string(c.outcome) + "\n" + r.error);
    EXPECT_EQ(host.messages[0].caption, c.caption);
    EXPECT_EQ(journal.back(), "enable:1");
    EXPECT_FALSE(ops.Board().Busy());
  }
}

}  // namespace
}  // namespace palvek
