#include <gtest/gtest.h>

#include "cli/Messages.h"

namespace palvek::cli {
namespace {

// A port can be both locked by a stale lock file and held by a program; the message then tells
// both, each as a sentence of its own, in both languages.
TEST(Messages, ABusyPortTellsItsStaleLockAndItsHolderApart) {
  const std::vector<StaleLock> stale = {{"/run/lock/LCK..ttyUSB0", "sleep (pid 1)"}};
  EXPECT_EQ(Messages(Language::English)
                .PortError(PortProblem::Busy, "/dev/ttyUSB0", "", {"minicom (pid 42)"}, stale),
            "port /dev/ttyUSB0 is locked by a stale lock file, /run/lock/LCK..ttyUSB0: it names "
            "sleep (pid 1), which does not have the port open. Port /dev/ttyUSB0 is in use by "
            "another program (minicom (pid 42)). Close that program and try again.");
  EXPECT_EQ(Messages(Language::Japanese)
                .PortError(PortProblem::Busy, "/dev/ttyUSB0", "", {"minicom (pid 42)"}, stale),
            "ポート /dev/ttyUSB0 は古いロックファイル /run/lock/LCK..ttyUSB0 でロックされています "
            "(記載の sleep (pid 1) はこのポートを開いていません)。ポート /dev/ttyUSB0 "
            "は他のプログラムが使用中です (minicom (pid 42))。そのプログラムを終了してください。");
}

}  // namespace
}  // namespace palvek::cli
