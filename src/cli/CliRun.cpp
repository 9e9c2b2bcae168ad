#include "cli/CliRun.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "board/BoardLine.h"
#include "cli/AssignCommand.h"
#include "cli/BarePortName.h"
#include "cli/CliArgs.h"
#include "cli/CliSinks.h"
#include "cli/Console.h"
#include "cli/DoctorCommand.h"
#include "cli/FailureJson.h"
#include "cli/FailureReasons.h"
#include "cli/ForgetCommand.h"
#include "cli/InterruptDeferral.h"
#include "cli/Json.h"
#include "cli/LineLoss.h"
#include "cli/Output.h"
#include "ports/AdapterKey.h"
#include "ports/CommLanguage.h"
#include "ports/OpenFailure.h"
#include "ports/PortChecks.h"
#include "ports/PortList.h"
#include "ports/PortPermission.h"
#include "ports/SerialPorts.h"
#include "serial/CommX.h"
#include "serial/PlainUiThread.h"
#include "servo/FailureTexts.h"
#include "servo/Failures.h"
#include "servo/MoveServo.h"
#include "servo/RememberedAdapter.h"
#include "servo/ServoOperations.h"
#include "servo/SpeedTable.h"

#ifndef PALVEK_VERSION
#define PALVEK_VERSION "unknown"
#endif

namespace palvek::cli {

namespace {

class Runner {
 public:
  Runner(const CliEnvironment& env, const CliOptions& options, Output& out)
      : env_(env),
        o_(options),
        msgs_(env.language),
        console_(env.err, env.errIsTerminal, env.encoding.codeset, env.colour),
        out_(out) {}

  int Run() {
    switch (o_.command) {
      case Command::Help:
        out_.Write(msgs_.Usage());
        return kExitOk;
      case Command::Version:
        return Succeed("palvekctl " PALVEK_VERSION,
                       JsonObject().Add("ok", true).Add("version", PALVEK_VERSION));
      case Command::Ports:
        return Ports();
      case Command::Forget:
        return RunForget(o_, env_.language, console_, out_);
      case Command::Doctor:
        return RunDoctor(o_, msgs_, console_, out_, env_.outIsTerminal && env_.colour);
      default:
        return OnPort();
    }
  }

 private:
  // What a notice written past the console starts with: on a terminal, the progress line it
  // arrives over is taken off first.
  std::string ClearedLine() const { return console_.Terminal() ? "\r\x1b[K" : ""; }

  // Success: the text line (may be empty) or the JSON object.
  int Succeed(const std::string& text, const JsonObject& json) {
    if (o_.json) {
      Print(json.Text());
    } else if (!text.empty()) {
      Print(text);
    }
    return kExitOk;
  }

  int Fail(const FailureOutcome& outcome) {
    console_.Problem("palvekctl: " + outcome.message);
    if (o_.json) {
      JsonObject json;
      json.Add("ok", false);
      Print(AddFailure(json, outcome).Text());
    }
    return ExitStatusOf(outcome.failure);
  }

  int Fail(int status, const std::string& reason, const std::string& message) {
    console_.Problem("palvekctl: " + message);
    if (o_.json) {
      Print(JsonObject().Add("ok", false).Add("error", message).Add("reason", reason).Text());
    }
    return status;
  }

  void Print(const std::string& line) { out_.Write(line + "\n"); }

  int Ports() {
    auto ports = ListSystemPorts();
    if (!ports) return Fail(kExitFailed, "ports_unreadable", msgs_.PortsUnreadable());
    const PortItems listing = BuildPortItems(*ports, {}, "");
    std::vector<std::string> lines;
    std::vector<std::string> objects;
    for (std::size_t i = 1; i < listing.items.size(); ++i) {
      const PortItem& item = listing.items[i];
      lines.push_back(item.description.empty() ? item.name : item.name + "\t" + item.description);
      JsonObject object;
      object.Add("port", item.name).Add("description", item.description);
      // A script can keep this name: it stays with the adapter when its ttyUSB number changes.
      if (const auto target = PortTargetForItem(item.name)) {
        if (const std::string byId = PersistentName(*target); !byId.empty())
          object.Add("by_id", byId);
      }
      objects.push_back(object.Text());
    }
    if (o_.json) {
      Print(JsonArray(objects));
    } else {
      for (const auto& l : lines) Print(l);
    }
    // An empty or unusable list is most often a missing group membership, not missing ports.
    if (const auto denied = SerialPortsDenied(*ports))
      console_.Warning("palvekctl: " + msgs_.PortsNotPermitted(*denied));
    return kExitOk;
  }

