// palvekctl as a script sees it: the built executable run against the simulated board and servo.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimHost.h"
#include "tests/cli/ProcessRunner.h"
#include "tests/support/BoardFrames.h"
#include "tests/support/Conformance.h"
#include "tests/support/OtherPrograms.h"
#include "tests/support/TempFolder.h"

namespace palvek::test {
namespace {

using sim::SimHost;
using sim::SimOptions;

// English unless a test asks otherwise, whatever the machine's locale.
const std::vector<std::pair<std::string, std::string>> kEnglish = {
    {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "C.UTF-8"}, {"PALVEK_LANG", ""}};

ProcessResult Ctl(std::vector<std::string> args, ProcessOptions options = {}) {
  args.insert(args.begin(), PALVEKCTL_PATH);
  options.env.insert(options.env.begin(), kEnglish.begin(), kEnglish.end());
  return RunProcess(args, options);
}

// stdout parsed as JSON and written back with sorted keys: fails unless stdout is exactly one
// JSON value.
std::string Json(const std::string& out) {
  ProcessOptions o;
  o.input = out;
  auto r = RunProcess({"python3", "-c",
                       "import json,sys; print(json.dumps(json.loads(sys.stdin.read()), "
                       "sort_keys=True, ensure_ascii=False))"},
                      o);
  EXPECT_EQ(r.status, 0) << "not JSON: " << out << r.err;
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

SimOptions Servo(int id, int speedIndex, int boardRate = 115200) {
  SimOptions o;
  o.servoId = id;
  o.servoSpeedIndex = speedIndex;
  o.boardRate = boardRate;
  return o;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PalvekctlTest, ReadFindsTheServoAtEachSpeed) {
  struct Case {
    int id;
    int speedIndex;
    const char* text;
    const char* json;
  };
  const Case cases[] = {
      {0, 0, "ID 0 115.2k\n", R"({"id": 0, "ok": true, "speed": "115.2k", "speed_index": 0})"},
      {31, 1, "ID 31 625k\n", R"({"id": 31, "ok": true, "speed": "625k", "speed_index": 1})"},
      {17, 2, "ID 17 1.25M\n", R"({"id": 17, "ok": true, "speed": "1.25M", "speed_index": 2})"},
  };
  for (const Case& c : cases) {
    TestSimHost sim(Servo(c.id, c.speedIndex));
    auto text = Ctl({"read", "--port", sim.SlavePath()});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, c.text);
    auto json = Ctl({"read", "--json", "--port", sim.SlavePath()});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(Json(json.out), c.json);
  }
}

TEST(PalvekctlTest, WriteThenReadBackTheNewIdAndSpeed) {
  TestSimHost sim(Servo(0, 0));
  auto write = Ctl({"write", "--port", sim.SlavePath(), "--id", "12", "--speed", "1.25M"});
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.out, "ID 12 1.25M written\n");
  EXPECT_EQ(sim.Servo().id, 12);
  EXPECT_EQ(sim.Servo().speedIndex, 2);
  auto read = Ctl({"read", "--port", sim.SlavePath()});
  EXPECT_EQ(read.out, "ID 12 1.25M\n") << read.err;
}

TEST(PalvekctlTest, AServoThatAlreadyHasTheIdAndSpeedIsNotWritten) {
  SimHost sim(Servo(5, 1));
  auto text = Ctl({"write", "--port", sim.SlavePath(), "--id", "5", "--speed", "625k"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "ID 5 625k already set, nothing written\n");
  auto json = Ctl({"write", "--json", "--port", sim.SlavePath(), "--id", "5", "--speed", "625k"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Json(json.out), R"({"id": 5, "ok": true, "result": "already_set", "speed": "625k"})");
  EXPECT_EQ(BoardFrames(sim.Log()).PlacedStartingWith(0xE5), 0);  // no ID write
  EXPECT_EQ(BoardFrames(sim.Log()).PlacedStartingWith(0xC5), 0);  // no ROM write
}

// Ctrl-C while the servo is still being found ends a write at once: nothing written, the board's
// bus speed as the write found it. Once the ID write has gone out it waits for the write's end:
// cut off there, the servo would keep a new ID with its old speed.
TEST(PalvekctlTest, CtrlCStopsAWriteAtOnceUntilItsIdWriteAndThenOnlyAtItsEnd) {
  struct Case {
    const char* what;
    bool atIdWrite;  // else at the write's first frame
    const char* json;
  };
  const Case cases[] = {
      {"while the board is probed", false,
       R"({"error": "stopped on request before the write began: nothing was written to the )"
       R"(servo", "ok": false, "reason": "interrupted"})"},
      {"as the ID write goes out", true,
       R"({"id": 20, "ok": true, "result": "written", "speed": "115.2k"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<int> child{0};
    std::atomic<bool> armed{false};
    std::atomic<bool> interrupted{false};
    bool idPlaced = false;
    SimOptions options = Servo(9, 2);
    options.onFrame = [&](const sim::LogEntry& entry) {
      if (!armed || !entry.fromHost || interrupted) return;
      const BoardRequest request = BoardFrames::Decode(entry.frame);
      // ID 20's write command: E0 + 20.
      if (request.WritesAt(board::kCommandArea)) idPlaced = request.data[0] == 0xF4;
      if (c.atIdWrite && !(idPlaced && request.IsSend())) return;
      interrupted = true;
      while (child.load() == 0) std::this_thread::yield();
      ::kill(child.load(), SIGINT);
    };
    TestSimHost sim(options);
    ASSERT_EQ(Ctl({"read", "--port", sim.SlavePath()}).status, 0);  // bus speed at the servo's
    const std::uint8_t busSpeed = sim.Memory(board::kBusSpeedAddress);
    sim.ClearLog();
    armed = true;
    ProcessOptions run;
    run.started = [&](int pid) { child = pid; };
    auto r =
        Ctl({"write", "--json", "--port", sim.SlavePath(), "--id", "20", "--speed", "115.2k"}, run);
    ASSERT_TRUE(interrupted);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(Json(r.out), c.json);
    if (c.atIdWrite) {
      EXPECT_TRUE(Contains(r.err, "finishing the write first")) << r.err;
      EXPECT_TRUE(Contains(r.err, "stopped on request after the write ended")) << r.err;
      EXPECT_EQ(sim.Servo().id, 20);
      EXPECT_EQ(sim.Servo().speedIndex, 0);
      continue;
    }
    EXPECT_TRUE(Contains(r.err, "palvekctl: stopping; nothing has been written")) << r.err;
    EXPECT_EQ(sim.Servo().id, 9);
    EXPECT_EQ(sim.Servo().speedIndex, 2);
    EXPECT_EQ(sim.Memory(board::kBusSpeedAddress), busSpeed);
    // Stopped before the search: the servo was never asked.
    EXPECT_EQ(BoardFrames(sim.Log()).Count(board::kServoSendCommand), 0);
  }
}

TEST(PalvekctlTest, CtrlCDuringTheCheckReadStillTellsTheOutcome) {
  std::atomic<int> child{0};
  std::atomic<int> startUps{0};
  SimOptions options = Servo(0, 0);
  // The second start-up is the check read's: the servo is written by then.
  options.onFrame = [&](const sim::LogEntry& entry) {
    // A start-up (the configuration write) is one per read or write.
    if (!entry.fromHost || !BoardFrames::Decode(entry.frame).IsStartUp() || ++startUps != 2) return;
    while (child.load() == 0) std::this_thread::yield();
    ::kill(child.load(), SIGINT);
  };
  TestSimHost sim(options);
  ProcessOptions run;
  run.started = [&](int pid) { child = pid; };
  auto r = Ctl(
      {"write", "--verify", "--json", "--port", sim.SlavePath(), "--id", "12", "--speed", "1.25M"},
      run);
  ASSERT_EQ(startUps.load(), 2);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(Json(r.out),
            R"({"id": 12, "ok": true, "result": "written", "speed": "1.25M", "verified": true})");
  EXPECT_TRUE(Contains(r.err, "stopped on request after the write ended")) << r.err;
}

// A write must run to its end whatever happens to the program's own output: cut off between
// its ID write and its ROM write, the servo keeps a new ID with its old speed. Its result lost
// on the way to stdout is then a status of its own.
TEST(PalvekctlTest, AWriteEndsWhateverBecomesOfItsOutput) {
  struct Case {
    const char* what;
    ProcessOptions run;
    int status;
  };
  ProcessOptions readersGone;
  readersGone.readersGone = true;
  ProcessOptions stderrClosed;  // the monitor lines would go out on the line
  stderrClosed.closedStreams = {2};
  ProcessOptions allClosed;
  allClosed.closedStreams = {0, 1, 2};
  const Case cases[] = {{"nobody reads stdout and stderr", readersGone, 4},
                        {"started without stderr", stderrClosed, 0},
                        {"started without any standard stream", allClosed, 4}};
  for (const Case& c : cases) {
    TestSimHost sim(Servo(0, 0));
    auto r = Ctl({"write", "--monitor", "--verify", "--port", sim.SlavePath(), "--id", "12",
                  "--speed", "1.25M"},
                 c.run);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(sim.Servo().id, 12) << c.what;
    EXPECT_EQ(sim.Servo().speedIndex, 2) << c.what;
    // The program's text never reaches the line: the board saw nothing but frames.
    for (const auto& e : sim.Log()) EXPECT_FALSE(e.fromHost && e.discarded) << c.what;
  }
}

// What a command prints is its result: one that could not be written (a full disk, a closed
// stdout) is a failure of its own, said on stderr, never status 0.
TEST(PalvekctlTest, OutputThatCannotBeWrittenIsNoSuccess) {
  TestSimHost sim(Servo(5, 1));
  const std::string state = TempFolder("output").string();
  struct Case {
    std::vector<std::string> args;  // "PORT" stands for the simulator's port
    bool closed;                    // stdout closed, else /dev/full
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"read", "--json", "--port", "PORT"}, false, 4, "(No space left on device)"},
      {{"read", "--port", "PORT"}, true, 4, "(standard output is closed)"},
      {{"doctor", "--port", "PORT"}, false, 4, "could not be written to standard output"},
      {{"forget", "--json"}, false, 4, "could not be written to standard output"},
      {{"--help"}, true, 4, "could not be written to standard output"},
      {{"forget"}, true, 4, "could not be written to standard output"},
      {{"read", "--json", "--port", "/dev/palvek-absent"}, false, 3, "could not be written"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
      if (a == "PORT") a = sim.SlavePath();
    }
    SCOPED_TRACE(args.front() + (c.closed ? " with stdout closed" : " to /dev/full"));
    ProcessOptions run;
    run.env = {{"PALVEK_STATE_DIR", state}};
    if (c.closed) {
      run.closedStreams = {1};
    } else {
      run.stdoutPath = "/dev/full";
    }
    const auto r = Ctl(args, run);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
  }
}

