// palvekctl assign: the loop driven in-process against the simulator, with the person at the
// board played by a script; its output; its command line; and the executable end to end.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <thread>
#include <utility>

#include "cli/AssignLoop.h"
#include "cli/AssignReport.h"
#include "cli/CliArgs.h"
#include "cli/CliRun.h"
#include "cli/CliSinks.h"
#include "sim/SimHost.h"
#include "tests/cli/ProcessRunner.h"
#include "tests/support/BoardFrames.h"
#include "tests/support/Conformance.h"
#include "tests/support/SimLink.h"

namespace palvek::test {
namespace {

using cli::AssignAsk;
using cli::AssignOutcome;
using cli::ServoRecord;
using End = AssignOutcome::End;

// What a stream written through a FILE* has received so far.
class Captured {
 public:
  Captured() : file_(open_memstream(&data_, &size_)) {}
  ~Captured() {
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

std::string Request(AssignAsk ask, int id) {
  const char* names[] = {"connect", "disconnect", "reconnect", "already", "still"};
  return std::string(names[static_cast<int>(ask)]) + " " + std::to_string(id);
}

// The person at the board: each step of the script runs while they are shown its request, on
// the first wait for it or as many waits later as the step says. A step may swap servos, set
// faults, or answer q. A request the script does not expect next fails the test.
class ScriptedPerson final : public cli::AssignPerson {
 public:
  struct Step {
    std::string request;  // "connect 3"
    std::function<void()> act;
    bool quit = false;
    int afterWaits = 0;
  };

  explicit ScriptedPerson(std::deque<Step> script) : script_(std::move(script)) {}

  bool Wait(AssignAsk ask, int id, int) override {
    if (everyWait) everyWait();
    const std::string request = Request(ask, id);
    if (requests.empty() || requests.back() != request) {
      requests.push_back(request);
      waits_ = 0;
      if (script_.empty() || script_.front().request != request) {
        ADD_FAILURE() << "unexpected request: " << request;
        return true;
      }
    } else {
      ++waits_;
    }
    while (!script_.empty() && script_.front().request == request &&
           script_.front().afterWaits <= waits_) {
      const Step step = std::move(script_.front());
      script_.pop_front();
      if (step.act) step.act();
      quit_ = step.quit;
    }
    return quit_;
  }
  void Clear() override {
    if (stopAtWrite) stop = true;  // cleared before every write
  }
  bool StopRequested() const override { return stop || (stopWhen && stopWhen()); }
  bool QuitPressed() override { return std::exchange(quitPressed, false); }

  std::vector<std::string> requests;  // in order, each once
  bool stop = false;                  // Ctrl-C
  bool stopAtWrite = false;
  std::function<bool()> stopWhen;  // Ctrl-C, once this says so
  bool quitPressed = false;        // q, pressed while the loop was not waiting
  std::function<void()> everyWait;

 private:
  std::deque<Step> script_;
  int waits_ = 0;
  bool quit_ = false;
};

sim::ServoState NewServo(int id, int speedIndex) {
  sim::ServoState servo;
  servo.id = id;
  servo.speedIndex = speedIndex;
  servo.rom = sim::DefaultRom(speedIndex);
  return servo;
}

sim::SimOptions NoServo() {
  sim::SimOptions options;
  options.servoPresent = false;
  return options;
}

// One run of the loop on the simulator, as palvekctl assign sets it up, its output captured.
struct AssignRun {
  explicit AssignRun(std::deque<ScriptedPerson::Step> script, bool json = false,
                     cli::Language language = cli::Language::English, bool terminal = false,
                     sim::SimOptions board = NoServo())
      : link(std::move(board)),
        messages(language),
        console(err.file(), terminal),
        progress(console, language),
        host(language),
        ops(link.comm, link.ui, monitor, progress, host),
        person(std::move(script)),
        report(output, console, messages, json) {}

  AssignOutcome Run(int from, int to, std::optional<int> speed) {
    cli::AssignLoop loop(ops, host, progress, messages, person, report);
    const cli::AssignSettings settings{from, to, speed};
    AssignOutcome outcome = loop.Run(settings);
    report.Summary(settings, outcome);
    return outcome;
  }

  SimLink link;
  sim::SimHost& sim = link.sim;
  cli::Messages messages;
  Captured out;
  cli::Output output{out.file()};
  Captured err;
  cli::Console console;
  cli::CliMonitor monitor{nullptr};
  cli::AssignProgress progress;
  cli::CliHost host;
  ServoOperations ops;
  ScriptedPerson person;
  cli::AssignReport report;
};

// A step that pulls the servo on the board out, or plugs it back in, as it is.
std::function<void()> Plugged(AssignRun*& run, bool present) {
  return [&run, present] {
    sim::ServoState servo = run->sim.Servo();
    servo.present = present;
    run->sim.SetServo(servo);
  };
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(AssignLoopTest, ThreeServosOneAlreadySetOneFailingFirst) {
  AssignRun* run = nullptr;
  auto connect = [&run](sim::ServoState servo) {
    return [&run, servo] { run->sim.SetServo(servo); };
  };
  AssignRun r({
      {"connect 1", connect(NewServo(0, 0))},
      {"disconnect 1", Plugged(run, false)},
      {"connect 2", connect(NewServo(2, 2))},  // has its ID and the speed already
      // Swapped for the next at once, whose ROM image will not read back whole.
      {"disconnect 2",
       [&run] {
         run->sim.SetServo(NewServo(0, 1));
         run->sim.SetFault(sim::Fault::PartialRom, 0x0E, -1);
       }},
      {"reconnect 3",
       [&run] {
         run->sim.ClearFaults();
         sim::ServoState servo = run->sim.Servo();
         servo.present = false;
         run->sim.SetServo(servo);
       }},
      {"connect 3", Plugged(run, true)},
      {"disconnect 3", Plugged(run, false)},
      {"connect 4", {}, true},
  });
  run = &r;
  const AssignOutcome outcome = r.Run(1, 4, 2);

  EXPECT_EQ(outcome.end, End::Quit);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.notGiven, std::vector<int>{4});
  EXPECT_EQ(r.sim.Servo().id, 3);
  EXPECT_EQ(r.sim.Servo().speedIndex, 2);
  // The failed servo had its ID written before the ROM read failed: it came back as ID 3 at its
  // old speed, and was given the same ID again, never the next one.
  EXPECT_EQ(r.out.Text(),
            "servo 1: ID 0 at 115.2k -> ID 1 at 1.25M\n"
            "servo 2: ID 2 at 1.25M already, left as it is\n"
            "servo 3: ID 3 at 625k -> ID 3 at 1.25M\n"
            "\n"
            "servo  old ID  old speed  new ID  new speed\n"
            "1      0       115.2k     1       1.25M\n"
            "2      2       1.25M      2       1.25M      already set\n"
            "3      3       625k       3       1.25M\n"
            "IDs not given: 4\n");
  EXPECT_TRUE(Contains(r.err.Text(),
                       "palvekctl: servo 3 (ID 0 at 625k) was not given ID 3: the "
                       "servo was found, but the write stopped part-way"))
      << r.err.Text();
}

TEST(AssignLoopTest, WithoutASpeedEachServoKeepsItsOwn) {
  AssignRun* run = nullptr;
  AssignRun r({
      {"connect 30", [&run] { run->sim.SetServo(NewServo(0, 1)); }},
      {"disconnect 30", [&run] { run->sim.SetServo(NewServo(0, 2)); }},
  });
  run = &r;
  const AssignOutcome outcome = r.Run(30, 31, std::nullopt);
  EXPECT_EQ(outcome.end, End::Done);
  ASSERT_EQ(outcome.servos.size(), 2u);
  EXPECT_EQ(outcome.servos[0].newSpeed, 1);
  EXPECT_EQ(outcome.servos[1].newSpeed, 2);
  // The last servo is not waited out: the run ends as soon as it is done.
  EXPECT_EQ(r.person.requests, (std::vector<std::string>{"connect 30", "disconnect 30"}));
  EXPECT_TRUE(Contains(r.out.Text(), "every ID from 30 to 31 was given\n"));
}

TEST(AssignLoopTest, ABoardThatMissesAProbeRoundIsNotTakenForTheServoGone) {
  // A board restarting as a servo is plugged in misses the quick probes; the full round that
  // follows in the same look finds it again.
  AssignRun* run = nullptr;
  AssignRun r({
      {"connect 1", [&run] { run->sim.SetServo(NewServo(0, 0)); }},
      {"disconnect 1", [&run] { run->sim.SetFault(sim::Fault::Silent, -1, 1); }},
      {"disconnect 1", Plugged(run, false), false, 2},
      {"connect 2", {}, true},
  });
  run = &r;
  const AssignOutcome outcome = r.Run(1, 2, 2);
  EXPECT_EQ(outcome.end, End::Quit);
  EXPECT_EQ(outcome.servos.size(), 1u);
  EXPECT_EQ(r.sim.Servo().id, 1);
}

TEST(AssignLoopTest, AWritesProgressLineSpeaksThePersonsLanguage) {
  for (const cli::Language language : {cli::Language::English, cli::Language::Japanese}) {
    const bool english = language == cli::Language::English;
    SCOPED_TRACE(english ? "English" : "Japanese");
    AssignRun* run = nullptr;
    AssignRun r(
        {{"connect 1", [&run] { run->sim.SetServo(NewServo(0, 0)); }}, {"disconnect 1", {}, true}},
        false, language, true);
    run = &r;
    r.Run(1, 2, 2);
    const std::string drawn = r.err.Text();
    EXPECT_EQ(Contains(drawn, "prepare the servo's new ID"), english) << drawn;
    EXPECT_EQ(Contains(drawn, "ID書込コマンドを配置"), !english) << drawn;
  }
}

// Whether the ID write for `id` has gone out: its send followed its placing.
bool IdWriteSent(const sim::SimHost& sim, int id) {
  const BoardFrames frames(sim.Log());
  bool placed = false;
  for (const SentFrame& f : frames.Sent()) {
    if (f.request.WritesAt(board::kCommandArea)) placed = f.request.data[0] == 0xE0 + id;
    if (placed && f.request.IsSend()) return true;
  }
  return false;
}

// A stop request ends the run at once, a write that has not yet changed the servo included; one
// that comes once the ID write has gone out waits for the write and its check.
TEST(AssignLoopTest, AStopRequestEndsTheRunAtOnceUnlessAWriteHasBegun) {
  enum class At { BeforeTheIdWrite, AfterTheIdWrite, BetweenServos };
  struct Case {
    const char* name;
    At at;
    int servos;  // done by the end
    bool stoppedAfterWrite;
  };
  for (const Case c : {Case{"before the ID write", At::BeforeTheIdWrite, 0, false},
                       Case{"after the ID write", At::AfterTheIdWrite, 1, true},
                       Case{"between servos", At::BetweenServos, 1, false}}) {
    SCOPED_TRACE(c.name);
    AssignRun* run = nullptr;
    AssignRun r({
        {"connect 1", [&run] { run->sim.SetServo(NewServo(0, 0)); }},
        {"disconnect 1", [&run, &c] { run->person.stop = c.at == At::BetweenServos; }},
    });
    run = &r;
    r.person.stopAtWrite = c.at == At::BeforeTheIdWrite;
    if (c.at == At::AfterTheIdWrite) r.person.stopWhen = [&r] { return IdWriteSent(r.sim, 1); };
    const AssignOutcome outcome = r.Run(1, 3, 2);
    EXPECT_EQ(outcome.end, End::Interrupted);
    EXPECT_EQ(outcome.status, 130);
    EXPECT_EQ(outcome.stoppedAfterWrite, c.stoppedAfterWrite);
    ASSERT_EQ(outcome.servos.size(), static_cast<std::size_t>(c.servos));
    EXPECT_EQ(r.sim.Servo().id, c.servos == 1 ? 1 : 0);
    EXPECT_EQ(r.sim.Servo().speedIndex, c.servos == 1 ? 2 : 0);
    const std::vector<int> notGiven =
        c.servos == 1 ? std::vector<int>{2, 3} : std::vector<int>{1, 2, 3};
    EXPECT_EQ(outcome.notGiven, notGiven);
  }
}

// A check read whose replies came disturbed leaves the servo written but not checked, as write
// --verify says it: counted as given, its ID never offered again, and the run goes on.
TEST(AssignLoopTest, AServoWhoseCheckReadWasDisturbedIsGivenButNotChecked) {
  AssignRun* run = nullptr;
  std::atomic<bool> idSent{false};
  std::atomic<bool> armed{false};
  bool idPlaced = false;
  sim::SimOptions options = NoServo();
  // The first start-up after the ID write is the check read's.
  options.onFrame = [&](const sim::LogEntry& e) {
    const BoardRequest request = BoardFrames::Decode(e.frame);
    if (!e.fromHost || armed) return;
    if (request.WritesAt(board::kCommandArea)) idPlaced = request.data[0] == 0xE1;
    if (idPlaced && request.IsSend()) idSent = true;
    if (!idSent || !request.IsStartUp()) return;
    armed = true;
    run->sim.SetFault(sim::Fault::WrongChecksum, board::kMemReadCommand, 1);
  };
  AssignRun r(
      {{"connect 1", [&run] { run->sim.SetServo(NewServo(0, 0)); }}, {"disconnect 1", {}, true}},
      true, cli::Language::English, false, options);
  run = &r;
  const AssignOutcome outcome = r.Run(1, 3, 2);
  ASSERT_TRUE(armed);
  EXPECT_EQ(outcome.end, End::Quit);
  ASSERT_EQ(outcome.servos.size(), 1u);
  EXPECT_EQ(outcome.servos[0].result, ServoRecord::Result::Unchecked);
  EXPECT_EQ(outcome.notGiven, (std::vector<int>{2, 3}));
  EXPECT_EQ(r.sim.Servo().id, 1);
  EXPECT_EQ(r.sim.Servo().speedIndex, 2);
  const std::string out = r.out.Text();
  EXPECT_TRUE(Contains(out, R"({"ok": false, "servo": 1, "result": "unchecked")")) << out;
  EXPECT_TRUE(Contains(out, R"("reason": "verify_not_made")")) << out;
  EXPECT_TRUE(Contains(r.err.Text(),
                       "palvekctl: servo 1: ID 1 1.25M written, but the check read "
                       "could not be made"))
      << r.err.Text();
}

TEST(AssignLoopTest, ABoardOrPortLostEndsTheRunWithTheServosDoneSoFar) {
  struct Case {
    const char* name;
    std::function<void(sim::SimHost&)> lose;
    int status;
    const char* reason;
    const char* says;
  };
  // The port goes between two reads: the next one fails as it sets the line rate, and must be
  // told as the same loss as a read that could not be made.
  const Case cases[] = {
      {"board silent", [](sim::SimHost& s) { s.SetFault(sim::Fault::Silent); }, 1, "no_board",
       "no board answered"},
      {"port gone", [](sim::SimHost& s) { s.Vanish(); }, 3, "line_error",
       "the port went away while in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssignRun* run = nullptr;
    AssignRun r(
        {
            {"connect 7", [&run] { run->sim.SetServo(NewServo(7, 0)); }},
            {"disconnect 7", [&run, &c] { c.lose(run->sim); }},
        },
        true);
    run = &r;
    int waits = 0;
    r.person.everyWait = [&waits] { ++waits; };
    const AssignOutcome outcome = r.Run(7, 9, std::nullopt);
    EXPECT_EQ(outcome.end, End::Failed);
    // Connect, then disconnect: the look after the loss gives up, with no further wait and look
    // that would double the time the loss takes to be reported.
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_TRUE(Contains(outcome.message, c.says)) << outcome.message;
    // JSON lines: the servo as it was done, then the summary with the failure.
    const std::string out = r.out.Text();
    EXPECT_TRUE(Contains(out, R"({"ok": true, "servo": 1, "result": "already_set", "old_id": 7, )"
                              R"("old_speed": "115.2k", "id": 7, "speed": "115.2k"})"
                              "\n"))
        << out;
    EXPECT_TRUE(Contains(out, R"({"ok": false, "ended": "failed", "error": ")")) << out;
    EXPECT_TRUE(Contains(out, std::string(R"("reason": ")") + c.reason + R"(", "servos": [{)"))
        << out;
    EXPECT_TRUE(Contains(out, R"("not_given": [8, 9]})"
                              "\n"))
        << out;
  }
}

// The index among the host's frames of the first that places `command` in the board's command
// area, -1 for none.
long FirstPlacement(const BoardFrames& frames, const Bytes& command) {
  const std::vector<SentFrame>& sent = frames.Sent();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const BoardRequest& r = sent[i].request;
    if (r.WritesAt(board::kCommandArea) && r.data.size() >= command.size() &&
        std::equal(command.begin(), command.end(), r.data.begin()))
      return static_cast<long>(i);
  }
  return -1;
}

// The ID write reaches every servo at that speed: a servo the run has done must never be in
// reach of one, whether it was left beside the next, put back, or swapped out without a pause.
TEST(AssignLoopTest, AServoLeftBesideTheNextIsAskedAwayBeforeAnyWrite) {
  AssignRun* run = nullptr;
  sim::ServoState whenAsked;
  AssignRun r({
      {"connect 1", [&run] { run->sim.SetServo(NewServo(0, 0)); }},
      // The next servo is plugged in beside the first: the read sees ID 0 (E1 and E0 collide).
      {"disconnect 1",
       [&run] {
         sim::ServoState first = run->sim.Servo();
         first.others = {NewServo(0, 0)};
         run->sim.SetServo(first);
       }},
      {"still 1",
       [&run, &whenAsked] {
         whenAsked = run->sim.Servo();
         run->sim.SetServo(NewServo(0, 0));  // the first one taken away at last
       }},
      {"disconnect 2", {}, true},
  });
  run = &r;
  const AssignOutcome outcome = r.Run(1, 3, std::nullopt);
  EXPECT_EQ(r.person.requests,
            (std::vector<std::string>{"connect 1", "disconnect 1", "still 1", "disconnect 2"}));
  // Nothing was written while both were on the bus.
  EXPECT_EQ(whenAsked.id, 1);
  ASSERT_EQ(whenAsked.others.size(), 1u);
  EXPECT_EQ(whenAsked.others[0].id, 0);
  EXPECT_EQ(whenAsked.others[0].rom, sim::DefaultRom(0));
  EXPECT_EQ(outcome.end, End::Quit);
  ASSERT_EQ(outcome.servos.size(), 2u);
  EXPECT_EQ(r.sim.Servo().id, 2);
  EXPECT_TRUE(Contains(r.out.Text(), "servo 2: ID 0 at 115.2k -> ID 2 at 115.2k\n"))
      << r.out.Text();
}

TEST(AssignLoopTest, AServoPutBackIsNeverRenumbered) {
  AssignRun* run = nullptr;
  AssignRun r({
      {"connect 1", [&run] { run->sim.SetServo(NewServo(0, 0)); }},
      {"disconnect 1", Plugged(run, false)},
      {"connect 2", Plugged(run, true)},  // the same servo back, ID 1 at 1.25M
      // Swapped at once for a new servo, with no quiet bus between.
      {"already 1",
       [&run] {
         run->sim.ClearLog();
         run->sim.SetServo(NewServo(0, 0));
       }},
      {"disconnect 2", {}, true},
  });
  run = &r;
  const AssignOutcome outcome = r.Run(1, 3, 2);
  EXPECT_EQ(r.person.requests, (std::vector<std::string>{"connect 1", "disconnect 1", "connect 2",
                                                         "already 1", "disconnect 2"}));
  ASSERT_EQ(outcome.servos.size(), 2u);
  EXPECT_EQ(outcome.servos[1].oldId, 0);
  EXPECT_EQ(r.sim.Servo().id, 2);
  // The servo that had ID 1 was addressed, and found gone, before the new one was written.
  const BoardFrames frames(r.sim.Log());
  const long addressed = FirstPlacement(frames, {0xA1, 0x00});
  EXPECT_GE(addressed, 0);
  EXPECT_LT(addressed, FirstPlacement(frames, {0xE2, 0x01, 0x01, 0x01}));
}

TEST(AssignLoopTest, QPressedWhileAServoIsFoundStopsTheRunBeforeAnyWrite) {
  AssignRun* run = nullptr;
  AssignRun r({
      {"connect 1",
       [&run] {
         run->sim.SetServo(NewServo(0, 0));
         run->person.quitPressed = true;  // during the read that is about to find it
       }},
  });
  run = &r;
  const AssignOutcome outcome = r.Run(1, 2, 2);
  EXPECT_EQ(outcome.end, End::Quit);
  EXPECT_TRUE(outcome.servos.empty());
  EXPECT_EQ(r.sim.Servo().id, 0);
  EXPECT_EQ(FirstPlacement(BoardFrames(r.sim.Log()), {0xE1, 0x01, 0x01, 0x01}), -1);
}

// Every read and write of the run raises the receive timeout for its slow steps; a board that
// goes quiet must still be noticed at the pace of a single read, not at that raised timeout.
TEST(AssignLoopTest, EveryLookStartsWithTheRunsOwnReceiveTimeout) {
  AssignRun* run = nullptr;
  AssignRun r({
      {"connect 1", [&run] { run->sim.SetServo(NewServo(0, 0)); }},
      {"disconnect 1", Plugged(run, false)},
      {"connect 2", [&run] { run->sim.SetFault(sim::Fault::Silent); }, false, 1},
  });
  run = &r;
  std::vector<int> timeouts;
  r.person.everyWait = [&r, &timeouts] { timeouts.push_back(r.link.comm.TimeOutReceive()); };
  const AssignOutcome outcome = r.Run(1, 3, std::nullopt);
  EXPECT_EQ(outcome.end, End::Failed);
  EXPECT_EQ(outcome.reason, "no_board");
  ASSERT_GE(timeouts.size(), 3u);
  for (const int timeout : timeouts) EXPECT_EQ(timeout, 500);
  EXPECT_EQ(r.link.comm.TimeOutReceive(), 500);
}

TEST(AssignReportTest, SummaryInJapaneseKeepsItsColumnsAligned) {
  Captured out;
  cli::Output output(out.file());
  Captured err;
  cli::Console console(err.file(), false);
  const cli::Messages ja(cli::Language::Japanese);
  cli::AssignReport report(output, console, ja, false);
  AssignOutcome outcome;
  outcome.end = End::Quit;
  outcome.servos = {{ServoRecord::Result::Assigned, 1, 0, 0, 12, 2, "", "", std::nullopt},
                    {ServoRecord::Result::AlreadySet, 2, 13, 1, 13, 1, "", "", std::nullopt}};
  outcome.notGiven = {14, 15, 16, 20};
  report.Summary({12, 20, std::nullopt}, outcome);
  EXPECT_EQ(out.Text(),
            "\n"
            "サーボ  旧ID  旧速度  新ID  新速度\n"
            "1       0     115.2k  12    1.25M\n"
            "2       13    625k    13    625k    設定済みのまま\n"
            "設定されなかったID: 14-16, 20\n");
}

TEST(AssignReportTest, IdRangesAndDisplayWidth) {
  EXPECT_EQ(cli::IdRanges({}), "");
  EXPECT_EQ(cli::IdRanges({4}), "4");
  EXPECT_EQ(cli::IdRanges({1, 3, 4, 5, 9, 10}), "1, 3-5, 9-10");
  EXPECT_EQ(cli::DisplayWidth("ID 3"), 4u);
  EXPECT_EQ(cli::DisplayWidth("新ID"), 4u);
  EXPECT_EQ(cli::DisplayWidth("〜é"), 3u);
}

// A request is redrawn in place after a spinner: a line that wraps on an 80-column terminal
// would leave a copy of itself at every turn.
TEST(AssignReportTest, RequestsFitOnAnEightyColumnLine) {
  for (const auto language : {cli::Language::English, cli::Language::Japanese}) {
    const cli::Messages m(language);
    for (const std::string& request :
         {m.AssignConnect(31), m.AssignDisconnect(31), m.AssignReconnect(31),
          m.AssignAlreadyDone(31), m.AssignStillThere(31)}) {
      EXPECT_LE(cli::DisplayWidth(request) + 2, 80u) << request;
    }
  }
}

TEST(AssignArgsTest, TakesItsRangeAndRefusesWhatDoesNotFit) {
  const cli::ParsedArgs good = cli::ParseArgs({"assign", "--port", "/dev/x", "--from", "3"});
  ASSERT_TRUE(good.options) << static_cast<int>(good.error->kind);
  EXPECT_EQ(good.options->command, cli::Command::Assign);
  EXPECT_EQ(good.options->from, 3);
  EXPECT_EQ(good.options->to, 31);
  EXPECT_FALSE(good.options->speedIndex);

  using Kind = cli::UsageError::Kind;
  const std::pair<std::vector<std::string>, Kind> bad[] = {
      {{"assign", "--port", "/dev/x"}, Kind::MissingOption},
      {{"assign", "--port", "/dev/x", "--from", "9", "--to", "8"}, Kind::BadRange},
      {{"assign", "--port", "/dev/x", "--from", "1", "--to", "32"}, Kind::IdOutOfRange},
      {{"assign", "--port", "/dev/x", "--from", "1", "--id", "2"}, Kind::NotForCommand},
      {{"assign", "--port", "/dev/x", "--from", "1", "--monitor"}, Kind::NotForCommand},
      {{"read", "--port", "/dev/x", "--from", "1"}, Kind::NotForCommand},
  };
  for (const auto& [args, kind] : bad) {
    const cli::ParsedArgs parsed = cli::ParseArgs(args);
    ASSERT_FALSE(parsed.options) << args.back();
    EXPECT_EQ(parsed.error->kind, kind) << args.back();
  }
}

// The executable: q on standard input ends the run, Ctrl-C during a write waits for it.
const std::vector<std::pair<std::string, std::string>> kEnglish = {
    {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "C.UTF-8"}, {"PALVEK_LANG", ""}};

// q is already there when the first servo is found: the run stops before it writes anything.
TEST(AssignExecutableTest, QOnStandardInputEndsTheRunWithItsSummary) {
  sim::SimOptions options;
  options.servoId = 0;
  TestSimHost sim(options);
  ProcessOptions run;
  run.env = kEnglish;
  run.input = "q";
  const ProcessResult r = RunProcess({PALVEKCTL_PATH, "assign", "--port", sim.SlavePath(), "--from",
                                      "5", "--to", "6", "--speed", "625k", "--json"},
                                     run);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, R"({"ok": true, "ended": "quit", "servos": [], "not_given": [5, 6]})"
                   "\n");
  EXPECT_EQ(sim.Servo().id, 0);
}

// Ctrl-C once the ID write for ID 5 has gone out: the write and its check end first. Before,
// while the write still looks for the servo: the run ends at once, nothing written, and its JSON
// says it did not do what it was asked to.
TEST(AssignExecutableTest, CtrlCEndsTheRunAtOnceUnlessAWriteHasBegun) {
  for (const bool afterIdWrite : {true, false}) {
    SCOPED_TRACE(afterIdWrite ? "after the ID write" : "before the ID write");
    std::atomic<int> child{0};
    std::atomic<bool> interrupted{false};
    bool placed = false;
    int startUps = 0;
    sim::SimOptions options;
    options.onFrame = [&](const sim::LogEntry& e) {
      const BoardRequest request = BoardFrames::Decode(e.frame);
      if (!e.fromHost || interrupted) return;
      // ID 5's write command: E5 01 01 01.
      if (request.WritesAt(board::kCommandArea))
        placed = request.data == Bytes{0xE5, 0x01, 0x01, 0x01};
      // The first start-up is the look that finds the servo, the second the write's own.
      if (request.IsStartUp()) ++startUps;
      if (afterIdWrite ? !(placed && request.IsSend()) : startUps != 2) return;
      interrupted = true;
      while (child.load() == 0) std::this_thread::yield();
      ::kill(child.load(), SIGINT);
    };
    TestSimHost sim(options);
    ProcessOptions run;
    run.env = kEnglish;
    run.started = [&](int pid) { child = pid; };
    std::vector<std::string> args{PALVEKCTL_PATH, "assign", "--port",  sim.SlavePath(),
                                  "--from",       "5",      "--speed", "1.25M"};
    if (!afterIdWrite) args.push_back("--json");
    const ProcessResult r = RunProcess(args, run);
    ASSERT_TRUE(interrupted);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_TRUE(Contains(r.err, "palvekctl: stopping")) << r.err;
    // The write is promised to end first only where one is under way.
    EXPECT_EQ(Contains(r.err, "once the write under way has finished"), afterIdWrite) << r.err;
    if (afterIdWrite) {
      EXPECT_TRUE(Contains(r.err, "stopped on request after the write ended")) << r.err;
      EXPECT_TRUE(Contains(r.out, "servo 1: ID 0 at 115.2k -> ID 5 at 1.25M\n")) << r.out;
      EXPECT_TRUE(Contains(r.out, "IDs not given: 6-31\n")) << r.out;
      EXPECT_EQ(sim.Servo().id, 5);
      EXPECT_EQ(sim.Servo().speedIndex, 2);
    } else {
      EXPECT_TRUE(Contains(r.out, R"({"ok": false, "ended": "interrupted", "servos": [], )"))
          << r.out;
      EXPECT_EQ(sim.Servo().id, 0);
      EXPECT_EQ(sim.Servo().speedIndex, 0);
    }
  }
}

}  // namespace
}  // namespace palvek::test