  int OnPort() {
    const auto target = PortTargetForItem(o_.port);  // checked while parsing
    target_ = target;
    PlainUiThread ui;
    TCommX comm(ui);
    comm_ = &comm;
    comm.SetLanguage(CommLanguageFor(env_.language));
    ConfigureBoardLine(comm);
    try {
      OpenPortTarget(comm, *target);
    } catch (const std::exception& e) {
      const OpenFailure failure = OpenFailureOf(e, PortDevicePath(*target));
      return Fail(kExitPortError, ReasonKey(failure.kind),
                  failure.Message(env_.language, target->displayName));
    }

    RememberedAdapter remembered = RememberedAdapter::ForPort(*target);
    remembered_ = &remembered;
    if (o_.command == Command::Assign) {
      const int status = RunAssign(comm, ui, o_, msgs_, console_, out_, remembered);
      comm.Close();
      return status;
    }
    CliMonitor monitor(o_.monitor ? &console_ : nullptr);
    CliProgress progress(console_, env_.language);
    CliHost host(env_.language);
    ServoOperations ops(comm, ui, monitor, progress, host);
    remembered.Recall(ops);  // the user's --speed, below, goes before what was remembered
    if (o_.command != Command::Write && o_.speedIndex) ops.ExpectSpeed(*o_.speedIndex);
    int status = kExitFailed;
    try {
      switch (o_.command) {
        case Command::Read:
          status = Read(ops);
          break;
        case Command::Write:
          status = Write(ops, host);
          break;
        default:
          status = Move(ops, comm);
          break;
      }
    } catch (const ECommError& e) {
      // The sequences catch the serial component's errors themselves; this is the last guard.
      status = SerialFailed(e.what(), e.RateRefusal());
    } catch (const std::exception& e) {
      status = SerialFailed(e.what(), std::nullopt);
    }
    comm.Close();
    comm_ = nullptr;
    remembered_ = nullptr;
    return status;
  }

  // What an operation learned of the adapter's board and servo, kept for the next run.
  void Learned(ServoOperations& ops, const OperationResult& r) {
    if (remembered_) remembered_->Keep(ops, r);
  }

  // A failed read or write. palvekctl runs nothing inside an operation's waits, so none is ever
  // refused.
  int OperationFailed(const OperationResult& r) {
    FailureOutcome outcome = OperationOutcome(r, env_.language, DeviceProbe());
    // The user needs to know which adapter cannot run the rate: the one to replace.
    if (outcome.failure == Failure::RateRefused && target_) {
      outcome.message =
          RateRefusedText(*r.refusedRate, env_.language,
                          AdapterDescription(*target_, RunningSystem(), env_.language));
    }
    return Fail(outcome);
  }

  // The serial component raised outside any operation's own guard.
  int SerialFailed(const std::string& error, const std::optional<RefusedRate>& refusedRate) {
    OperationResult failed;
    failed.error = error;
    failed.refusedRate = refusedRate;
    return OperationFailed(failed);
  }

  // Whether the open port's device went away, for the core to ask after a serial error.
  DeviceGoneProbe DeviceProbe() {
    return [this] { return comm_ != nullptr && DeviceGone(*comm_); };
  }

