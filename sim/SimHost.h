// A simulated controller board with one bus servo behind it, served on the master side of a
// pseudo-terminal. The program under test opens the slave side like any serial port.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serial/Bytes.h"

namespace palvek::sim {

// Misbehaviours the board or servo can be told to show, to exercise the program's error paths.
enum class Fault {
  None,
  Silent,           // the board swallows the command and says nothing
  WrongChecksum,    // the reply's last byte is off by one
  ShortByOne,       // the reply lacks its last byte
  ExtraBytes,       // two stray bytes follow the reply
  LateReply,        // the reply comes after the program's 500 ms receive timeout
  NonAcknowledge,   // not carried out; 0x15 where the acknowledge goes (varied too
                    // in the conformance mode, but never 0x06 for a send)
  ServoAbsent,      // the servo does not answer on the bus
  ServoOtherSpeed,  // the servo listens at another bus speed than its own
  PartialRom,       // the servo stops half-way through a ROM read answer
  Vanish,           // the board disappears when the command arrives (master closed)
  BlindAcknowledge,  // the board acknowledges a servo-port send that no servo answered
};

inline constexpr std::size_t kRomSize = 58;

// The ROM image a fresh servo carries (speed field set for `speedIndex`).
std::array<std::uint8_t, kRomSize> DefaultRom(int speedIndex);

struct ServoState {
  int id = 0;
  int speedIndex = 0;  // 0: 115,200; 1: 625,000; 2: 1,250,000 bit/s
  std::array<std::uint8_t, kRomSize> rom = DefaultRom(0);
  int position = 7500;
  bool present = true;
  // Servos on the same bus beside this one (their own `others` are not looked at). Each hears
  // every command at its own speed; answers sent together collide, and a low bit wins on the
  // wire, so the board stores them ANDed byte by byte.
  std::vector<ServoState> others = {};
};

// One frame received from the program (fromHost) or sent to it, with the line speed seen.
struct LogEntry {
  bool fromHost = false;
  int lineRate = 0;
  Bytes frame;
  bool discarded = false;  // bytes the board threw away as no valid frame (see Frames.h)
};

// How a SimHost starts. (Outside the class so that `Options options = {}` compiles.)
struct SimOptions {
  int boardRate = 115200;
  int servoId = 0;
  int servoSpeedIndex = 0;
  bool servoPresent = true;
  bool realistic = false;  // pace bytes at the line rate and delay servo answers
  std::string linkPath;    // when set, a symlink to the slave path kept there
  int lateReplyMs = 600;   // how late a LateReply fault answers
  // How far, in percent of the board's rate, the line may be set off it and still be understood
  // (see RateMatches). 0: only the exact rate, as a pseudo-terminal passes it on.
  double rateTolerancePercent = 0;
  // The conformance mode: when set, every reply byte the documentation leaves open varies,
  // drawn from this seed (see OpenBytes.h). The same seed and the same frames give the same
  // replies.
  std::optional<std::uint32_t> varyUndocumentedSeed;
  // With the conformance mode, a board that acknowledges every servo-port send, whether or not a
  // servo answered it. The documentation defines only the send without it (no servo answered),
  // so a board may acknowledge them all; the reply area then keeps its fill where nobody did.
  bool acknowledgeEverySend = false;
  // Called on the server thread for every log entry as it is made (e.g. to print it).
  std::function<void(const LogEntry&)> onFrame;
};

class SimHost {
 public:
  using Options = SimOptions;

  // Opens the pty and serves on its own thread. Throws std::runtime_error when no pty can be
  // had, or linkPath names something other than a symbolic link.
  explicit SimHost(Options options = {});
  ~SimHost();  // stops serving, closes the master
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  std::string SlavePath() const;  // the path the program opens (or linkPath if given)
  int BoardRate() const;
  void SetBoardRate(int rate);
  ServoState Servo() const;
  void SetServo(const ServoState& state);

  // Faults: for one board command (0x02 memory write, 0x20 memory read, 0x0E servo-port send)
  // or for all (command -1); `times` = how many matching frames it hits (-1: until cleared).
  void SetFault(Fault fault, int command = -1, int times = -1);
  void ClearFaults();

  std::vector<LogEntry> Log() const;
  void ClearLog();

  void Vanish();  // the board disappears now: the master closes (the program sees hang-up)
  // A new pty; linkPath (if any) points to it again. The board restarts from power-up (memory
  // cleared, boardRate); the servo keeps its state.
  void Reappear();

  // Reads board memory (for tests that check what a command stored).
  std::uint8_t Memory(int address) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace palvek::sim
