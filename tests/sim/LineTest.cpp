// The simulator driven over its pseudo-terminal by a plain termios client, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "LineClient.h"
#include "Requests.h"
#include "sim/Frames.h"
#include "sim/ServoModel.h"
#include "sim/SimHost.h"
#include "tests/support/OtherPrograms.h"

namespace palvek::sim {
namespace {

using test::MemRead;
using test::MemWrite;
using test::Send;

using namespace std::chrono_literals;
using test::LineClient;

const Bytes kProbe = {0x0A, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x2C};
// A read reply is the size, the command byte 0x20, the data and the checksum: two data bytes make
// 5.
const Bytes kProbeReply = {0x05, 0x20, 0x00, 0x00, 0x25};
const Bytes kConfig = {0x13, 0x00, 0x02, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x95};
// Sends the 4 command bytes placed at 0x0300 and has the answer stored at 0x0400; both addresses
// travel low byte first, as 00 03 and 00 04.
const Bytes kSend4 = {0x09, 0x0E, 0x00, 0x04, 0x00, 0x03, 0x00, 0x04, 0x22};
const Bytes kRead1 = {0x0A, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0x2F};
// Short replies repeat the command byte, then give 0x06 for acknowledged or 0x15 for refused.
const Bytes kAck = {0x04, 0x02, 0x06, 0x0C};
const Bytes kSendAck = {0x04, 0x0E, 0x06, 0x18};
const Bytes kSendNak = {0x04, 0x0E, 0x15, 0x27};
constexpr int kRates[] = {115200, 625000, 1250000};

struct Line : ::testing::Test {
  void Start(SimOptions options = {}) {
    // A test may call Start again with other options. The new simulator is built before the old
    // one is destroyed, and the client is then replaced because its port belonged to the old one.
    host = std::make_unique<SimHost>(std::move(options));
    client = std::make_unique<LineClient>(host->SlavePath());
    client->SetRate(host->BoardRate());
  }
  void SetUp() override { Start(); }

  // Places `command`, sets the bus speed, clears the reply area and sends: the send's reply.
  Bytes ServoExchange(const Bytes& command, int busSpeed) {
    // The order matters: command and bus speed must be in the board's memory before the send uses
    // them. Filling 128 bytes with 0xFF makes an unanswered send recognisable, since no earlier
    // reply is left in the area.
    EXPECT_EQ(client->Transact(MemWrite(0x0300, command), 4), kAck);
    EXPECT_EQ(client->Transact(MemWrite(0x0001, {kBusSpeedBytes[busSpeed]}), 4), kAck);
    EXPECT_EQ(client->Transact(MemWrite(0x0400, Bytes(128, 0xFF)), 4), kAck);
    return client->Transact(Send(static_cast<int>(command.size())), 4);
  }
  Bytes ReplyArea(int count) {
    // Three bytes surround the data: size and command in front, checksum behind, so 60 data bytes
    // arrive as 63. A reply of the wrong length gives an empty result, which fails the caller's
    // comparison.
    Bytes r = client->Transact(MemRead(0x0400, count), static_cast<std::size_t>(count) + 3);
    return r.size() == static_cast<std::size_t>(count) + 3 ? Bytes(r.begin() + 2, r.end() - 1)
                                                           : Bytes{};
  }

  // Declared before the client so that it is destroyed after it: the port is closed while the
  // simulator still exists.
  std::unique_ptr<SimHost> host;
  std::unique_ptr<LineClient> client;
};

TEST_F(Line, ProbeIsAnsweredOnlyAtTheBoardRate) {
  for (int boardRate : kRates) {
    host->SetBoardRate(boardRate);
    for (int lineRate : kRates) {
      client->SetRate(lineRate);
      client->Flush();
      client->Write(kProbe);
      // When the rates differ, silence is the expected result, so the test has to wait out a
      // window instead of a byte count.
      const Bytes reply = boardRate == lineRate ? client->Read(5) : client->ReadFor(60ms);
      EXPECT_EQ(reply, boardRate == lineRate ? kProbeReply : Bytes{})
          << boardRate << " / " << lineRate;
    }
  }
}

TEST_F(Line, StartUpSwitchesToTheFastLinkAfterTheReply) {
  EXPECT_EQ(client->Transact(kProbe, 5), kProbeReply);
  host->ClearLog();
  EXPECT_EQ(client->Transact(kConfig, 4), kAck);
  EXPECT_EQ(host->BoardRate(), 1250000);
  const auto log = host->Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].fromHost);
  EXPECT_EQ(log[0].frame, kConfig);
  EXPECT_FALSE(log[1].fromHost);
  EXPECT_EQ(log[1].lineRate, 115200);  // the reply still went out at the old rate

