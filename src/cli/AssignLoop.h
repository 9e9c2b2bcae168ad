// palvekctl assign: gives a range of IDs to servos that the person at the board connects one
// after another. Each wait is a read repeated every short while; each servo gets the core's own
// write and a check read. The loop knows nothing of terminals or signals: the person is an
// interface, so the whole run can be driven in-process against the simulator.
//
// Threads: the UI thread only, like the servo operations it runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/AssignProgress.h"
#include "cli/AssignRules.h"
#include "cli/CliSinks.h"
#include "cli/Messages.h"
#include "servo/Failures.h"
#include "servo/ServoOperations.h"

namespace palvek::cli {

struct AssignSettings {
  int from = 0;
  int to = 31;
  std::optional<int> speedIndex;  // the speed to give; the one each servo answers at when unset
};

// One servo as the run dealt with it.
struct ServoRecord {
  // Unchecked: written, but the check read could not be made (the board's replies to it came
  // disturbed); counted as given, as the servo most likely holds its new ID.
  enum class Result { Assigned, AlreadySet, Unchecked, Failed };
  Result result = Result::Assigned;
  int number = 0;  // counts the servos done, from 1; a failed one has the number it would get
  int oldId = -1;
  int oldSpeed = -1;
  int newId = -1;
  int newSpeed = -1;
  // A failed write, or an unchecked one: why, in the user's words and as the JSON reason.
  std::string message;
  std::string reason;
  std::optional<ServoLeft> left;  // what a write that failed left the servo with
};

// What the loop is waiting for the person to do.
enum class AssignAsk {
  Connect,      // connect the servo for the ID, alone
  Disconnect,   // take away the servo that now has the ID (or put the next one in its place)
  Reconnect,    // a write failed: reconnect that servo, or connect another, to try the ID again
  AlreadyDone,  // the servo found already has the ID from this run: take it away
  StillThere,   // the servo that was given the ID still answers beside another: take it away
};

class AssignPerson {
 public:
  virtual ~AssignPerson() = default;
  // Shows what the person is asked to do and waits up to ms for them. True when they asked to
  // stop (q, or a stop request such as Ctrl-C).
  virtual bool Wait(AssignAsk ask, int id, int ms) = 0;
  // Takes the request off the screen, before a write's progress or a line of output.
  virtual void Clear() = 0;
  // Whether they asked to stop (q) since the last wait, looked at without waiting.
  virtual bool QuitPressed() = 0;
  // A stop request (Ctrl-C, SIGTERM) has arrived; it was held while a write ran.
  virtual bool StopRequested() const = 0;
  // A write (and its check) begins or has ended: a stop request meanwhile waits for it.
  virtual void WriteUnderWay(bool /*underWay*/) {}
};

// Where each servo goes as it is done (failed attempts included).
class AssignSink {
 public:
  virtual ~AssignSink() = default;
  virtual void Servo(const ServoRecord& record) = 0;
};

struct AssignOutcome {
  enum class End { Done, Quit, Interrupted, Failed };
  End end = End::Done;
  std::vector<ServoRecord> servos;  // the servos done, in order
  std::vector<int> notGiven;        // the IDs of the range no servo received
  // A run that failed: the exit status, the JSON reason and the message.
  int status = 0;
  std::string reason;
  std::string message;
  std::optional<ServoLeft> left;   // a write that ended the run: what it left the servo with
  bool stoppedAfterWrite = false;  // the stop request arrived while a write ran
};

class AssignLoop {
 public:
  // The ms between two reads while waiting.
  static constexpr int kPollMs = 200;

  // host: the operations' own, through which a stop request ends a look or a write that has
  // not yet changed the servo.
  AssignLoop(ServoOperations& ops, CliHost& host, AssignProgress& progress,
             const Messages& messages, AssignPerson& person, AssignSink& sink)
      : ops_(ops),
        host_(host),
        progress_(progress),
        msgs_(messages),
        person_(person),
        sink_(sink) {}

  AssignOutcome Run(const AssignSettings& settings);

 private:
  using Seen = BusServo;
  // What one read found. Unknown: the read failed, and the run has ended with its reason.
  struct Looked {
    enum class Kind { Servo, None, Unknown };
    Kind kind = Kind::Unknown;
    Seen servo{-1, -1};
  };
  enum class Given { Done, Failed, Ended };

  Looked Look();
  // The operations with the receive timeout put back afterwards: they raise it for their slow
  // steps and leave it raised, and a board that went quiet would then take that long to notice
  // at every later look.
  OperationResult Read();
  OperationResult Write(int id, int speed);
  // Decides whether the servo found may be written, addressing the one named first when the
  // rules ask for it. Nothing when the run ended, or the address could not be made.
  std::optional<AssignDecision> Decide(const Seen& servo);
  // Addresses a servo the run did; nothing when the board did not take the commands.
  std::optional<bool> Address(const Seen& servo);
  bool Stopping();
  bool Pause(AssignAsk ask, int id);
  std::optional<Seen> WaitForServo(AssignAsk ask, int id);
  bool WaitUntilGone(std::optional<Seen> servo, AssignAsk ask, int id);
  // Until a servo the run did no longer answers its address (or the bus is quiet): a read would
  // not notice it go while another servo answers in its place.
  bool WaitUntilUnanswered(const Seen& servo);
  Given Give(const Seen& servo, int id, int speed);
  void End(AssignOutcome::End end);
  void EndWithFailure(const FailureOutcome& failure);
  // Whether the port's device went away, asked after the serial component raised.
  DeviceGoneProbe DeviceProbe();
  // A read or a write that failed, as the run reports it.
  FailureOutcome FailureOf(const OperationResult& r);
  void Report(const ServoRecord& record);

  ServoOperations& ops_;
  CliHost& host_;
  AssignProgress& progress_;
  const Messages& msgs_;
  AssignPerson& person_;
  AssignSink& sink_;
  AssignOutcome outcome_;
  bool ended_ = false;
  AssignHistory history_;  // the servos done in this run, for the rules
};

}  // namespace palvek::cli
