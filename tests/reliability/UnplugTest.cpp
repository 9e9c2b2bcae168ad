// The board vanishing from the line (a cable pulled, an adapter unplugged) in the middle of a
// read, a write or a move: the operation fails cleanly, the port closes, its device is gone, and
// the same path opens again once the board is back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/reliability/OperationRig.h"

namespace palvek {
namespace {

namespace fs = std::filesystem;
using test::OperationRig;

enum class Op { Read, Write, Move };
enum class Rom { Untouched, Written };

struct UnplugCase {
  const char* name;
  Op op;
  int transaction;  // the board disappears as this one's frame arrives
  Rom rom;
};

const UnplugCase kUnplugCases[] = {
    {"ReadWhileProbing", Op::Read, 1, Rom::Untouched},
    {"ReadWhileTheServoIsAsked", Op::Read, 6, Rom::Untouched},
    {"WriteAfterTheIdWrite", Op::Write, 14, Rom::Untouched},
    {"WriteAsTheRomWriteGoesOut", Op::Write, 24, Rom::Untouched},
    {"WriteAfterTheRomWriteWentOut", Op::Write, 25, Rom::Written},
    {"MoveAsThePositionIsSent", Op::Move, 2, Rom::Untouched},
};

void PrintTo(const UnplugCase& c, std::ostream* os) {
  *os << c.name;
}

class Unplug : public testing::TestWithParam<UnplugCase> {
 protected:
  static std::string LinkPath() {
    return testing::TempDir() + "palvek-unplug-" + std::to_string(::getpid()) + "-" +
           GetParam().name;
  }

  OperationRig rig{OperationRig::Options(LinkPath())};
};

TEST_P(Unplug, FailsCleanlyClosesAndReopensWhenTheBoardIsBack) {
  const UnplugCase& c = GetParam();
  const std::string path = rig.link.sim.SlavePath();
  ASSERT_EQ(path, LinkPath());
  const auto before = rig.link.sim.Servo();
  auto written = before.rom;
  written[26] = written[27] = 0x00;

  if (c.op == Op::Move) {
    ASSERT_TRUE(rig.ops.RunRead().ok());
  }
  rig.AtTransaction(c.transaction, [this] { rig.link.sim.Vanish(); });
  const double seconds = OperationRig::Seconds([&] {
    switch (c.op) {
      case Op::Read:
        EXPECT_FALSE(rig.ops.RunRead().ok());
        EXPECT_EQ(rig.host.messages.back().text.rfind("読取失敗", 0), 0u);
        break;
      case Op::Write:
        EXPECT_FALSE(rig.ops.RunWrite(9, 2).ok());
        EXPECT_EQ(rig.host.messages.back().text.rfind("書込失敗", 0), 0u);
        break;
      case Op::Move:
        rig.ops.MovePosition(OperationRig::kServoId, 9000);
        rig.ops.MovePosition(OperationRig::kServoId, 9100);  // into a line that is gone
        break;
    }
  });
  EXPECT_GE(rig.SentSinceArming(), c.transaction) << "the board never vanished";
  EXPECT_LT(seconds, 40.0) << "hung on a vanished line";
  EXPECT_TRUE(rig.host.enabled);
  EXPECT_FALSE(rig.progress.visible);
  EXPECT_EQ(rig.link.sim.Servo().rom, c.rom == Rom::Written ? written : before.rom);

  rig.link.comm.Close();
  EXPECT_FALSE(rig.link.comm.IsOpen());
  EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "a rebuilt list would still offer it";
  EXPECT_THROW(rig.link.comm.Open(), ECommError);

  rig.link.sim.Reappear();
  ASSERT_TRUE(fs::exists(path));
  rig.link.comm.Open();  // the same path, now the board's new device
  ASSERT_TRUE(rig.link.comm.IsOpen());
  const OperationResult again = rig.ops.RunRead();
  EXPECT_TRUE(again.ok());
  // The ID write goes out as transaction 10.
  EXPECT_EQ(again.id, c.op == Op::Write && c.transaction > 10 ? 9 : OperationRig::kServoId);
}

INSTANTIATE_TEST_SUITE_P(Reliability, Unplug, testing::ValuesIn(kUnplugCases),
                         [](const testing::TestParamInfo<UnplugCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace palvek