  // The client is still at 115200 while the board has moved on, so this probe goes unanswered.
  EXPECT_EQ(client->Transact(kProbe, 5), Bytes{});
  client->SetRate(1250000);
  // The 0x80 carried by kConfig now shows in the probe's data, and the checksum follows: 0x05 +
  // 0x20 + 0x80 = 0xA5.
  EXPECT_EQ(client->Transact(kProbe, 5), (Bytes{0x05, 0x20, 0x80, 0x00, 0xA5}));
}

TEST_F(Line, IdReadByTheExactFramesAtTheServoSpeedOnly) {
  // The fields are ID, speed index, ROM image, position and presence.
  host->SetServo({21, 1, DefaultRom(1), 7500, true});
  EXPECT_EQ(client->Transact(MemWrite(0x0300, {0xE0, 0x00, 0x00, 0x00}), 4), kAck);
  for (int speed = 0; speed < kSpeedCount; ++speed) {
    client->Transact(MemWrite(0x0001, {kBusSpeedBytes[speed]}), 4);
    // Needed in each round: without it the answer from speed 1 would still lie there at speed 2,
    // where 0xFF is expected.
    client->Transact(MemWrite(0x0400, Bytes(128, 0xFF)), 4);
    EXPECT_EQ(client->Transact(kSend4, 4), speed == 1 ? kSendAck : kSendNak) << speed;
    const Bytes fetched = client->Transact(kRead1, 4);
    ASSERT_EQ(fetched.size(), 4u);
    // The servo answers 0xE0 plus its ID, here 0xE0 + 21 = 0xF5.
    EXPECT_EQ(fetched[2], speed == 1 ? 0xE0 + 21 : 0xFF);
  }
}

class ServoAtEachSpeed : public Line, public ::testing::WithParamInterface<int> {};

TEST_P(ServoAtEachSpeed, IdWriteRomReadRomWrite) {
  const int speed = GetParam();
  host->SetServo({4, speed, DefaultRom(speed), 7500, true});

  // Writes ID 9 to the servo that had ID 4. From here on it must be addressed as 9, hence 0xA9 and
  // 0xC9 below.
  EXPECT_EQ(ServoExchange({0xE0 + 9, 0x01, 0x01, 0x01}, speed), kSendAck);
  EXPECT_EQ(host->Servo().id, 9);

  EXPECT_EQ(ServoExchange({0xA9, 0x00}, speed), kSendAck);
  // 60 bytes are two leading bytes and the 58-byte ROM image, which is why the comparison starts
  // at offset 2.
  const Bytes area = ReplyArea(60);
  ASSERT_EQ(area.size(), 60u);
  auto image = host->Servo().rom;
  EXPECT_EQ(Bytes(area.begin() + 2, area.end()), Bytes(image.begin(), image.end()));

  // Wraps round, so a servo at index 2 is moved to index 0 and each run really changes the speed.
  const int next = (speed + 1) % kSpeedCount;
  SetRomSpeed(image, next);
  Bytes write = {0xC9, 0x00};
  write.insert(write.end(), image.begin(), image.end());
  // The write is still acknowledged at the old speed; the new one counts from the next exchange,
  // as the last two lines show by asking at both.
  EXPECT_EQ(ServoExchange(write, speed), kSendAck);
  EXPECT_EQ(host->Servo().rom, image);
  EXPECT_EQ(host->Servo().speedIndex, next);
  EXPECT_EQ(ServoExchange({0xE0, 0x00, 0x00, 0x00}, speed), kSendNak);
  EXPECT_EQ(ServoExchange({0xE0, 0x00, 0x00, 0x00}, next), kSendAck);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ServoAtEachSpeed, ::testing::Values(0, 1, 2));

TEST_F(Line, PositionCommandMovesOnlyTheAddressedServo) {
  host->SetServo({0, 0, DefaultRom(0), 7500, true});
  // The low part of the first byte is the servo ID, and the position follows as two 7-bit halves,
  // high one first: 0x46 is 70 and 0x28 is 40, so 70 * 128 + 40 = 9000.
  EXPECT_EQ(ServoExchange({0x80, 0x46, 0x28}, 0), kSendAck);  // 9000
  EXPECT_EQ(host->Servo().position, 9000);
  // This asks ID 1 for 27 * 128 + 44 = 3500. Only ID 0 is present, so it is refused and the
  // position stays.
  EXPECT_EQ(ServoExchange({0x81, 0x1B, 0x2C}, 0), kSendNak);
  EXPECT_EQ(host->Servo().position, 9000);
}