  int Read(ServoOperations& ops) {
    const OperationResult r = ops.RunRead();
    Learned(ops, r);
    if (!r.ok()) return OperationFailed(r);
    const std::string speed = SpeedName(r.speedIndex);
    return Succeed("ID " + std::to_string(r.id) + " " + speed,
                   JsonObject()
                       .Add("ok", true)
                       .Add("id", r.id)
                       .Add("speed", speed)
                       .Add("speed_index", r.speedIndex));
  }

  int Write(ServoOperations& ops, CliHost& host) {
    const int id = *o_.id;
    const int speedIndex = *o_.speedIndex;
    // A stop request before the ID write ends the write at once, with nothing written. From the
    // ID write on it is held back through the write and its check read alike: the servo is
    // already written when the check runs, and the user must learn what it now holds.
    InterruptDeferral deferral(console_.Encoded(ClearedLine() + msgs_.FinishingWrite()),
                               console_.Encoded(ClearedLine() + msgs_.StoppingBeforeWrite()));
    host.stopRequested = [&deferral] { return deferral.Requested(); };
    host.writeMayBegin = [&deferral] { return deferral.Hold(); };
    const int status = WriteAndCheck(ops, host, id, speedIndex, deferral);
    host.stopRequested = nullptr;
    host.writeMayBegin = nullptr;
    if (status == kExitInterrupted || !deferral.Requested()) return status;
    console_.Line("palvekctl: " + msgs_.StoppedAfterWrite());
    return kExitInterrupted;
  }

  int WriteAndCheck(ServoOperations& ops, CliHost& host, int id, int speedIndex,
                    InterruptDeferral& deferral) {
    const std::string speed = SpeedName(speedIndex);
    const OperationResult r = ops.RunWrite(id, speedIndex);
    Learned(ops, r);
    if (r.status == OperationResult::Status::Stopped)
      return Fail(kExitInterrupted, "interrupted", msgs_.StoppedBeforeWrite());
    // The check read runs to its end whatever comes: a servo that was not written (already
    // set) is checked all the same.
    host.stopRequested = nullptr;
    deferral.Hold();
    if (!r.ok()) return OperationFailed(r);
    // Stopped during the write: the check read is skipped, the outcome still says what the
    // servo now holds.
    if (!o_.verify || deferral.Requested()) return Written(id, speed, r.alreadySet, false);
    // The check read draws a bar of its own: said first, so the bar's jump back reads as a new
    // step.
    if (console_.Terminal()) console_.Line("palvekctl: " + msgs_.Checking(id, speed));
    const OperationResult check = ops.RunRead();
    Learned(ops, check);
    if (auto failed = CheckOutcome(check, id, speedIndex, env_.language, DeviceProbe()))
      return Fail(*failed);
    return Written(id, speed, r.alreadySet, true);
  }

  // alreadySet: the servo had the ID and speed asked for, and nothing was written.
  int Written(int id, const std::string& speed, bool alreadySet, bool verified) {
    JsonObject json;
    json.Add("ok", true).Add("id", id).Add("speed", speed);
    json.Add("result", alreadySet ? "already_set" : "written");
    if (verified) json.Add("verified", true);
    return Succeed(msgs_.Written(id, speed, alreadySet), json);
  }

  // The servo a move is for: the one named, else the one last found through this adapter, as
  // the user most likely means the servo they just read or wrote.
  int MoveId() const {
    if (o_.id) return *o_.id;
    const int remembered = remembered_ != nullptr ? remembered_->Id() : -1;
    return remembered >= 0 ? remembered : 0;
  }

  int Move(ServoOperations& ops, TCommX& comm) {
    const int id = MoveId();
    if (!o_.speedIndex) return MoveAndTell(ops, comm, id, {});
    // A search sets the board's bus speed to one speed after another: a stop request is held
    // until the bus speed the board had is back, or the servo has taken the position, as
    // otherwise the next plain move would go out at a speed no servo listens at.
    InterruptDeferral deferral(console_.Encoded(ClearedLine() + msgs_.PuttingBusSpeedBack(id)));
    const int status = MoveAndTell(ops, comm, id, [&deferral] { return deferral.Requested(); });
    if (status == kExitInterrupted || !deferral.Requested()) return status;
    console_.Line("palvekctl: " + msgs_.StoppedAfterMove(id));
    return kExitInterrupted;
  }

