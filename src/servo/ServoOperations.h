// The servo operations from button to message box, less the widgets: the read and write
// sequences with their pauses, progress and monitor lines, and sending a position.
//
// Threads: UI thread only. The state below is owned by that thread and needs no lock.
// sequenceRunning_, moving_ and pendingMove_ exist because handlers run inside the waits of a
// transaction, and a position change arriving there must neither interleave with the
// transaction on the link nor be lost.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardLine.h"
#include "board/BoardLink.h"
#include "board/Exchange.h"
#include "board/MonitorLines.h"
#include "board/MonitorSink.h"
#include "serial/CommX.h"
#include "serial/UiThread.h"
#include "servo/OperationHost.h"
#include "servo/ProgressSink.h"
#include "servo/ServoCommands.h"
#include "text/StepLabels.h"

namespace palvek {

// A write that asked the servo for its ID again once the question before it was answered, and
// heard another answer than the question named.
struct ServoChange {
  int namedId = -1;     // the ID the question named
  int speedIndex = -1;  // the bus speed it was found and asked again at
  int answeredId = -1;  // the ID that answered then; -1 when none did
};

// A servo's ID and bus speed (speed index); -1 where not known.
struct ServoSetting {
  int id = -1;
  int speedIndex = -1;
};

// What became of a read, a write or the positions sent by one MovePosition.
struct OperationResult {
  enum class Status {
    Done,
    Failed,     // it ran and did not succeed
    Refused,    // it never began, as the link was busy (a read or a write inside a transaction's
                // wait): nothing went over the line and nothing was shown
    Cancelled,  // a write the user called off when asked: the servo was found, nothing written
    Stopped,    // a stop request ended it before anything was written (OperationHost::
                // StopRequested); the board's bus speed and the receive timeout are put back
  };
  // Where a read or a write stood when it ended.
  enum class Stage {
    StartUp,  // finding the board and giving it its start-up configuration
    Search,   // asking for the servo's ID at each bus speed
    Recheck,  // the question answered: asking the servo for its ID again, nothing written yet
    Write,    // giving the servo found its new ID and speed
    Finish,   // written; switching the board to the new bus speed
  };
  // How far a write got in changing the servo. A servo takes its new ID at the ID write and its
  // new speed only at the ROM write, so a write that stops between the two leaves it answering
  // to the new ID at its old speed. "Sent": the command went out, but the board's reply did not
  // confirm that the servo took it.
  enum class Written {
    Nothing,  // no command that changes the servo went out
    IdSent,   // the ID write went out unconfirmed; the ROM write was not made
    Id,       // the servo took the new ID; the ROM write was not made
    RomSent,  // the ROM write went out unconfirmed
    Rom,      // the servo took its new ROM image: the new ID at the new speed
  };

  Status status = Status::Failed;
  Stage stage = Stage::StartUp;
  std::string step;     // the last step reported, as its Japanese label; "" before the first
  StepLabel stepLabel;  // the same step, to be worded in any language
  int id = -1;          // a read: the ID found; a write: the ID given; a move: its servo's
  int speedIndex = -1;  // a read: the speed index found; a write: the one given
  int position = -1;    // a move: the position last sent, limited to the range
  std::string error;    // the serial component's message, when its error ended the operation
  std::optional<RefusedRate> refusedRate;  // that error was a bit rate the driver did not take
  bool lineLost = false;                   // the port's device failed during the operation
  bool portClosed = false;                 // no port was open when the operation began
  bool alreadySet = false;  // a write found the servo with the ID and speed given: done, unwritten
  std::optional<ServoChange> changed;  // a write ended unwritten as another servo answered
  // A write that found its servo: the servo as found, what it was to be given, and how far that
  // got. Kept whatever the outcome, so that a failure can tell what the servo was left with.
  ServoSetting found;
  ServoSetting wanted;
  Written written = Written::Nothing;
  std::vector<Exchange> exchanges;  // every transaction on the link, in order

  bool ok() const { return status == Status::Done; }
};

// How a read's or a write's message box is headed and what its first line says; front ends that
// tell of the same operation outside RunRead and RunWrite (a refused start, an escaped error)
// take the words from here, in their host's TextLanguage.
struct OperationTexts {
  std::string caption;
  std::string succeeded;
  std::string failed;
};
OperationTexts ReadTexts(Language language);
OperationTexts WriteTexts(Language language);

// Receive timeouts the sequences set (ms): around the slow servo steps, and afterwards.
inline constexpr int kSlowTimeout = board::kServoReplyTimeout;
inline constexpr int kNormalTimeout = board::kNormalReceiveTimeout;
inline constexpr int kReadSteps = 12;   // progress maximum of a read
inline constexpr int kWriteSteps = 22;  // progress maximum of a write

// Pauses of the sequences (ms). They block the UI thread outright, as the board and servo need
// the quiet time, not the user interface. Public so that the benchmarks reckon with the same
// figures.
inline constexpr int kReadStartPause = 30;    // a read, before its first frame
inline constexpr int kWriteStartPause = 100;  // a write, before its first frame
inline constexpr int kEndPause = 100;         // a read or a write that got through, at its end
inline constexpr int kIdWritePause = 1500;    // after the ID write, before the ROM is read

class ServoOperations {
 public:
  // watcher, if given, is told of every event on the link after the monitor.
  ServoOperations(TCommX& comm, UiThread& ui, MonitorSink& monitor, ProgressSink& progress,
                  OperationHost& host, LinkObserver* watcher = nullptr);
  ServoOperations(const ServoOperations&) = delete;
  ServoOperations& operator=(const ServoOperations&) = delete;