struct FaultCase {
  const char* name;
  Fault fault;
  Bytes reply;  // what the probe gets back (all of it)
};

class BoardFaults : public Line, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BoardFaults, ProbeReplyShowsTheFaultOnceThenRecovers) {
  // Limits the fault to command 0x20, the probe's, and to one occurrence, so the second probe
  // below is answered normally.
  host->SetFault(GetParam().fault, 0x20, 1);
  client->Flush();
  client->Write(kProbe);
  // Reads for a fixed time, not a byte count, so that both missing and surplus bytes show.
  EXPECT_EQ(client->ReadFor(150ms), GetParam().reply);
  EXPECT_EQ(client->Transact(kProbe, 5), kProbeReply);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardFaults,
    ::testing::Values(FaultCase{"Silent", Fault::Silent, {}},
                      FaultCase{"WrongChecksum", Fault::WrongChecksum, {0x05, 0x20, 0, 0, 0x26}},
                      FaultCase{"ShortByOne", Fault::ShortByOne, {0x05, 0x20, 0, 0}},
                      FaultCase{"ExtraBytes", Fault::ExtraBytes, {5, 0x20, 0, 0, 0x25, 0x5A, 0xA5}},
                      FaultCase{"NonAcknowledge", Fault::NonAcknowledge, {0x04, 0x20, 0x15, 0x39}}),
    [](const auto& info) { return std::string(info.param.name); });

// The host hands its seed to the board: the replies on the line vary where they may, and the log
// holds them as they went out.
TEST_F(Line, TheConformanceModeReachesTheLine) {
  SimOptions options;
  options.varyUndocumentedSeed = 3;
  Start(options);
  std::set<Bytes> heads;
  for (int i = 0; i < 40; ++i) {
    const Bytes reply = client->Transact(kProbe, 5);
    ASSERT_EQ(reply.size(), 5u);
    // Only the first two bytes may vary. The data stays zero, and the checksum has to match the
    // bytes actually sent.
    EXPECT_EQ(Bytes(reply.begin() + 2, reply.end()), (Bytes{0x00, 0x00, Checksum(reply, 4)}));
    heads.insert({reply[0], reply[1]});
    const auto log = host->Log();
    EXPECT_EQ(log.back().frame, reply);
  }
  // Counts distinct pairs of leading bytes: more than 20 different ones must turn up in 40
  // replies.
  EXPECT_GT(heads.size(), 20u);
}

TEST_F(Line, FaultsHitOnlyTheirCommand) {
  // Without a count the fault lasts until it is cleared. It is tied to 0x0E, so the probe (0x20)
  // and the memory write (0x02) still work.
  host->SetFault(Fault::Silent, 0x0E);
  EXPECT_EQ(client->Transact(kProbe, 5), kProbeReply);
  EXPECT_EQ(client->Transact(MemWrite(0x0300, {0xE0, 0, 0, 0}), 4), kAck);
  client->Write(kSend4);
  EXPECT_EQ(client->ReadFor(60ms), Bytes{});
  client->Write(kSend4);
  EXPECT_EQ(client->ReadFor(60ms), Bytes{});  // until cleared
  host->ClearFaults();
  EXPECT_EQ(client->Transact(kSend4, 4), kSendAck);
}

TEST_F(Line, LateReplyComesAfterTheReceiveTimeout) {
  host->SetFault(Fault::LateReply, 0x20, 1);
  client->Flush();
  client->Write(kProbe);
  // Nothing may come within 500 ms. The second read does not flush first, so it can pick up the
  // late reply.
  EXPECT_EQ(client->Read(5, 500ms), Bytes{});
  EXPECT_EQ(client->Read(5, 1000ms), kProbeReply);
}

