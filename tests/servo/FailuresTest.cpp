/*
 * Checks how the record of an operation becomes a failure kind and the message a user reads. Most
 * tests fill in an OperationResult by hand, with a stage, exchanges, an error or a refused rate,
 * and pass it to the judging functions. One test instead runs whole writes against the simulated
 * board with a fault at a chosen step, and follows the result through OperationOutcome to the
 * English message and the desktop program's text. The judging functions weigh the fields in a
 * fixed order, so a test that sets several of them also checks which one wins.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "board/BoardLink.h"
#include "servo/FailureTexts.h"
#include "servo/Failures.h"
#include "tests/support/FaultedRun.h"

namespace palvek {
namespace {

using sim::Fault;

// Sets the command and the verdict alone, so the expectations below rest on these two, the order
// of the records and the fields a test sets itself.
Exchange Record(int command, Exchange::Verdict verdict) {
  Exchange e;
  e.command = command;
  e.verdict = verdict;
  return e;
}

// Each failure a read or a write can meet, told from where it stood and the records of its
// exchanges alone. Where the sequences leave each stage is OperationResults' concern.
TEST(FailuresTest, AReadOrWriteIsToldByWhereItStoodAndWhatTheBoardAnswered) {
  using V = Exchange::Verdict;
  using Stage = OperationResult::Stage;
  // The three commands give different evidence. A fetch or a place is answered by the board for
  // itself, while a declined send shows a board that is there and a servo that did not answer.
  const int place = board::kMemWriteCommand;
  const int fetch = board::kMemReadCommand;
  const int send = board::kServoSendCommand;
  struct Case {
    const char* what;
    Stage stage;
    std::vector<Exchange> exchanges;
    Failure expected;
  };
  // At start-up one accepted fetch is what separates BoardStartFailed from NoBoard. In the search
  // the command that failed last decides: a send left silent still counts as NoServo, while a
  // place left silent or garbled means BoardStopped. The same silent place is BusSpeedNotSwitched
  // once the stage is Finish, so neither the stage nor the records are enough alone.
  const Case cases[] = {
      {"silent line",
       Stage::StartUp,
       {Record(fetch, V::Silent), Record(fetch, V::Silent)},
       Failure::NoBoard},
      // A reply that came cut short or garbled (a late one shows up so, among strays) is no
      // answer, and a board never sent a configuration has none to refuse.
      {"only disturbed replies",
       Stage::StartUp,
       {Record(fetch, V::Short), Record(fetch, V::BadChecksum), Record(fetch, V::Silent)},
       Failure::NoBoard},
      {"start-up configuration not taken",
       Stage::StartUp,
       {Record(fetch, V::Silent), Record(fetch, V::Accepted), Record(place, V::Silent)},
       Failure::BoardStartFailed},
      {"no servo at any speed",
       Stage::Search,
       {Record(fetch, V::Accepted), Record(place, V::Accepted), Record(send, V::Declined),
        Record(place, V::Accepted), Record(send, V::Declined)},
       Failure::NoServo},
      {"the last speed's send unanswered",
       Stage::Search,
       {Record(fetch, V::Accepted), Record(place, V::Accepted), Record(send, V::Silent)},
       Failure::NoServo},
      {"board goes quiet in the search",
       Stage::Search,
       {Record(fetch, V::Accepted), Record(place, V::Accepted), Record(send, V::Declined),
        Record(place, V::Silent)},
       Failure::BoardStopped},
      {"a memory write answered garbled in the search",
       Stage::Search,
       {Record(fetch, V::Accepted), Record(place, V::BadChecksum)},
       Failure::BoardStopped},
      {"write stops after the servo was found",
       Stage::Write,
       {Record(fetch, V::Accepted), Record(send, V::Accepted), Record(send, V::Silent)},
       Failure::WriteIncomplete},
      {"new bus speed not taken",
       Stage::Finish,
       {Record(fetch, V::Accepted), Record(send, V::Accepted), Record(place, V::Silent)},
       Failure::BusSpeedNotSwitched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No error, lost line or closed port is set, since those would be judged ahead of the stage
    // and the exchanges.
    OperationResult r;
    r.stage = c.stage;
    r.exchanges = c.exchanges;
    EXPECT_EQ(ReadOrWriteFailure(r), c.expected);
  }
  // The flag is enough by itself: there are no exchanges here, and the result must not pass for a
  // silent board.
  OperationResult closed;
  closed.portClosed = true;
  EXPECT_EQ(ReadOrWriteFailure(closed), Failure::PortClosed);
}

// Once a write has begun to change the servo, its failure says what the servo was left with, as
// far as the write got: for a lost line as for a board that stopped answering.
TEST(FailuresTest, AFailedWriteTellsWhatItLeftTheServoWith) {
  using Written = OperationResult::Written;
  const int memWrite = board::kMemWriteCommand;
  const int send = board::kServoSendCommand;
  struct Case {
    test::FaultCase run;
    // How far the write got as the host can tell, whereas idAfter is what the simulated servo
    // really has. At IdSent the servo still has ID 3, but the host saw no confirmation, so the
    // message has to name both 3 and 7.
    Written written;
    int idAfter;       // the servo's ID on the simulator afterwards
    const char* says;  // palvekctl's English message ends with it
  };
  // Two cases name the same step, the sending of the ROM write at 1.25M, and differ in the command
  // their fault is tied to. With the send it ends at RomSent, and the message leaves two speeds
  // open; with the memory write it ends at Rom, and the message states 1.25M outright.
  const Case cases[] = {
      {{"lost before the ID write", true, true, "ID書込コマンドを配置", Fault::Vanish, memWrite},
       Written::Nothing,
       3,
       "Nothing was written to the servo: it still has ID 3 at 115.2k."},
      {{"lost as the ID write goes out", true, true, "Vossa0にID書込コマンドを送信", Fault::Vanish,
        send},
       Written::IdSent,
       3,
       "The ID write went out but was not confirmed: the servo now answers to ID 3 or ID 7 at "
       "115.2k, its old speed, and the ROM write, which sets the new speed, was not made. Run the "
       "same write again (--id 7 --speed 1.25M) to finish it."},
      {{"lost between the ID write and the ROM write", true, true, "ROM読取コマンドを配置",
        Fault::Vanish, memWrite},
       Written::Id,
       7,
       "The servo now answers to ID 7 at 115.2k, its old speed: the ROM write, which sets the new "
       "speed, was not made. Run the same write again (--id 7 --speed 1.25M) to finish it."},
      {{"lost as the ROM write goes out", true, true, "Vossa0にROM書込コマンドを送信1.25M",
        Fault::Vanish, send},
       Written::RomSent,
       7,
       "so it answers at 115.2k or 1.25M. Run the same write again (--id 7 --speed 1.25M) to "
       "finish it."},
      {{"lost once the ROM write was taken", true, true, "Vossa0にROM書込コマンドを送信1.25M",
        Fault::Vanish, memWrite},
       Written::Rom,
       7,
       "The servo now has ID 7 at 1.25M."},
      {{"board silent between the ID write and the ROM write", true, true,
        "Vossa0にROM読取コマンドを送信", Fault::Silent, send},
       Written::Id,
       7,
       "the write stopped part-way. (last step: read the servo's settings) The servo now "
       "answers to ID 7 at 115.2k, its old speed: the ROM write, which sets the new speed, was not "
       "made. Run the same write again (--id 7 --speed 1.25M) to finish it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run.what);
    test::FaultedRun run(c.run);
    // Copied before the run, as the comparison below needs the contents from before the write.
    const auto rom = run.link.sim.Servo().rom;
    const OperationResult r = run.Run(c.run);
    ASSERT_EQ(r.status, OperationResult::Status::Failed);
    EXPECT_EQ(r.written, c.written);
    EXPECT_EQ(run.link.sim.Servo().id, c.idAfter);
    // At Rom the servo took the new contents, so they may differ. In the other cases the ROM must
    // be untouched, even at Id, where the servo already answers to ID 7: the simulator keeps the
    // ID in use apart from the ROM.
    if (c.written != Written::Rom) {
      EXPECT_EQ(run.link.sim.Servo().rom, rom);
    }

    const FailureOutcome outcome = OperationOutcome(r, Language::English);
    // A vanished line and a silent board give different failures, yet both must carry what the
    // servo was left with.
    EXPECT_EQ(outcome.failure,
              c.run.fault == Fault::Vanish ? Failure::LineLost : Failure::WriteIncomplete);
    ASSERT_TRUE(outcome.left);
    EXPECT_EQ(outcome.left->written, c.written);
    // Just the end of the message is compared, because its beginning depends on the kind of
    // failure.
    const std::string says = c.says;
    // Must stop the test here: with a message shorter than the expected ending, the unsigned
    // subtraction below would wrap round and substr would throw.
    ASSERT_GE(outcome.message.size(), says.size()) << outcome.message;
    EXPECT_EQ(outcome.message.substr(outcome.message.size() - says.size()), says);
    // The desktop program's reason line tells the same, with its Write button.
    const std::string box = run.host.messages.back().text;
    // The value in left holds facts and no wording, so the one taken from the English outcome can
    // be put into Japanese here.
    EXPECT_NE(box.find(ServoLeftText(*outcome.left, Language::Japanese, ReadNamed::Button)),
              std::string::npos)
        << box;
  }
}

TEST(FailuresTest, AMoveTellsTheBoardFromTheServo) {
  using V = Exchange::Verdict;
  const int place = board::kMemWriteCommand;
  const int send = board::kServoSendCommand;
  struct Case {
    const char* what;
    std::vector<Exchange> exchanges;
    Failure expected;
  };
  // A declined send blames the servo only if the position was placed first: after a declined place
  // the same verdict gives MoveNotAnswered. A silent probe at the start does not count against the
  // board once a later one was accepted. With no exchanges at all there is nothing to blame the
  // servo for, so that is MoveNotAnswered too.
  const Case cases[] = {
      {"no servo behind the board",
       {Record(place, V::Accepted), Record(send, V::Declined)},
       Failure::MoveServoSilent},
      {"no servo, after a probe that brought the link in step",
       {Record(board::kMemReadCommand, V::Silent), Record(board::kMemReadCommand, V::Accepted),
        Record(place, V::Accepted), Record(send, V::Declined)},
       Failure::MoveServoSilent},
      {"silent board",
       {Record(place, V::Silent), Record(send, V::Silent)},
       Failure::MoveNotAnswered},
      {"placing refused",
       {Record(place, V::Declined), Record(send, V::Declined)},
       Failure::MoveNotAnswered},
      {"garbled answer to the send",
       {Record(place, V::Accepted), Record(send, V::BadChecksum)},
       Failure::MoveNotAnswered},
      {"nothing sent", {}, Failure::MoveNotAnswered},
  };
  for (const Case& c : cases) {
    OperationResult move;
    move.exchanges = c.exchanges;
    EXPECT_EQ(MoveFailure(move), c.expected) << c.what;
  }
}

// Asked again just before writing: a servo that no longer answers is the change looked for, a
// board that no longer answers is not.
TEST(FailuresTest, AWriteThatHeardAnotherServoAfterTheQuestionSaysWhatAnswered) {
  using V = Exchange::Verdict;
  // ServoChange{5, 1, -1} reads as ID 5 found at speed index 1, which is 625k, and no servo
  // answering now. The declined send fits that: the board took the memory write and passed on that
  // nobody replied.
  OperationResult r;
  r.stage = OperationResult::Stage::Recheck;
  r.changed = ServoChange{5, 1, -1};
  r.exchanges = {Record(board::kMemWriteCommand, V::Accepted),
                 Record(board::kServoSendCommand, V::Declined)};
  FailureOutcome outcome = OperationOutcome(r, Language::English);
  EXPECT_EQ(outcome.failure, Failure::ServoChanged);
  EXPECT_EQ(outcome.message,
            "asked again just before writing, no servo answered at 625k, where ID 5 was found. "
            "Nothing was written; run write again.");
  // With 7 in the last place another servo answered, and the message must name both IDs.
  r.changed = ServoChange{5, 1, 7};
  r.exchanges.push_back(Record(board::kMemReadCommand, V::Accepted));
  EXPECT_EQ(OperationOutcome(r, Language::Japanese).message,
            "書き込む直前に読み直すと、625k のサーボは ID 5 ではなく ID 7 と応答しました。サーボが"
            "替わったため、何も書き込んでいません。もう一度 write を実行してください。");
  // The change is still recorded in r, but a last exchange left silent outweighs it: without the
  // board's answer nothing can be said about the servo.
  r.exchanges.back().verdict = V::Silent;
  EXPECT_EQ(ReadOrWriteFailure(r), Failure::BoardStopped);
}

// A lost line goes before the serial component's error, and that before the exchanges; the
// device is asked whether it went away only after an error, as asking reads from it.
TEST(FailuresTest, AFailedOperationIsToldInOneOrder) {
  struct Case {
    const char* what;
    bool lineLost;
    const char* error;
    std::optional<bool> deviceGone;  // the probe's answer; nothing: no probe given
    bool rateRefused;
    Failure expected;
    int probes;
  };
  // The counts show when the device is asked: not when the line is already known to be lost, and
  // not without an error, so both of those expect 0. If the device has gone, that also outweighs a
  // refused rate, which becomes LineLost.
  const Case cases[] = {
      {"lost line with an error", true, "timeout", true, false, Failure::LineLost, 0},
      {"error on a device that went", false, "timeout", true, false, Failure::LineLost, 1},
      {"error on a device still there", false, "timeout", false, false, Failure::LineError, 1},
      {"error, nobody asked", false, "timeout", std::nullopt, false, Failure::LineError, 0},
      {"rate refused on a device still there", false, "rate", false, true, Failure::RateRefused, 1},
      {"rate refused by a device that went", false, "rate", true, true, Failure::LineLost, 1},
      {"silent board", false, "", false, false, Failure::NoBoard, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OperationResult r;
    r.lineLost = c.lineLost;
    r.error = c.error;
    if (c.rateRefused) r.refusedRate = RefusedRate{625000, 0};
    // This record alone would give NoBoard, as the last case shows, so the other cases prove that
    // a lost line or an error is judged before the exchanges.
    r.exchanges = {Record(board::kMemReadCommand, Exchange::Verdict::Silent)};
    int probes = 0;
    // Left empty when the case gives no answer; an error then stays LineError, as nobody can say
    // that the device went.
    DeviceGoneProbe probe;
    if (c.deviceGone) {
      probe = [&] {
        ++probes;
        return *c.deviceGone;
      };
    }
    const FailureOutcome outcome = OperationOutcome(r, Language::English, probe);
    EXPECT_EQ(outcome.failure, c.expected);
    // Has to come before the OperationFailure call below, which is given the same probe and may
    // raise the count again.
    EXPECT_EQ(probes, c.probes);
    EXPECT_EQ(OperationFailure(r, probe), c.expected);
  }
  // With an error text but no refusedRate the failure is a plain line error, and the text is
  // passed on as it stands, even though it speaks of a rate.
  OperationResult refused;
  refused.error = "rate refused";
  EXPECT_EQ(OperationOutcome(refused, Language::English).message,
            "the serial port failed during the operation: rate refused");
}

TEST(FailuresTest, ARateTheDriverDidNotTakeIsToldWithWhatItMadeAndTheAdapter) {
  struct Case {
    RefusedRate refused;
    Language language;
    const char* adapter;
    const char* expected;
  };
  // The second number is the rate the driver runs at instead, and 0 means that it gave none:
  // {625000, 0} reads as refused, {625000, 576000} as running at 576,000. An empty adapter drops
  // the parentheses from the sentence.
  const Case cases[] = {
      {{625000, 0},
       Language::English,
       "",
       "the adapter's driver refused 625,000 bit/s. Use an adapter that can run at 115,200, "
       "625,000 and 1,250,000 bit/s."},
      {{1250000, 1152000},
       Language::English,
       "USB 0403:6001, driver ftdi_sio",
       "the adapter's driver (USB 0403:6001, driver ftdi_sio) runs at 1,152,000 bit/s when asked "
       "for 1,250,000 bit/s, too far off for the board to read. Use an adapter that can run at "
       "115,200, 625,000 and 1,250,000 bit/s."},
      {{625000, 0},
       Language::Japanese,
       "USB 0403:6001",
       "アダプタ (USB 0403:6001) のドライバが 625,000 bit/s を受け付けませんでした。115,200・"
       "625,000・1,250,000 bit/s のすべてを出せるアダプタを使ってください。"},
      {{625000, 576000},
       Language::Japanese,
       "",
       "アダプタのドライバは 625,000 bit/s の代わりに 576,000 bit/s "
       "で動きます。ボードが読み取れないほどの違いです。115,200・625,000・1,250,000 bit/s "
       "のすべてを出せるアダプタを使ってください。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(RateRefusedText(c.refused, c.language, c.adapter), c.expected);
  }
  // Once refusedRate is set, the message is built from it, and the text in error does not appear.
  OperationResult r;
  r.error = "Setting the bit rate failed";
  r.refusedRate = RefusedRate{625000, 576000};
  EXPECT_EQ(OperationOutcome(r, Language::English).message,
            RateRefusedText(*r.refusedRate, Language::English));
}

// An empty outcome means that the check passed: ID 3 at speed index 1 is what was asked for. The
// same result held against ID 4 must fail, although the read itself was Done.
TEST(FailuresTest, ACheckReadFailsUnlessItFindsWhatWasWritten) {
  OperationResult found;
  found.status = OperationResult::Status::Done;
  found.id = 3;
  found.speedIndex = 1;
  EXPECT_FALSE(CheckOutcome(found, 3, 1, Language::English));

  const auto other = CheckOutcome(found, 4, 1, Language::English);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->failure, Failure::VerifyMismatch);
  EXPECT_EQ(other->message,
            "verification failed: expected ID 4 625k, the servo answered ID 3 625k");

  // A check read the board answered throughout and no servo did is a mismatch, not a lost board.
  OperationResult none;
  // The accepted read shows that the board is there, and the declined send that no servo replied.
  none.stage = OperationResult::Stage::Search;
  none.exchanges = {Record(board::kMemReadCommand, Exchange::Verdict::Accepted),
                    Record(board::kServoSendCommand, Exchange::Verdict::Declined)};
  const auto missing = CheckOutcome(none, 4, 1, Language::English);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->failure, Failure::VerifyMismatch);
  EXPECT_EQ(missing->message,
            "verification failed: expected ID 4 625k, but no servo answered the check read");

  // One whose replies came disturbed could not be made: the servo may hold what was written.
  const struct {
    Exchange::Verdict verdict;
    const char* why;
  } disturbances[] = {
      {Exchange::Verdict::Silent, "the board did not answer within the receive timeout"},
      {Exchange::Verdict::Short, "a reply from the board came cut short"},
      {Exchange::Verdict::BadChecksum, "a reply from the board had a wrong checksum"},
  };
  for (const auto& d : disturbances) {
    // A fresh copy each time, so that a disturbance does not carry over to the next case and none
    // stays as it was for the lost line below.
    OperationResult disturbed = none;
    // Goes between the accepted read and the declined send, so the last exchange is still a proper
    // answer. One disturbed reply earlier on is enough to make it VerifyNotMade instead of
    // VerifyMismatch.
    disturbed.exchanges.insert(disturbed.exchanges.begin() + 1,
                               Record(board::kServoSendCommand, d.verdict));
    const auto notMade = CheckOutcome(disturbed, 4, 1, Language::English);
    ASSERT_TRUE(notMade);
    EXPECT_EQ(notMade->failure, Failure::VerifyNotMade);
    EXPECT_EQ(notMade->message, std::string("ID 4 625k written, but the check read could not be "
                                            "made: ") +
                                    d.why + ". Run read to check the servo.");
  }

  // The same exchanges gave VerifyMismatch above; the lost line now goes before them.
  none.lineLost = true;
  const auto lost = CheckOutcome(none, 4, 1, Language::English);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->failure, Failure::LineLost);
}

}  // namespace
}  // namespace palvek