  BoardLink& Board() { return board_; }
  ServoCommands& Commands() { return commands_; }

  // Finds the servo at one of the three bus speeds; id and speedIndex are -1 when none answers.
  // The speed the servo last answered at or was written to is tried first.
  bool ReadServo(int& id, int& speedIndex);
  // Gives the servo found by ReadServo the new ID and writes the new speed into its ROM.
  bool WriteServo(int newId, int newSpeedIndex);

  // The whole read and write as the Read and Write buttons run them. The host is called at
  // fixed points: window disabled first; ShowFound before the bar is set full; ConfirmWrite
  // once the servo to write is found, unless it already has the ID and speed given (then
  // nothing is written); the message box after the outcome line; window enabled last, on
  // every outcome. After ConfirmWrite the servo is asked for its ID again at the speed it was
  // found at, and nothing is written unless the ID the question named answers.
  OperationResult RunRead();
  OperationResult RunWrite(int newId, int newSpeedIndex);

  // Sends a position command (limited to 3500..11500) for servo id at the present bus speed.
  // Called while the link is busy, it keeps the latest request, sends it once the link is free
  // and returns nothing. Otherwise it returns what became of the sends it made (more than one
  // when a newer position arrived during a send), with the ID and position of the last: Done
  // when the board stored that position command and acknowledged its send to the servo. A link out
  // of step is first brought in step (BoardLink::ComeInStep); when the board does not answer that,
  // no position goes out. The caller decides whether the port is open.
  std::optional<OperationResult> MovePosition(int id, int position);

  // The bus speed at which the servo last answered or was written on the port as it is open
  // now, or -1. ExpectSpeed sets it from outside (a user's hint): a wrong one costs one miss.
  int KnownSpeed() const;
  void ExpectSpeed(int speedIndex);

  // For a caller that asks the servo between operations (ServoAnswersAt); neither reports a
  // step. FillReplyArea fills the reply area; with a checked span, it also reads that many bytes
  // back and fails unless each holds the fill. FetchRomAnswer fetches a ROM read's answer from
  // the reply area: image holds its 58 image bytes, the two the servo puts before them dropped.
  bool FillReplyArea(std::uint8_t fill, int checkedSpan);
  bool FetchRomAnswer(Bytes& image);

 private:
  struct Move {
    int id;
    int position;
  };
  struct Sequence;
  // What a read and a write share: the front end's points, the indicator, the outcome.
  OperationResult RunSequence(const Sequence& sequence,
                              const std::function<bool(OperationResult&)>& body);
  enum class Try { Found, Missed, Abort };
  // One announced step: the bar plus one with the label in the indicator's language, the label
  // in the host's language appended to the monitor, and the step kept as where the operation
  // stands.
  void Report(const StepLabel& label);
  Try TryIdRead(int speedIndex, int& id);
  // Asks for the ID at the bus speed the board stands at.
  Try AskServoId(int& id);
  // Whether the servo found before the question still answers with its ID; result.changed
  // says what answered when not.
  bool StillTheServoFound(int foundId, int foundSpeed, OperationResult& result);
  Try AskId(std::uint8_t fill, std::uint8_t& answer, bool checkFill);
  bool FinishWrite(int newSpeedIndex);
  // Sends the placed ID or ROM write, noting how far the write got before and after.
  bool SendWrite(int count, OperationResult::Written sent, OperationResult::Written taken);
  // InitBoard, noting the bus speed the board had before, for a stop to put back.
  bool StartBoard();
  // A step begins: a stop request that may still end the operation does so here (by throwing
  // what RunSequence catches).
  void StopPoint();
  // What a stopped operation changed on the board and the component, put back.
  void PutBack(int receiveTimeout);
  bool FetchRomImage(Bytes& image);
  bool ReadRomImage(Bytes& image, int id);
  bool SendPosition(const Move& move);
  std::optional<OperationResult> SendPendingMoves();

  TCommX& comm_;
  UiThread& ui_;
  MonitorSink& monitor_;
  ProgressSink& progress_;
  OperationHost& host_;
  MonitorLines monitorLines_;  // the monitor's view of the link's records
  WatchedObserver watched_;    // the monitor's view, and the watcher's
  ExchangeLog exchanges_;      // the records of the operation under way
  BoardLink board_;
  ServoCommands commands_;
  bool sequenceRunning_ = false;                                          // UI thread only
  OperationResult::Stage stage_ = OperationResult::Stage::StartUp;        // of the sequence running
  std::string step_;                                                      // of the sequence running
  StepLabel stepLabel_;                                                   // of the sequence running
  OperationResult::Written written_ = OperationResult::Written::Nothing;  // of the write running
  bool stoppable_ = false;  // of the sequence running: a stop request may still end it
  std::optional<std::uint8_t> busSpeedBefore_;  // of the sequence running, once it started up
  bool moving_ = false;                         // UI thread only
  std::optional<Move> pendingMove_;             // UI thread only: the latest position not yet sent
  // The servo's last known bus speed, and the port opening it belongs to.
  PortOpening knownOpening_ = PortOpening::None;
  int knownSpeed_ = -1;
};

// The order the speeds are tried in: the known one (-1: none), then the rest in table order.
std::vector<int> SpeedSearchOrder(int knownSpeed);

}  // namespace palvek