TEST_F(Line, ServoFaults) {
  host->SetServo({2, 0, DefaultRom(0), 7500, true});
  // The single occurrence is used up by the send, not by the three memory writes before it, which
  // are still acknowledged.
  host->SetFault(Fault::ServoAbsent, -1, 1);
  EXPECT_EQ(ServoExchange({0xE0, 0, 0, 0}, 0), kSendNak);
  EXPECT_EQ(ServoExchange({0xE0, 0, 0, 0}, 0), kSendAck);

  host->SetFault(Fault::ServoOtherSpeed);
  EXPECT_EQ(ServoExchange({0xE0, 0, 0, 0}, 0), kSendNak);
  // With this fault the servo set to index 0 no longer answers there but does at index 1.
  EXPECT_EQ(ServoExchange({0xE0, 0, 0, 0}, 1), kSendAck);
  host->ClearFaults();

  // PartialRom spares the ID read and cuts the next ROM read half-way.
  host->SetFault(Fault::PartialRom, 0x0E, 1);
  EXPECT_EQ(ServoExchange({0xE0, 0, 0, 0}, 0), kSendAck);
  EXPECT_EQ(ServoExchange({0xA2, 0x00}, 0), kSendAck);
  const Bytes area = ReplyArea(60);
  const auto rom = host->Servo().rom;
  ASSERT_EQ(area.size(), 60u);
  // Half of the 58-byte image arrives, 29 bytes; the other 29 still hold the 0xFF written before
  // the send.
  EXPECT_EQ(Bytes(area.begin() + 2, area.begin() + 31), Bytes(rom.begin(), rom.begin() + 29));
  EXPECT_EQ(Bytes(area.begin() + 31, area.end()), Bytes(29, 0xFF));
  EXPECT_EQ(ServoExchange({0xA2, 0x00}, 0), kSendAck);
  EXPECT_EQ(ReplyArea(60).back(), rom.back());
}

// A virtual USB adapter passes 625,000 bit/s on as 576,000: a board told to tolerate that much
// answers, and one left exact does not, as before.
TEST_F(Line, ARateWithinTheToleranceIsUnderstood) {
  struct Case {
    double tolerance;
    int clientRate;
    bool answered;
  };
  // Ten percent of 625000 is 62500, so rates from 562500 to 687500 pass: 576000 and 680000 are
  // inside, 560000 is outside. A tolerance of 0 demands the exact rate.
  for (const Case& c : {Case{0, 576000, false}, Case{10, 576000, true}, Case{10, 560000, false},
                        Case{10, 680000, true}, Case{0, 625000, true}}) {
    SimOptions options;
    options.boardRate = 625000;
    options.rateTolerancePercent = c.tolerance;
    Start(options);
    client->SetRate(c.clientRate);
    client->Flush();
    client->Write(kProbe);
    EXPECT_EQ(client->Read(5, 300ms), c.answered ? kProbeReply : Bytes{})
        << c.clientRate << " bit/s, tolerance " << c.tolerance << "%";
  }
}

TEST_F(Line, AbsentServoIsNotAcknowledged) {
  SimOptions options;
  options.servoPresent = false;
  Start(options);
  EXPECT_EQ(ServoExchange({0xE0, 0, 0, 0}, 0), kSendNak);
}

TEST_F(Line, GarbageThenPauseResynchronises) {
  client->Write({0x00, 0x01, 0xFF, 0x13, 0x00, 0x02});  // a size byte promising 255 bytes
  // The silence does the work here: 0x00 and 0x01 are skipped as impossible sizes, and the pause
  // drops the frame that 0xFF began.
  EXPECT_EQ(client->ReadFor(100ms), Bytes{});
  EXPECT_EQ(client->Transact(kProbe, 5), kProbeReply);
  Bytes bad = kProbe;
  bad.back() ^= 0x01;
  client->Write(bad);
  EXPECT_EQ(client->ReadFor(60ms), Bytes{});
  EXPECT_EQ(client->Transact(kProbe, 5), kProbeReply);
  const auto log = host->Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_TRUE(log[0].discarded);
}

TEST_F(Line, LogRecordsUnansweredFramesWithTheirRate) {
  client->SetRate(625000);
  client->Write(kProbe);
  client->ReadFor(60ms);
  client->SetRate(115200);
  client->Transact(kProbe, 5);
  const auto log = host->Log();
  // The unanswered probe, the answered one and its reply. The first is logged at the client's
  // 625000, not at the board's rate.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].lineRate, 625000);
  EXPECT_EQ(log[1].lineRate, 115200);
  EXPECT_EQ(log[2].frame, kProbeReply);
  EXPECT_FALSE(log[2].fromHost);
}

TEST_F(Line, SlaveMayBeClosedAndOpenedAgain) {
  // Closes the only client, so that each round opens a port nobody else holds.
  client.reset();
  for (int i = 0; i < 3; ++i) {
    LineClient again(host->SlavePath());
    again.SetRate(115200);
    EXPECT_EQ(again.Transact(kProbe, 5), kProbeReply) << i;
  }
}