TEST(PalvekctlTest, WriteVerifyReadsTheServoAgain) {
  TestSimHost sim(Servo(7, 2));
  sim.ClearLog();
  auto r = Ctl(
      {"write", "--verify", "--json", "--port", sim.SlavePath(), "--id", "31", "--speed", "625k"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json(r.out),
            R"({"id": 31, "ok": true, "result": "written", "speed": "625k", "verified": true})");
  // The check read ran: the board started twice.
  EXPECT_EQ(BoardFrames(sim.Log()).StartUps(), 2);
}

// One row of the check read table: a ctest test of its own, named by `name`.
struct CheckReadCase {
  const char* name;
  sim::Fault fault;
  int command;
  int times;
  const char* reason;
  const char* says;
};

void PrintTo(const CheckReadCase& c, std::ostream* os) {
  *os << c.name;
}

const CheckReadCase kCheckReadCases[] = {
    {"WrongChecksum", sim::Fault::WrongChecksum, board::kMemReadCommand, 1, "verify_not_made",
     "ID 12 1.25M written, but the check read could not be made: a reply from the board had a "
     "wrong checksum. Run read to check the servo."},
    {"ShortByOne", sim::Fault::ShortByOne, board::kMemReadCommand, 1, "verify_not_made",
     "could not be made: a reply from the board came cut short."},
    {"Silent", sim::Fault::Silent, board::kServoSendCommand, 1, "verify_not_made",
     "could not be made: the board did not answer within the receive timeout."},
    {"ServoAbsent", sim::Fault::ServoAbsent, board::kServoSendCommand, -1, "verify_mismatch",
     "verification failed: expected ID 12 1.25M, but no servo answered the check read"},
};

class PalvekctlCheckRead : public testing::TestWithParam<CheckReadCase> {};

// A check read whose replies come disturbed cannot tell what the servo holds: the write is
// "written, but the check read could not be made", with the board's reason. Only a check the
// board answered throughout, with no servo answering, is a mismatch.
TEST_P(PalvekctlCheckRead, TheLineDisturbedIsNotTakenForAMismatch) {
  const CheckReadCase& c = GetParam();
  sim::SimHost* host = nullptr;
  std::atomic<int> startUps{0};
  SimOptions options = Servo(7, 1);
  // The second start-up is the check read's: the servo is written by then.
  options.onFrame = [&](const sim::LogEntry& entry) {
    if (entry.fromHost && BoardFrames::Decode(entry.frame).IsStartUp() && ++startUps == 2)
      host->SetFault(c.fault, c.command, c.times);
  };
  TestSimHost sim(options);
  host = &sim;
  auto r = Ctl(
      {"write", "--verify", "--json", "--port", sim.SlavePath(), "--id", "12", "--speed", "1.25M"});
  ASSERT_EQ(startUps.load(), 2);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
  const std::string json = Json(r.out);
  EXPECT_TRUE(Contains(json, std::string("\"reason\": \"") + c.reason + "\"")) << json;
  EXPECT_EQ(Contains(json, "\"result\": \"written\""), c.fault != sim::Fault::ServoAbsent);
  EXPECT_EQ(sim.Servo().id, 12);
  EXPECT_EQ(sim.Servo().speedIndex, 2);
}

INSTANTIATE_TEST_SUITE_P(Rows, PalvekctlCheckRead, testing::ValuesIn(kCheckReadCases),
                         [](const testing::TestParamInfo<CheckReadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PalvekctlTest, ASpeedHintIsTriedFirstAndAWrongOneCostsOneMiss) {
  TestSimHost sim(Servo(6, 2));
  auto hinted = Ctl({"read", "--port", sim.SlavePath(), "--speed", "1.25M"});
  EXPECT_EQ(hinted.out, "ID 6 1.25M\n") << hinted.err;
  EXPECT_EQ(BoardFrames(sim.Log()).BusSpeedsSet(), (std::vector<int>{0x40}));

  sim.ClearLog();
  auto wrong = Ctl({"read", "--port", sim.SlavePath(), "--speed", "625k"});
  EXPECT_EQ(wrong.out, "ID 6 1.25M\n") << wrong.err;
  EXPECT_EQ(BoardFrames(sim.Log()).BusSpeedsSet(), (std::vector<int>{0x20, 0x00, 0x40}));

  sim.ClearLog();
  auto move = Ctl({"move", "--port", sim.SlavePath(), "--id", "6", "--speed", "115.2k", "8000"});
  EXPECT_EQ(move.status, 0) << move.err;
  EXPECT_EQ(move.out, "ID 6 1.25M moved to 8000\n");  // where the servo answered
  EXPECT_EQ(sim.Servo().position, 8000);
  EXPECT_EQ(BoardFrames(sim.Log()).BusSpeedsSet(), (std::vector<int>{0x00, 0x20, 0x40}));
}

TEST(PalvekctlTest, ALaterRunStartsWhereTheLastLeftOffUntilForgotten) {
  const std::filesystem::path state =
      std::filesystem::temp_directory_path() / ("palvek-ctl-state-" + std::to_string(::getpid()));
  std::filesystem::remove_all(state);
  ProcessOptions remembering;
  remembering.env = {{"PALVEK_STATE_DIR", state.string()}};
  SimHost sim(Servo(6, 2));
  const auto read = [&](const ProcessOptions& options) {
    sim.ClearLog();
    const ProcessResult r = Ctl({"read", "--port", sim.SlavePath()}, options);
    EXPECT_EQ(r.out, "ID 6 1.25M\n") << r.err;
    return BoardFrames(sim.Log()).BusSpeedsSet();
  };
  EXPECT_EQ(read(remembering), (std::vector<int>{0x00, 0x20, 0x40})) << "nothing kept yet";
  EXPECT_EQ(read(remembering), (std::vector<int>{0x40}));
  EXPECT_EQ(read({}), (std::vector<int>{0x00, 0x20, 0x40})) << "PALVEK_STATE_DIR empty: off";

  const ProcessResult forgot = Ctl({"forget", "--port", sim.SlavePath(), "--json"}, remembering);
  EXPECT_EQ(forgot.status, 0) << forgot.err;
  EXPECT_EQ(Json(forgot.out), R"({"ok": true})");
  EXPECT_EQ(read(remembering), (std::vector<int>{0x00, 0x20, 0x40}));
  // Without --json, forget says what it forgot.
  const ProcessResult told = Ctl({"forget", "--port", sim.SlavePath()}, remembering);
  EXPECT_EQ(told.status, 0) << told.err;
  EXPECT_EQ(told.out, "forgot what was remembered of " + sim.SlavePath() +
                          " (the board's rate, the servo's speed and ID)\n");
  EXPECT_EQ(Ctl({"forget"}, remembering).out, "forgot what was remembered of every adapter\n");
  std::filesystem::remove_all(state);
}

// A link to a board that has gone resolves to nothing: the adapter behind it is found by the
// name it was opened by.
TEST(PalvekctlTest, ForgetFindsAnAdapterByItsNameOnceItIsGoneAndSaysWhenNothingMatches) {
  const std::filesystem::path state =
      std::filesystem::temp_directory_path() / ("palvek-ctl-forget-" + std::to_string(::getpid()));
  std::filesystem::remove_all(state);
  std::filesystem::create_directories(state);
  ProcessOptions remembering;
  remembering.env = {{"PALVEK_STATE_DIR", state.string()}};
  const std::string link = (state / "board").string();
  {
    SimOptions options = Servo(6, 2);
    options.linkPath = link;
    SimHost sim(options);
    const ProcessResult read = Ctl({"read", "--port", link}, remembering);
    ASSERT_EQ(read.status, 0) << read.err;
  }
  const auto remembered = [&] {
    std::ifstream in(state / "ports");
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
  };
  ASSERT_EQ(remembered(), 2) << "the header and the adapter";

  const ProcessResult forgot = Ctl({"forget", "--port", link, "--json"}, remembering);
  EXPECT_EQ(forgot.status, 0) << forgot.err;
  EXPECT_EQ(forgot.out, "{\"ok\": true}\n");
  EXPECT_EQ(remembered(), 1);

  const ProcessResult again = Ctl({"forget", "--port", link}, remembering);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "palvekctl: nothing is remembered of " + link + "\n");
  const ProcessResult json = Ctl({"forget", "--port", link, "--json"}, remembering);
  EXPECT_EQ(json.status, 1);
  EXPECT_TRUE(Contains(json.out, R"("reason": "not_remembered")")) << json.out;
  std::filesystem::remove_all(state);
}

TEST(PalvekctlTest, DoctorChecksThePortAndWithProbeFindsBoardAndServo) {
  SimHost sim(Servo(9, 1, 625000));
  const ProcessResult probed = Ctl({"doctor", "--port", sim.SlavePath(), "--probe", "--json"});
  EXPECT_EQ(probed.status, 0) << probed.out << probed.err;
  const std::string json = Json(probed.out);
  for (const char* part :
       {R"("check": "rate 1250000", "detail": "set and read back", "status": "ok")",
        R"("check": "board at 115200", "detail": "no answer", "status": "info")",
        R"("check": "board at 625000", "detail": "answered", "status": "ok")",
        R"("check": "servo at 625k", "detail": "ID 9", "status": "ok")", R"("ok": true)",
        // What was found, as fields.
        R"("board_rate": 625000)", R"("servo_id": 9)", R"("servo_speed": "625k")",
        R"("servo_speed_index": 1)"})
    EXPECT_TRUE(Contains(json, part)) << part << "\n" << json;
  EXPECT_EQ(sim.Servo().id, 9) << "the probe writes nothing to the servo";

  // palvekctl's own words only, never the serial component's in brackets.
  EXPECT_EQ(Ctl({"read", "--port", "/dev/palvek-no-such-port"}).err,
            "palvekctl: port /dev/palvek-no-such-port does not exist. Check the cable and the port "
            "name (palvekctl ports lists the ports).\n");
  const ProcessResult absent = Ctl({"doctor", "--port", "/dev/palvek-no-such-port"});
  EXPECT_EQ(absent.status, 1);
  EXPECT_TRUE(Contains(absent.out,
                       "problem  adapter  /dev/palvek-no-such-port does not exist\n"
                       "           fix: "))
      << absent.out;

  SimHost silent(Servo(9, 1));
  silent.SetServo({9, 1, sim::DefaultRom(1), 7500, false});
  const ProcessResult noServo = Ctl({"doctor", "--port", silent.SlavePath(), "--probe"});
  EXPECT_EQ(noServo.status, 1);
  EXPECT_TRUE(Contains(noServo.out, "problem  servo")) << noServo.out;
  EXPECT_TRUE(Contains(noServo.out, "info     servo at 625k ")) << noServo.out;
  // Nor does read: both say what lies beyond the board's reach.
  const ProcessResult read = Ctl({"read", "--port", silent.SlavePath()});
  for (const std::string& said : {noServo.out, read.err}) {
    EXPECT_TRUE(Contains(said,
                         "a bus speed other than these three cannot be found through this "
                         "board"))
        << said;
  }
}

// doctor looks for the board as the start-up of a read does, so that it finds every board a read
// finds: one that answers only after the quick round's wait, and one still busy with the send of a
// run that was killed while the board waited on the servo.
TEST(PalvekctlTest, DoctorFindsTheBoardsAReadFinds) {
  // doctor --probe finds the board at `rate` and the servo at `speed` with `id`.
  const auto doctorFinds = [](const std::string& port, int rate, const std::string& speed, int id) {
    const ProcessResult r = Ctl({"doctor", "--port", port, "--probe", "--json"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string json = Json(r.out);
    for (const std::string& part : {R"("check": "board at )" + std::to_string(rate) +
                                        R"(", "detail": "answered", "status": "ok")",
                                    R"("check": "servo at )" + speed + R"(", "detail": "ID )" +
                                        std::to_string(id) + R"(", "status": "ok")"})
      EXPECT_TRUE(Contains(json, part)) << part << "\n" << json;
  };
  {
    SimOptions slow = Servo(9, 1, 625000);
    slow.lateReplyMs = 250;
    TestSimHost sim(slow);
    sim.SetFault(sim::Fault::LateReply, 0x20);
    doctorFinds(sim.SlavePath(), 625000, "625k", 9);
  }
  std::atomic<int> child{0};
  std::atomic<bool> killing{false};
  SimOptions options = Servo(0, 0);
  options.realistic = true;  // a send no servo answers keeps the board busy for 1.5 s
  options.onFrame = [&](const sim::LogEntry& entry) {
    if (!killing || !entry.fromHost || entry.frame.size() < 2 || entry.frame[1] != 0x0E) return;
    killing = false;
    while (child.load() == 0) std::this_thread::yield();
    ::kill(child.load(), SIGKILL);
  };
  TestSimHost sim(options);
  ASSERT_EQ(Ctl({"read", "--port", sim.SlavePath()}).status, 0);
  killing = true;
  ProcessOptions run;
  run.started = [&](int pid) { child = pid; };
  Ctl({"move", "--port", sim.SlavePath(), "--id", "3", "9000"}, run);
  ASSERT_FALSE(killing) << "the move never sent its position";
  doctorFinds(sim.SlavePath(), 1250000, "115.2k", 0);
}

TEST(PalvekctlTest, MoveSendsOnePositionLimitedToTheRange) {
  // A read leaves the board started and at the servo's bus speed, as the desktop program's does.
  TestSimHost sim(Servo(3, 2));
  ASSERT_EQ(Ctl({"read", "--port", sim.SlavePath()}).status, 0);
  // The bus speed is the board's, as it tells when asked.
  auto r = Ctl({"move", "--port", sim.SlavePath(), "--id", "3", "9000"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ID 3 1.25M moved to 9000\n");
  EXPECT_EQ(sim.Servo().position, 9000);

  auto json = Ctl({"move", "--json", "--port", sim.SlavePath(), "--id", "3", "20000"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Json(json.out),
            R"({"id": 3, "ok": true, "position": 11500, "speed": "1.25M", "speed_index": 2})");
  EXPECT_EQ(sim.Servo().position, 11500);
}

// A move without --id is for the servo last found through the adapter, else for ID 0; whatever
// becomes of it names the ID it was for.
TEST(PalvekctlTest, AMoveWithoutAnIdIsForTheServoLastFound) {
  const std::filesystem::path state =
      std::filesystem::temp_directory_path() / ("palvek-ctl-move-" + std::to_string(::getpid()));
  std::filesystem::remove_all(state);
  ProcessOptions remembering;
  remembering.env = {{"PALVEK_STATE_DIR", state.string()}};
  ProcessOptions forgetful;
  forgetful.env = {{"PALVEK_STATE_DIR", ""}};
  TestSimHost sim(Servo(7, 1));
  ASSERT_EQ(Ctl({"read", "--port", sim.SlavePath()}, remembering).status, 0);
  const auto moved = Ctl({"move", "--port", sim.SlavePath(), "8000"}, remembering);
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(moved.out, "ID 7 625k moved to 8000\n");
  EXPECT_EQ(sim.Servo().position, 8000);

  const auto unknown = Ctl({"move", "--port", sim.SlavePath(), "9000"}, forgetful);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(Contains(unknown.err, "no servo with ID 0 answered")) << unknown.err;
  EXPECT_EQ(sim.Servo().position, 8000);

  sim.SetFault(sim::Fault::Silent);
  const auto silent = Ctl({"move", "--port", sim.SlavePath(), "9000"}, remembering);
  EXPECT_EQ(silent.status, 1);
  EXPECT_EQ(silent.err.rfind("palvekctl: ID 7: the board did not take the position command", 0), 0u)
      << silent.err;
  std::filesystem::remove_all(state);
}

TEST(PalvekctlTest, PortsListsDevicePathsAndJson) {
  auto text = Ctl({"ports"});
  EXPECT_EQ(text.status, 0) << text.err;
  for (std::size_t start = 0; start < text.out.size();) {
    const std::size_t end = text.out.find('\n', start);
    EXPECT_EQ(text.out.compare(start, 5, "/dev/"), 0) << text.out;
    start = end == std::string::npos ? text.out.size() : end + 1;
  }
  auto json = Ctl({"ports", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(Json(json.out).front(), '[');
}

// Holds a port the way an exclusive program does.
class PortHolder {
 public:
  explicit PortHolder(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    ::ioctl(fd_, TIOCEXCL);
  }
  ~PortHolder() { ::close(fd_); }

 private:
  int fd_;
};

// One row of the exit status table: a ctest test of its own, named by `name`.
struct ExitCase {
  const char* name;
  SimOptions sim;
  bool silentBoard;
  bool holdPort;
  std::vector<std::string> args;  // "PORT" stands for the simulator's port
  int status;
  const char* reason;
  const char* says;  // part of the message on stderr
};

void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<ExitCase> ExitCases() {
  SimOptions noServo;
  noServo.servoPresent = false;
  return {
      {"Usage", {}, false, false, {"read", "--port", "PORT", "--id", "3"}, 2, "usage", "--id"},
      {"AbsentPort",
       {},
       false,
       false,
       {"read", "--port", "/dev/palvek-absent"},
       3,
       "port_absent",
       "does not exist"},
      {"NoSerialPort",
       {},
       false,
       false,
       {"read", "--port", "/dev/null"},
       3,
       "port_unusable",
       "/dev/null"},
      {"BusyPort", {}, false, true, {"read", "--port", "PORT"}, 3, "port_busy", "cli_tests"},
      {"NoBoard", {}, true, false, {"read", "--port", "PORT"}, 1, "no_board", "no board"},
      {"NoServo", noServo, false, false, {"read", "--port", "PORT"}, 1, "no_servo", "no servo"},
      {"NoServoToWrite",
       noServo,
       false,
       false,
       {"write", "--port", "PORT", "--id", "1", "--speed", "625k"},
       1,
       "no_servo",
       "no servo"},
      {"BoardNotStartedBeforeAMove",
       {},
       false,
       false,
       {"move", "--port", "PORT", "7500"},
       1,
       "move_not_answered",
       "read first"},
  };
}

class PalvekctlExitStatus : public testing::TestWithParam<ExitCase> {};

TEST_P(PalvekctlExitStatus, NamesTheKindOfFailure) {
  const ExitCase& c = GetParam();
  TestSimHost sim(c.sim);
  if (c.silentBoard) sim.SetFault(sim::Fault::Silent);
  std::optional<PortHolder> holder;
  if (c.holdPort) holder.emplace(sim.SlavePath());
  std::vector<std::string> args = c.args;
  for (auto& a : args) {
    if (a == "PORT") a = sim.SlavePath();
  }
  auto text = Ctl(args);
  EXPECT_EQ(text.status, c.status) << text.err;
  EXPECT_EQ(text.out, "");
  EXPECT_TRUE(Contains(text.err, c.says)) << text.err;

  args.push_back("--json");
  auto json = Ctl(args);
  EXPECT_EQ(json.status, c.status);
  const std::string parsed = Json(json.out);
  EXPECT_TRUE(Contains(parsed, "\"ok\": false")) << parsed;
  EXPECT_TRUE(Contains(parsed, std::string("\"reason\": \"") + c.reason + "\"")) << parsed;
}

INSTANTIATE_TEST_SUITE_P(Rows, PalvekctlExitStatus, testing::ValuesIn(ExitCases()),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                           return std::string(info.param.name);
                         });

// A user outside the serial ports' group: the port's device refuses them, and palvekctl names the
// fix. Root may open anything, so as root palvekctl runs as nobody, from a copy nobody can reach.
TEST(PalvekctlTest, PortWithoutPermissionNamesTheGroupToJoin) {
  namespace fs = std::filesystem;
  TestSimHost sim(Servo(4, 1));
  std::vector<std::string> command = {PALVEKCTL_PATH};
  fs::path copyDir;
  if (::geteuid() == 0) {
    std::string dir = (fs::temp_directory_path() / "palvek-denied-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    copyDir = dir;
    fs::permissions(copyDir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::copy_file(PALVEKCTL_PATH, copyDir / "palvekctl");
    command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
               (copyDir / "palvekctl").string()};
  } else {
    ASSERT_EQ(::chmod(sim.SlavePath().c_str(), 0), 0);
  }
  for (const bool json : {false, true}) {
    std::vector<std::string> argv = command;
    for (const char* a : {"read", "--port"}) argv.push_back(a);
    argv.push_back(sim.SlavePath());
    if (json) argv.push_back("--json");
    ProcessOptions options;
    options.env = kEnglish;
    const auto r = RunProcess(argv, options);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(Contains(r.err, "not permitted to open port " + sim.SlavePath())) << r.err;
    EXPECT_TRUE(Contains(r.err, "dialout") && Contains(r.err, "log in again")) << r.err;
    if (json) {
      EXPECT_TRUE(Contains(Json(r.out), "\"reason\": \"port_denied\"")) << r.out;
    }
  }
  // The advice follows the device: the group that may read and write it, or what its mode
  // lacks. Only root can give the device to another group.
  const struct group* uucp = ::getgrnam("uucp");
  if (!copyDir.empty() && uucp != nullptr) {
    struct Case {
      gid_t gid;
      mode_t mode;
      std::string says;
    };
    const Case cases[] = {
        {uucp->gr_gid, 0660, "Join the device's group, uucp (sudo usermod -aG uucp $USER), and "},
        {0, 0600, "The device's mode (0600, owner root, group root) lets no group open it"},
    };
    for (const Case& c : cases) {
      ASSERT_EQ(::chown(sim.SlavePath().c_str(), 0, c.gid), 0);
      ASSERT_EQ(::chmod(sim.SlavePath().c_str(), c.mode), 0);
      std::vector<std::string> argv = command;
      for (const std::string& a : {std::string("read"), std::string("--port"), sim.SlavePath()})
        argv.push_back(a);
      ProcessOptions options;
      options.env = kEnglish;
      const auto r = RunProcess(argv, options);
      EXPECT_EQ(r.status, 3) << r.err;
      EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    }
  }
  if (!copyDir.empty()) fs::remove_all(copyDir);
}

// A path that is no serial device is named for what it is, by doctor and by a command on it.
// /dev/tty is run for without a controlling terminal (setsid), where it opens nothing.
TEST(PalvekctlTest, WhatIsNoSerialDeviceIsSaidToBeNone) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("palvek-not-serial-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "file") << "";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {(dir / "file").string(), "a regular file"},
      {dir.string(), "a directory"},
      {(dir / "fifo").string(), "a FIFO"},
      {"/dev/null", "a memory device (as /dev/null is)"},
      {"/dev/tty", "the terminal of whichever program opens it (or none)"},
  };
  for (const auto& [path, what] : cases) {
    SCOPED_TRACE(path);
    ProcessOptions options;
    options.env = kEnglish;
    const auto doctor = RunProcess({"setsid", PALVEKCTL_PATH, "doctor", "--port", path}, options);
    EXPECT_EQ(doctor.status, 1);
    EXPECT_EQ(doctor.out, path + "\n  problem  adapter  " + path + " is " + what +
                              ", not a serial device\n           fix: name the board's port: "
                              "palvekctl ports lists them\n");
    const auto read = RunProcess({"setsid", PALVEKCTL_PATH, "read", "--port", path}, options);
    EXPECT_EQ(read.status, 3);
    EXPECT_TRUE(Contains(read.err, "port " + path + " is not a serial device.")) << read.err;
    EXPECT_FALSE(Contains(read.err, "does not exist")) << read.err;
  }
  fs::remove_all(dir);
}

// A port name typed with control characters never reaches the terminal raw: a clear-screen
// in it comes back escaped, in every message that names the port.
TEST(PalvekctlTest, APortNameIsEchoedWithItsControlCharactersEscaped) {
  const std::string port = "/dev/palvek-\x1b[2J-absent";
  const std::string shown = "/dev/palvek-\\x1b[2J-absent";
  const std::vector<std::vector<std::string>> commands = {{"read", "--port", port},
                                                          {"doctor", "--port", port},
                                                          {"forget", "--port", port},
                                                          {"read", "--port", "COM\x1b[2J"}};
  for (const auto& args : commands) {
    const ProcessResult r = Ctl(args);
    SCOPED_TRACE(args.front());
    EXPECT_EQ((r.out + r.err).find('\x1b'), std::string::npos) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(args[2] == port ? shown : "COM\\x1b[2J"), std::string::npos)
        << r.out << r.err;
  }
}

// Text converted as the system's own iconv converts it.
std::string Encoded(const std::string& utf8, const std::string& codeset) {
  ProcessOptions o;
  o.input = utf8;
  return RunProcess({"iconv", "-f", "UTF-8", "-t", codeset}, o).out;
}

// A user whose locale keeps EUC-JP or Shift_JIS reads palvekctl's Japanese in that encoding; one
// whose locale has no room for Japanese reads English, though Japanese was asked for. JSON stays
// UTF-8. The locales are made for the test (localedef), as few systems carry them.
TEST(PalvekctlTest, JapaneseReachesALocaleOfAnotherEncodingInItsOwn) {
  namespace fs = std::filesystem;
  const fs::path locales =
      fs::temp_directory_path() / ("palvek-locales-" + std::to_string(::getpid()));
  fs::create_directories(locales);
  struct Case {
    const char* locale;
    const char* source;
    const char* charmap;
    const char* codeset;  // "" when Japanese gives way to English
  };
  const Case cases[] = {
      {"ja_JP.eucJP", "ja_JP", "EUC-JP", "EUC-JP"},
      {"ja_JP.SJIS", "ja_JP", "SHIFT_JIS", "SHIFT_JIS"},
      {"en_US.ISO-8859-1", "en_US", "ISO-8859-1", ""},
  };
  const std::vector<std::string> read = {PALVEKCTL_PATH, "read", "--port", "/dev/palvek-absent"};
  ProcessOptions utf8;
  utf8.env = kEnglish;
  std::vector<std::string> japanese = read;
  japanese.push_back("--lang=ja");
  const ProcessResult inJapanese = RunProcess(japanese, utf8);
  const ProcessResult inEnglish = RunProcess(read, utf8);
  ASSERT_TRUE(Contains(inJapanese.err, "がありません")) << inJapanese.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const ProcessResult made = RunProcess({"localedef", "--no-warnings=ascii", "-i", c.source, "-f",
                                           c.charmap, (locales / c.locale).string()});
    if (made.status != 0) GTEST_SKIP() << "localedef cannot make " << c.locale << ": " << made.err;
    ProcessOptions options;
    options.env = {{"LOCPATH", locales.string()},
                   {"LC_ALL", c.locale},
                   {"LANG", ""},
                   {"LC_MESSAGES", ""},
                   {"PALVEK_LANG", "ja"}};
    const ProcessResult r = RunProcess(read, options);
    EXPECT_EQ(r.status, 3);
    const std::string codeset = c.codeset;
    EXPECT_EQ(r.err, codeset.empty() ? inEnglish.err : Encoded(inJapanese.err, codeset));
    std::vector<std::string> json = read;
    json.push_back("--json");
    std::vector<std::string> jsonInUtf8 = json;
    if (!codeset.empty()) jsonInUtf8.push_back("--lang=ja");
    EXPECT_EQ(RunProcess(json, options).out, RunProcess(jsonInUtf8, utf8).out);
  }
  fs::remove_all(locales);
}

TEST(PalvekctlTest, APortThatGoesAwayIsALineErrorWheneverItGoes) {
  // The board vanishes as one command's frame arrives, as an unplugged adapter would.
  const int commands[] = {0x20 /* the first probe */, 0x0E /* the servo asked, mid-read */};
  for (const int command : commands) {
    TestSimHost sim(Servo(5, 0));
    sim.SetFault(sim::Fault::Vanish, command, 1);
    auto r = Ctl({"read", "--json", "--port", sim.SlavePath()});
    EXPECT_EQ(r.status, 3) << command << r.err;
    EXPECT_TRUE(Contains(Json(r.out), "\"reason\": \"line_error\"")) << command << r.out;
  }
}

// An adapter unplugged part-way through a write: the port went away, and once the ID write has
// gone out, what the servo was left with and how to finish. The unplug comes at the first frame
// of a step, as the simulator sees it.
TEST(PalvekctlTest, AnUnplugDuringAWriteSaysWhatTheServoWasLeftWith) {
  struct Case {
    const char* what;
    bool afterIdSend;  // the unplug waits until the ID write's send has been answered
    int command;       // the frame it comes at
    int idAfter;
    const char* says;  // part of the message
    const char* json;  // what the JSON says of the servo
  };
  const Case cases[] = {
      {"before the ID write", false, board::kMemWriteCommand, 7,
       "Nothing was written to the servo: it still has ID 7 at 625k.",
       R"("old_id": 7, "old_speed": "625k", "reason": "line_error", "rom_written": false, )"
       R"("servo_id": 7, "servo_speed": "625k", "write_progress": "nothing"})"},
      {"between the ID write and the ROM write", true, board::kMemWriteCommand, 12,
       "The servo now answers to ID 12 at 625k, its old speed: the ROM write, which sets the new "
       "speed, was not made. Run the same write again (--id 12 --speed 1.25M) to finish it.",
       R"("old_id": 7, "old_speed": "625k", "reason": "line_error", "rom_written": false, )"
       R"("servo_id": 12, "servo_speed": "625k", "write_progress": "id_written"})"},
      {"as the ROM write goes out", true, -1, 12,
       "went out but was not confirmed, so it answers at 625k or 1.25M.",
       R"("old_id": 7, "old_speed": "625k", "reason": "line_error", "rom_written": null, )"
       R"("servo_id": 12, "servo_speed": null, "write_progress": "rom_sent"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimHost* host = nullptr;
    std::atomic<bool> armed{false};
    bool idPlaced = false;
    bool idSent = false;
    SimOptions options = Servo(7, 1);
    // Runs on the simulator's thread, after the board has dealt with the frame.
    options.onFrame = [&](const sim::LogEntry& entry) {
      if (!entry.fromHost || armed) return;
      const BoardRequest request = BoardFrames::Decode(entry.frame);
      const bool idWrite = request.WritesAt(board::kCommandArea) && request.data[0] == 0xEC;
      const bool romWrite = request.WritesAt(board::kCommandArea) && request.data[0] == 0xCC;
      if (idWrite) idPlaced = true;
      if (idPlaced && request.IsSend()) idSent = true;
      if (!c.afterIdSend && idWrite) {
        host->SetFault(sim::Fault::Vanish, c.command, 1);  // clearing the reply area
      } else if (c.command == -1 && romWrite) {
        host->SetFault(sim::Fault::Vanish, board::kServoSendCommand, 1);
      } else if (c.command != -1 && c.afterIdSend && idSent && request.IsSend()) {
        host->SetFault(sim::Fault::Vanish, c.command, 1);  // the next step's first frame
      } else {
        return;
      }
      armed = true;
    };
    TestSimHost sim(options);
    host = &sim;
    auto r = Ctl({"write", "--json", "--port", sim.SlavePath(), "--id", "12", "--speed", "1.25M"});
    ASSERT_TRUE(armed);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(Contains(r.err, "the port went away while in use")) << r.err;
    EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    const std::string json = Json(r.out);
    EXPECT_TRUE(Contains(json, c.json)) << json;
    EXPECT_EQ(sim.Servo().id, c.idAfter);
    EXPECT_EQ(sim.Servo().speedIndex, 1);
  }
}

// A move to an ID that is not on the bus blames the servo, not the board, and leaves the
// board's bus speed as it was, so that the servo that worked before still does. With --speed,
// every speed was tried and the message says so.
TEST(PalvekctlTest, AMoveToAnIdNotOnTheBusBlamesTheServoAndLeavesTheBusSpeed) {
  struct Case {
    std::vector<std::string> speed;
    const char* says;
    bool advisesSpeed;
  };
  const Case cases[] = {
      {{}, "no servo with ID 6 answered at the board's present bus speed", true},
      {{"--speed", "625k"}, "no servo with ID 6 answered at any bus speed", false},
  };
  for (const Case& c : cases) {
    TestSimHost sim(Servo(5, 1));
    ASSERT_EQ(Ctl({"read", "--port", sim.SlavePath()}).status, 0);
    const std::uint8_t busSpeed = sim.Memory(0x0001);
    std::vector<std::string> args{"move", "--port", sim.SlavePath(), "--id", "6", "9000"};
    args.insert(args.end(), c.speed.begin(), c.speed.end());
    auto r = Ctl(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    EXPECT_EQ(Contains(r.err, "give --speed"), c.advisesSpeed) << r.err;
    EXPECT_EQ(sim.Memory(0x0001), busSpeed);
    EXPECT_EQ(Ctl({"move", "--port", sim.SlavePath(), "--id", "5", "8000"}).status, 0);
    EXPECT_EQ(sim.Servo().position, 8000);
  }
}

// A board answers a send to a servo that is not there only once it has given up on the servo
// (the realistic simulator after 1.5 s). Every run waits for that answer, so that none is left to
// be taken for the next run's: each says which servo did not answer, and a speed search goes on
// through every speed.
TEST(PalvekctlTest, AMoveToAnAbsentIdSaysSoOnEveryRun) {
  SimOptions options = Servo(0, 0);
  options.realistic = true;
  TestSimHost sim(options);
  ASSERT_EQ(Ctl({"read", "--port", sim.SlavePath()}).status, 0);
  for (int run = 0; run < 3; ++run) {
    auto r = Ctl({"move", "--json", "--port", sim.SlavePath(), "--id", "3", "9000"});
    EXPECT_EQ(r.status, 1) << run << r.err;
    const std::string json = Json(r.out);
    EXPECT_TRUE(Contains(json, "no servo with ID 3 answered at the board's present bus speed"))
        << run << json;
    EXPECT_TRUE(Contains(json, R"("reason": "move_not_answered")")) << run << json;
  }
  auto search = Ctl(
      {"move", "--lang", "ja", "--port", sim.SlavePath(), "--id", "3", "--speed", "1.25M", "9000"});
  EXPECT_EQ(search.status, 1) << search.err;
  EXPECT_TRUE(Contains(search.err, "(115.2k, 625k, 1.25M) でもID 3 のサーボが応答しません"))
      << search.err;
  EXPECT_EQ(sim.Servo().position, 7500);
  EXPECT_EQ(Ctl({"move", "--port", sim.SlavePath(), "--id", "0", "8000"}).status, 0);
  EXPECT_EQ(sim.Servo().position, 8000);
}

// A stop during move --speed (Ctrl-C, or SIGTERM as `timeout` sends it) waits until the board's
// bus speed is back as it was: the next plain move still reaches the servo.
TEST(PalvekctlTest, AStopDuringAMoveSearchPutsTheBusSpeedBackFirst) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    std::atomic<int> child{0};
    std::atomic<bool> armed{false};
    std::atomic<bool> stopped{false};
    SimOptions options = Servo(5, 1);
    options.onFrame = [&](const sim::LogEntry& entry) {
      if (!armed || !entry.fromHost || stopped) return;
      // The search's first bus speed, 1.25M, at which the servo does not listen.
      const BoardRequest request = BoardFrames::Decode(entry.frame);
      if (!request.WritesAt(board::kBusSpeedAddress) || request.data.size() != 1) return;
      stopped = true;
      while (child.load() == 0) std::this_thread::yield();
      ::kill(child.load(), signal);
    };
    TestSimHost sim(options);
    ASSERT_EQ(Ctl({"read", "--port", sim.SlavePath()}).status, 0);  // bus speed at the servo's
    const std::uint8_t busSpeed = sim.Memory(board::kBusSpeedAddress);
    armed = true;
    ProcessOptions run;
    run.started = [&](int pid) { child = pid; };
    auto r =
        Ctl({"move", "--json", "--port", sim.SlavePath(), "--id", "5", "--speed", "1.25M", "9000"},
            run);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_TRUE(Contains(r.err, "putting the board's bus speed back first")) << r.err;
    EXPECT_TRUE(Contains(Json(r.out), "\"reason\": \"interrupted\"")) << r.out;
    EXPECT_EQ(sim.Memory(board::kBusSpeedAddress), busSpeed);
    EXPECT_EQ(Ctl({"move", "--port", sim.SlavePath(), "--id", "5", "8000"}).status, 0);
    EXPECT_EQ(sim.Servo().position, 8000);
  }
}

// Another program names itself as it likes: its terminal escapes reach neither the terminal nor
// the JSON raw.
TEST(PalvekctlTest, AHoldersControlCharactersAreShownEscaped) {
  SimHost sim(Servo(5, 0));
  const pid_t holder = ForkHolding(sim.SlavePath(), O_RDWR, false, "evil\x1b[2J");
  ASSERT_GT(holder, 0);
  auto r = Ctl({"read", "--json", "--port", sim.SlavePath()});
  KillNow(holder);
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(Contains(r.err, "(evil\\x1b[2J (pid ")) << r.err;
  EXPECT_TRUE(Contains(r.out, "(evil\\\\x1b[2J (pid ")) << r.out;  // the backslash, in JSON
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find("\\u001b"), std::string::npos);
}

TEST(PalvekctlTest, ASymlinkLoopIsNamedAsOne) {
  const std::string path = testing::TempDir() + "palvek-loop-" + std::to_string(::getpid());
  ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0);
  auto r = Ctl({"read", "--json", "--port", path});
  ::unlink(path.c_str());
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(Contains(r.err, "loop of symbolic links")) << r.err;
  EXPECT_TRUE(Contains(Json(r.out), "\"reason\": \"port_absent\"")) << r.out;
}

TEST(PalvekctlTest, HelpAndVersionSucceed) {
  auto help = Ctl({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: palvekctl", 0), 0u);
  auto version = Ctl({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("palvekctl ", 0), 0u);
  EXPECT_TRUE(Contains(Json(Ctl({"--version", "--json"}).out), "\"version\": \"")) << version.out;
}

// A usage error is its one line and the way to the help, in the language chosen; the help
// itself is asked for.
TEST(PalvekctlTest, AUsageErrorIsOneLineAndTheWayToTheHelp) {
  const auto bad = Ctl({"frobnicate"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "palvekctl: unknown command 'frobnicate' (one of ports, read, write, move, "
            "assign, forget, doctor)\nTry 'palvekctl --help'.\n");
  const auto range = Ctl({"write", "--port", "/dev/x", "--id", "40", "--speed", "625k"});
  EXPECT_EQ(range.status, 2);
  EXPECT_EQ(range.err,
            "palvekctl: ID 40 is out of range (servo IDs are 0 to 31)\nTry 'palvekctl --help'.\n");
  const auto ja = Ctl({"read", "--lang", "ja"});
  EXPECT_EQ(ja.err,
            "palvekctl: オプション --port が必要です\n"
            "使い方は 'palvekctl --help' で表示します。\n");
}

// A port named as `ls /dev` shows it is the device, unless a file of that name is here; palvekctl
// says which it took.
TEST(PalvekctlTest, ABarePortNameIsTheDeviceWhenNoSuchFileIsHere) {
  const std::string name = "palvek-bare-" + std::to_string(::getpid());
  const auto absent = Ctl({"read", "--port", name});
  EXPECT_EQ(absent.status, 3);
  EXPECT_TRUE(Contains(absent.err, "palvekctl: no file " + name + " here: trying /dev/" + name +
                                       "\npalvekctl: port /dev/" + name + " does not exist."))
      << absent.err;
  std::ofstream(name) << "";
  const auto here = Ctl({"read", "--port", name});
  std::filesystem::remove(name);
  EXPECT_EQ(here.status, 3);
  EXPECT_EQ(here.err.find("/dev/"), std::string::npos) << here.err;
  EXPECT_TRUE(Contains(here.err, "port " + name + " is not a serial device.")) << here.err;
}

TEST(PalvekctlTest, ProgressLineOnlyOnATerminal) {
  TestSimHost sim(Servo(4, 1));
  ProcessOptions terminal;
  terminal.stderrTerminal = true;
  auto shown = Ctl({"read", "--port", sim.SlavePath()}, terminal);
  EXPECT_EQ(shown.status, 0);
  EXPECT_TRUE(Contains(shown.err, "\r\x1b[K[")) << shown.err;
  EXPECT_TRUE(Contains(shown.err, "/12 ")) << shown.err;
  // Its step labels follow the locale.
  EXPECT_TRUE(Contains(shown.err, "initialise the Tarnel board")) << shown.err;
  EXPECT_FALSE(Contains(shown.err, "Tarnelの初期化")) << shown.err;
  terminal.env = {{"LANG", "ja_JP.UTF-8"}};
  auto japanese = Ctl({"read", "--port", sim.SlavePath()}, terminal);
  EXPECT_TRUE(Contains(japanese.err, "Tarnelの初期化")) << japanese.err;

  auto piped = Ctl({"read", "--port", sim.SlavePath()});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");

  // write --verify says that it checks before its second bar starts from 0 again.
  terminal.env = {};
  auto verified = Ctl(
      {"write", "--verify", "--port", sim.SlavePath(), "--id", "6", "--speed", "1.25M"}, terminal);
  EXPECT_EQ(verified.status, 0) << verified.err;
  const std::size_t checking = verified.err.find("palvekctl: checking: reading ID 6 1.25M back");
  ASSERT_NE(checking, std::string::npos) << verified.err;
  EXPECT_NE(verified.err.rfind("22/22", checking), std::string::npos) << verified.err;
  EXPECT_NE(verified.err.find(" 0/12", checking), std::string::npos) << verified.err;
}

// Ctrl-C in the middle of a read takes its half-drawn progress line off before palvekctl ends.
TEST(PalvekctlTest, CtrlCTakesAHalfDrawnProgressLineOff) {
  std::atomic<int> child{0};
  std::atomic<int> frames{0};
  SimOptions options = Servo(4, 2);
  options.onFrame = [&](const sim::LogEntry& entry) {
    if (!entry.fromHost || ++frames != 4) return;  // the search has begun
    while (child.load() == 0) std::this_thread::yield();
    ::kill(child.load(), SIGINT);
  };
  TestSimHost sim(options);
  ProcessOptions run;
  run.stderrTerminal = true;
  run.started = [&](int pid) { child = pid; };
  const auto r = Ctl({"read", "--port", sim.SlavePath()}, run);
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  ASSERT_TRUE(Contains(r.err, "/12 ")) << r.err;  // a bar was drawn
  EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\x1b[K") << r.err;
}

TEST(PalvekctlTest, MonitorLinesGoToStderrOnly) {
  TestSimHost sim(Servo(4, 0));
  auto r = Ctl({"read", "--monitor", "--json", "--port", sim.SlavePath()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Json(r.out), R"({"id": 4, "ok": true, "speed": "115.2k", "speed_index": 0})");
  EXPECT_EQ(r.err.rfind("initialise the Tarnel board\n>", 0), 0u) << r.err;
  EXPECT_TRUE(Contains(r.err, "\n< ")) << r.err;
  EXPECT_TRUE(Contains(r.err, "\nRead succeeded\n")) << r.err;
  // The monitor speaks the language of every other text.
  const auto ja = Ctl({"read", "--monitor", "--lang", "ja", "--port", sim.SlavePath()});
  EXPECT_EQ(ja.err.rfind("Tarnelの初期化\n>", 0), 0u) << ja.err;
  EXPECT_TRUE(Contains(ja.err, "\n読取成功\n")) << ja.err;
}

// Kana, the ideographs, CJK punctuation and the full-width forms.
bool HasJapanese(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(text[i + 1]);
    // UTF-8 of U+3000-U+30FF is E3 80-83, of U+4E00-U+9FFF E4-E9, of U+FF00-U+FFEF EF BC-BF.
    if ((a == 0xE3 && b >= 0x80 && b <= 0x83) || (a >= 0xE4 && a <= 0xE9) ||
        (a == 0xEF && b >= 0xBC && b <= 0xBF))
      return true;
  }
  return false;
}

// The English words in a Japanese text: runs of letters, leaving out what is no English of
// ours. Names the user types or the system gives stay as they are in both languages:
// options and paths (after '-' or '/'), units after a number ("625k", "16 ms"), hex bytes,
// names in capitals (ID, ROM, USB, PALVEK_LANG), and the few words below.
std::vector<std::string> EnglishWords(const std::string& text) {
  static const std::set<std::string> kNames = {
      "palvekctl", "palvek", "ports", "read",   "write", "move",  "assign", "forget",
      "doctor",    "ja",     "en",    "bit",    "ms",    "root",  "q",      "Ctrl",
      "COMn",      "Tarnel", "Vossa", "Vossa0", "true",  "false", "null"};
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    const auto letter = [&](std::size_t at) {
      return at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]));
    };
    if (!letter(i)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
      ++end;
    const std::string word = text.substr(i, end - i);
    const char before = i > 0 ? text[i - 1] : ' ';
    const bool named =
        before == '-' || before == '/' || before == '.' ||
        std::isdigit(static_cast<unsigned char>(before)) ||
        (word.size() <= 2 && word.find_first_not_of("0123456789ABCDEF") == std::string::npos) ||
        word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos ||
        kNames.count(word) != 0;
    if (!named) words.push_back(word);
    i = end;
  }
  return words;
}

// JSON without its keys and the values scripts compare against, which are the same in every
// language; the texts for people stay.
std::string WithoutJsonNames(const std::string& json) {
  static const std::set<std::string> kNamed = {"check", "status", "reason", "result", "speed"};
  std::string kept;
  bool dropValue = false;
  for (std::size_t i = 0; i < json.size();) {
    if (json[i] != '"') {
      kept += json[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
    const std::string text = json.substr(i, end + 1 - i);
    const bool key = json.compare(end + 1, 1, ":") == 0;
    if (key) {
      dropValue = kNamed.count(text.substr(1, text.size() - 2)) != 0;
    } else if (!dropValue) {
      kept += text;
    } else {
      dropValue = false;
    }
    i = end + 1;
  }
  return kept;
}

// Every command, its successes and its failures, in one language shows nothing of the other:
// English chosen under a Japanese locale, and Japanese chosen by the locale.
// Each language is a ctest test of its own; in it the commands run one after another on the
// same state, as a person would give them.
class PalvekctlLanguage : public testing::TestWithParam<bool> {};

TEST_P(PalvekctlLanguage, EveryCommandSpeaksOnlyTheChosenLanguage) {
  const bool japanese = GetParam();
  const std::filesystem::path state =
      std::filesystem::temp_directory_path() / ("palvek-ctl-lang-" + std::to_string(::getpid()));
  SimOptions noServo;
  noServo.servoPresent = false;
  TestSimHost empty(noServo);
  std::filesystem::remove_all(state);
  TestSimHost sim(Servo(5, 1));
  const std::string port = sim.SlavePath();
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},
      {"read", "--id", "40"},
      {"ports"},
      {"read", "--port", port, "--monitor"},
      {"write", "--port", port, "--id", "6", "--speed", "1.25M", "--verify", "--monitor"},
      {"write", "--port", port, "--id", "6", "--speed", "1.25M"},
      {"move", "--port", port, "8000", "--monitor"},
      {"move", "--port", port, "--id", "9", "--speed", "625k", "9000"},
      {"assign", "--port", port, "--from", "7", "--to", "8"},
      {"doctor", "--port", port, "--probe"},
      {"doctor", "--port", port, "--probe", "--json"},
      {"forget", "--port", port},
      {"forget", "--port", port},
      {"doctor", "--port", "/dev/palvek-absent"},
      {"read", "--port", "/dev/palvek-absent"},
      {"read", "--port", empty.SlavePath(), "--json"},
  };
  for (std::vector<std::string> args : commands) {
    if (!japanese) args.insert(args.end(), {"--lang", "en"});
    ProcessOptions options;
    options.env = {{"LANG", "ja_JP.UTF-8"}, {"PALVEK_STATE_DIR", state.string()}};
    options.stderrTerminal = true;                 // the progress line too
    if (args[0] == "assign") options.input = "q";  // ends its wait
    const ProcessResult r = Ctl(args, options);
    const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
    std::string shown = (json ? WithoutJsonNames(r.out) : r.out) + r.err;
    for (const std::string erase : {"\r\x1b[K", "\x1b[K"})
      for (std::size_t at; (at = shown.find(erase)) != std::string::npos;)
        shown.erase(at, erase.size());
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    if (japanese) {
      EXPECT_EQ(EnglishWords(shown), std::vector<std::string>{}) << shown;
    } else {
      EXPECT_FALSE(HasJapanese(shown)) << shown;
    }
  }
  std::filesystem::remove_all(state);
}

INSTANTIATE_TEST_SUITE_P(Rows, PalvekctlLanguage, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Japanese" : "English");
                         });

// The bash completion offers each command the options its usage line names, so that the two
// cannot drift apart, and the values the options take.
TEST(PalvekctlTest, BashCompletionOffersWhatTheUsageNames) {
  const std::string script =
      std::string(PALVEK_SOURCE_DIR) + "/packaging/completions/palvekctl.bash";
  // The words of line, the last one being completed: what bash offers, sorted.
  const auto offered = [&](const std::string& line) {
    const ProcessResult r = RunProcess(
        {"bash", "-c",
         "source \"$0\"; read -ra COMP_WORDS <<< \"$1\"; [[ $1 == *' ' ]] && COMP_WORDS+=(''); "
         "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _palvekctl; "
         "printf '%s\n' \"${COMPREPLY[@]}\" | sort | tr '\n' ' '",
         script, line});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  EXPECT_EQ(offered("palvekctl re"), "read ");
  EXPECT_EQ(offered("palvekctl write --speed "), "1.25M 115.2k 625k ");
  EXPECT_EQ(offered("palvekctl doctor --lang "), "en ja ");
  const std::string usage = Ctl({"--help"}).out;
  for (const char* command : {"ports", "read", "write", "move", "assign", "forget", "doctor"}) {
    SCOPED_TRACE(command);
    const std::size_t at = usage.find(std::string("palvekctl ") + command + " ");
    ASSERT_NE(at, std::string::npos) << usage;
    const std::string line = usage.substr(at, usage.find('\n', at) - at);
    std::set<std::string> named = {"--lang"};  // every command takes it
    for (std::size_t dash = line.find("--"); dash != std::string::npos;
         dash = line.find("--", dash + 2)) {
      const std::size_t end = line.find_first_of(" ]", dash);
      named.insert(line.substr(dash, end - dash));
    }
    std::string expected;
    for (const std::string& option : named) expected += option + " ";
    EXPECT_EQ(offered(std::string("palvekctl ") + command + " --"), expected);
  }
}

// Problems are red on a terminal, unless NO_COLOR asks for none; never in a pipe.
TEST(PalvekctlTest, ProblemsAreColouredOnATerminalOnly) {
  const std::vector<std::string> args = {"read", "--port", "/dev/palvek-absent"};
  ProcessOptions terminal;
  terminal.stderrTerminal = true;
  EXPECT_TRUE(Contains(Ctl(args, terminal).err, "\x1b[31mpalvekctl: port /dev/palvek-absent"));
  terminal.env = {{"NO_COLOR", "1"}};
  EXPECT_FALSE(Contains(Ctl(args, terminal).err, "\x1b[")) << "NO_COLOR";
  EXPECT_FALSE(Contains(Ctl(args).err, "\x1b[")) << "a pipe";
}

TEST(PalvekctlTest, MessagesFollowTheLocale) {
  SimOptions noServo;
  noServo.servoPresent = false;
  TestSimHost sim(noServo);
  ProcessOptions japanese;
  japanese.env = {{"LANG", "ja_JP.UTF-8"}};
  auto ja = Ctl({"read", "--port", sim.SlavePath()}, japanese);
  EXPECT_EQ(ja.status, 1);
  EXPECT_TRUE(Contains(ja.err, "サーボが応答しません")) << ja.err;

  // LC_ALL decides over LANG.
  ProcessOptions overridden;
  overridden.env = {{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}};
  auto en = Ctl({"read", "--port", sim.SlavePath()}, overridden);
  EXPECT_TRUE(Contains(en.err, "no servo answered")) << en.err;

  // The last step is named in the message's language.
  EXPECT_TRUE(Contains(ja.err, "(最後の手順: Vossa0にID読取コマンドを送信)")) << ja.err;
  EXPECT_TRUE(Contains(en.err, "(last step: ask the servo for its ID)")) << en.err;

  // PALVEK_LANG decides over the locale, --lang over both; a usage error speaks it too.
  ProcessOptions chosen;
  chosen.env = {{"LANG", "ja_JP.UTF-8"}, {"PALVEK_LANG", "en"}};
  EXPECT_TRUE(Contains(Ctl({"read", "--port", sim.SlavePath()}, chosen).err, "no servo answered"));
  EXPECT_TRUE(Contains(Ctl({"read", "--lang", "ja", "--port", sim.SlavePath()}, chosen).err,
                       "サーボが応答しません"));
  const ProcessResult usage = Ctl({"reed", "--lang=ja"}, chosen);
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err.rfind("palvekctl: 不明なコマンド 'reed'", 0), 0u) << usage.err;
}

}  // namespace
}  // namespace palvek::test