  int MoveAndTell(ServoOperations& ops, TCommX& comm, int id, const std::function<bool()>& stop) {
    const int position = *o_.position;
    MoveResult m;  // nothing sent while the port is closed
    m.id = id;
    if (comm.IsOpen()) m = MoveServo(ops, id, position, o_.speedIndex.has_value(), stop);
    if (m.moved) Learned(ops, *m.moved);
    if (m.stopped && !m.lineLost)
      return Fail(kExitInterrupted, "interrupted", msgs_.MoveStopped(id));
    if (auto failed = MoveOutcome(m, env_.language)) return Fail(*failed);
    JsonObject json;
    json.Add("ok", true).Add("id", id);
    if (m.speedIndex >= 0)
      json.Add("speed", SpeedName(m.speedIndex)).Add("speed_index", m.speedIndex);
    json.Add("position", position);
    const std::string speed = m.speedIndex >= 0 ? SpeedName(m.speedIndex) : "";
    return Succeed(msgs_.Moved(id, speed, position), json);
  }

  const CliEnvironment& env_;
  const CliOptions& o_;
  Messages msgs_;
  Console console_;
  Output& out_;
  TCommX* comm_ = nullptr;                   // the port while one is open
  std::optional<PortTarget> target_;         // the port named, once a command runs on one
  RememberedAdapter* remembered_ = nullptr;  // the open port's adapter, while a port is open
};

}  // namespace

// What became of the command, once its output is known to have been written or not: output a
// script was to read and did not get turns success into a failure of its own.
int Finished(int status, const Output& out, const Messages& msgs, std::FILE* err) {
  if (out.Failure() == 0) return status;
  std::fputs(("palvekctl: " + msgs.OutputLost(out.Failure()) + "\n").c_str(), err);
  return status == kExitOk ? kExitOutputLost : status;
}

int RunCli(const std::vector<std::string>& args, const CliEnvironment& given) {
  const ParsedArgs parsed = ParseArgs(args);
  CliEnvironment env = given;
  if (parsed.language) env.language = *parsed.language;
  if (!env.encoding.showsJapanese) env.language = Language::English;
  // The texts for people reach the terminal in the locale's encoding; JSON stays UTF-8, as JSON
  // is, for the scripts that read it.
  const auto close = [](std::FILE* stream) { std::fclose(stream); };
  std::unique_ptr<std::FILE, decltype(close)> encodedErr(nullptr, close);
  std::unique_ptr<std::FILE, decltype(close)> encodedOut(nullptr, close);
  if (!env.encoding.codeset.empty()) {
    encodedErr.reset(EncodingStream(env.err, env.encoding.codeset));
    if (encodedErr) env.err = encodedErr.get();
    if (!parsed.jsonRequested) encodedOut.reset(EncodingStream(env.out, env.encoding.codeset));
    if (encodedOut) env.out = encodedOut.get();
  }
  const Messages msgs(env.language);
  Output out(env.out);
  if (!parsed.options) {
    const std::string message = msgs.UsageError(*parsed.error);
    std::fputs(("palvekctl: " + message + "\n" + msgs.TryHelp() + "\n").c_str(), env.err);
    if (parsed.jsonRequested) {
      out.Write(JsonObject().Add("ok", false).Add("error", message).Add("reason", "usage").Text() +
                "\n");
    }
    return Finished(kExitUsage, out, msgs, env.err);
  }
  CliOptions options = *parsed.options;
  if (const std::optional<std::string> device = DeviceForBareName(options.port)) {
    std::fputs(("palvekctl: " + msgs.BarePortName(options.port, *device) + "\n").c_str(), env.err);
    options.port = *device;
  }
  Runner runner(env, options, out);
  return Finished(runner.Run(), out, msgs, env.err);
}

}  // namespace palvek::cli