TEST_F(Line, VanishAndReappearThroughTheLink) {
  const std::string link = ::testing::TempDir() + "palvek-sim-link-" + std::to_string(getpid());
  SimOptions options;
  options.linkPath = link;
  Start(options);
  EXPECT_EQ(host->SlavePath(), link);
  // Moves the board off its power-up rate, so that the answer at 115200 further down proves a
  // restart.
  client->Transact(kConfig, 4);
  ASSERT_EQ(host->BoardRate(), 1250000);

  host->SetFault(Fault::Vanish, 0x20);
  client->SetRate(1250000);
  client->Write(kProbe);
  EXPECT_TRUE(client->HungUp(1000ms));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

  // Must come before Reappear, because the fault has no count and the next probe would trigger it
  // again.
  host->ClearFaults();
  host->Reappear();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The old client is bound to the terminal that went away, so the link has to be opened afresh.
  LineClient fresh(link);
  fresh.SetRate(115200);  // the board came back from power-up
  EXPECT_EQ(fresh.Transact(kProbe, 5), kProbeReply);

  host->Vanish();
  EXPECT_TRUE(fresh.HungUp(1000ms));
  // Destroying a simulator that has already vanished must leave the link absent too.
  host.reset();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(SimLink, ASimulatorThatTookTheLinkOverKeepsItWhenTheFirstEnds) {
  namespace fs = std::filesystem;
  const std::string link = ::testing::TempDir() + "palvek-sim-shared-" + std::to_string(getpid());
  SimOptions options;
  options.linkPath = link;
  auto first = std::make_unique<SimHost>(options);
  const fs::path firstSlave = fs::read_symlink(link);
  SimHost second(options);
  const fs::path secondSlave = fs::read_symlink(link);
  // Guards the checks below: with equal paths they could not tell whose link survived.
  ASSERT_NE(secondSlave, firstSlave);

  first->Vanish();
  // Vanishing and destruction may remove the link only while it still points at the simulator's
  // own slave.
  EXPECT_EQ(fs::read_symlink(link), secondSlave);
  first.reset();
  EXPECT_EQ(fs::read_symlink(link), secondSlave);
  LineClient client(link);
  client.SetRate(115200);
  EXPECT_EQ(client.Transact(kProbe, 5), kProbeReply);
}

// Whether the slave carries the exclusive flag, as a process that can open it sees it (root
// always can); nullopt while it cannot be opened at all.
std::optional<bool> Exclusive(const std::string& slave) {
  const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  // An exclusive terminal refuses to be opened by anyone but root, which ends here as nullopt.
  if (fd < 0) return std::nullopt;
  int exclusive = 0;
  ioctl(fd, TIOCGEXCL, &exclusive);
  close(fd);
  return exclusive != 0;
}

TEST(SimPty, AClientKilledWithTheExclusiveFlagSetLocksNobodyOut) {
  SimHost host;
  const std::string slave = host.SlavePath();
  const pid_t client = palvek::test::ForkHolding(slave, O_RDWR, true);
  ASSERT_GT(client, 0);
  palvek::test::KillNow(client);

  std::optional<bool> exclusive;
  // Tries for up to 200 * 10 ms = 2 s. A nullopt also differs from false, so the loop goes on
  // while the port cannot be opened.
  for (int i = 0; i < 200 && exclusive != false; ++i) {
    std::this_thread::sleep_for(10ms);
    exclusive = Exclusive(slave);
  }
  EXPECT_EQ(exclusive, false) << "the killed client's exclusive flag stayed on the port";
  LineClient next(slave);
  next.SetRate(115200);
  EXPECT_EQ(next.Transact(kProbe, 5), kProbeReply);
}

TEST_F(Line, RealisticTimingGivesTheSameBytes) {
  SimOptions options;
  options.servoId = 3;
  options.servoSpeedIndex = 2;
  options.realistic = true;
  Start(options);
  EXPECT_EQ(client->Transact(kProbe, 5), kProbeReply);
  EXPECT_EQ(ServoExchange({0xE0, 0, 0, 0}, 2), kSendAck);
  // The byte fetched from the reply area is 0xE0 plus ID 3, the same as without realistic timing.
  EXPECT_EQ(ReplyArea(1), Bytes{0xE3});
}

}  // namespace
}  // namespace palvek::sim
