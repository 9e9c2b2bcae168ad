#include "cli/DoctorCommand.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "board/BoardLine.h"
#include "board/BoardLink.h"
#include "cli/CliRun.h"
#include "cli/CliSinks.h"
#include "cli/DoctorReport.h"
#include "cli/Json.h"
#include "ports/CommLanguage.h"
#include "ports/OpenFailure.h"
#include "ports/PortChecks.h"
#include "ports/SerialPorts.h"
#include "serial/CommX.h"
#include "serial/PlainUiThread.h"
#include "servo/FailureTexts.h"
#include "servo/ServoOperations.h"
#include "servo/SpeedTable.h"

namespace palvek::cli {

namespace {

std::string RateName(int rate) {
  return "rate " + std::to_string(rate);
}

// The checks made through the port itself: opening it alone, the rates and, when asked, the
// board and the servo.
class PortProbe {
 public:
  PortProbe(const Messages& messages, Console& console, std::vector<PortCheck>& checks)
      : msgs_(messages), console_(console), checks_(checks), comm_(ui_) {
    comm_.SetLanguage(CommLanguageFor(messages.language()));
  }

  // named: the user named this port, so a port that cannot be the board's is their problem.
  void Run(const PortTarget& target, bool probe, bool named) {
    named_ = named;
    ConfigureBoardLine(comm_);
    // Opened at the first rate, so that a rate the adapter refuses shows as that rate's own
    // problem rather than as a port that does not open.
    comm_.SetBitRate(board::kProbeRates[0]);
    if (!Open(target)) return;
    try {
      std::vector<int> rates;
      for (const int rate : board::kProbeRates)
        if (SetRate(rate)) rates.push_back(rate);
      if (probe) ProbeBoard(rates);
    } catch (const std::exception& e) {
      // The port failed under the probe (an adapter pulled out): the rest cannot be told.
      checks_.push_back(
          {"line", CheckStatus::Problem, e.what(),
           T("アダプタのケーブルを確認して、もう一度 palvekctl doctor を実行してください",
             "check the adapter's cable, then run palvekctl doctor again")});
    }
    comm_.Close();
  }

 private:
  bool Open(const PortTarget& target) {
    try {
      OpenPortTarget(comm_, target);
      checks_.push_back(
          {"open", CheckStatus::Ok,
           T("開けました。他のプログラムは使っていません", "opened, and no other program uses it"),
           ""});
      return true;
    } catch (const std::exception& e) {
      const OpenFailure failure = OpenFailureOf(e, PortDevicePath(target));
      checks_.push_back({"open", CheckStatus::Problem,
                         failure.Message(msgs_.language(), target.displayName),
                         failure.Fix(msgs_.language())});
      return false;
    }
  }

  // A text of this report in its language.
  std::string T(const std::string& japanese, const std::string& english) const {
    return msgs_.language() == Language::Japanese ? japanese : english;
  }

  bool SetRate(int rate) {
    try {
      comm_.SetBitRate(rate);
      checks_.push_back(
          {RateName(rate), CheckStatus::Ok, T("設定して読み戻せました", "set and read back"), ""});
      return true;
    } catch (const ECommError& e) {
      checks_.push_back(RateRefused(rate, named_, msgs_.language(), e.RateRefusal()));
      return false;
    } catch (const std::exception&) {
      checks_.push_back(RateRefused(rate, named_, msgs_.language()));
      return false;
    }
  }

  void ProbeBoard(const std::vector<int>& rates) {
    CliMonitor monitor(nullptr);
    CliProgress progress(console_, msgs_.language());
    CliHost host(msgs_.language());
    ServoOperations ops(comm_, ui_, monitor, progress, host);
    // The start-up's own search, so that a board a read finds is found here too: one that
    // answers only after the quick round's wait, or is still busy with what a run before this
    // one asked of it.
    const int answered = ops.Board().FindBoard(rates);
    // A rate that stays silent is no fault when the board answers at another.
    for (const int rate : rates) {
      if (rate == answered) break;
      checks_.push_back({"board at " + std::to_string(rate), CheckStatus::Info, NoAnswer(), ""});
    }
    if (answered == 0) {
      checks_.push_back({"board", CheckStatus::Problem,
                         T("どの速度でもボードが応答しません", "no board answered at any rate"),
                         T("ボードの電源と、アダプタからボードへのケーブルを確認してください",
                           "check the board's power and the cable from the adapter to the board")});
      return;
    }
    checks_.push_back(
        {"board at " + std::to_string(answered), CheckStatus::Ok, T("応答あり", "answered"), ""});
    found_.boardRate = answered;
    SearchServo(ops);
  }

  // The read's own search, speed by speed in its fixed order, on the link that found the board.
  // It sends the servo only the ID read command.
  void SearchServo(ServoOperations& ops) {
    const OperationResult r = ops.RunRead();
    const bool searched =
        r.ok() || (r.stage == OperationResult::Stage::Search && r.error.empty() && !r.lineLost);
    if (!searched) {
      const std::string step = r.stepLabel.Text(msgs_.language());
      checks_.push_back(
          {"servo", CheckStatus::Problem,
           T("ボードが応答しなくなりました", "the board stopped answering") +
               (step.empty() ? std::string() : T(" (「" + step + "」)", " at \"" + step + "\"")) +
               (r.error.empty() ? std::string() : ": " + r.error),
           T("ボードの電源とケーブルを確認して、もう一度 --probe を実行してください",
             "check the board's power and cable, then run the probe again")});
      return;
    }
    // As with the rates, a speed that stays silent is no fault when the servo answers at another.
    for (const int speed : SpeedSearchOrder(-1)) {
      const std::string name = "servo at " + std::string(SpeedNames[speed]);
      if (r.ok() && speed == r.speedIndex) {
        checks_.push_back({name, CheckStatus::Ok, "ID " + std::to_string(r.id), ""});
        found_.servoId = r.id;
        found_.speedIndex = r.speedIndex;
        return;
      }
      checks_.push_back({name, CheckStatus::Info, NoAnswer(), ""});
    }
    checks_.push_back({"servo", CheckStatus::Problem,
                       T("どのバス速度 (115.2k, 625k, 1.25M) でもサーボが応答しません。"
                         "これ以外のバス速度に設定されたサーボは、このボードでは見つけられません",
                         "no servo answered at any bus speed (115.2k, 625k, 1.25M); a servo set "
                         "to a bus speed other than these three cannot be found through this "
                         "board"),
                       T("ボードのサーボポートへのケーブルとサーボの電源を確認してください",
                         "check the servo's cable at the board's servo port and its power")});
  }

  std::string NoAnswer() const { return T("応答なし", "no answer"); }

 public:
  const DoctorFound& Found() const { return found_; }

 private:
  const Messages& msgs_;
  Console& console_;
  std::vector<PortCheck>& checks_;
  bool named_ = false;
  DoctorFound found_;
  PlainUiThread ui_;
  TCommX comm_;
};

}  // namespace

PortCheck RateRefused(int rate, bool named, Language language,
                      const std::optional<RefusedRate>& refusal) {
  const bool ja = language == Language::Japanese;
  const std::string bits = GroupedRate(rate) + " bit/s";
  // A built-in port of an ordinary PC refuses the board's faster rates: it is simply not the
  // board's port, which is only a problem where the user named it as such.
  if (!named) {
    return {RateName(rate), CheckStatus::Info,
            ja ? bits + " を設定できないため、ボードのポートにはなれません"
               : "cannot run " + bits + ", so it cannot be the board's port",
            ""};
  }
  // Whether the driver refused the rate or made another of it is the user's to know.
  return {RateName(rate), CheckStatus::Problem,
          refusal ? DriverRateText(*refusal, language)
          : ja    ? "アダプタが " + bits + " を受け付けません"
                  : "the adapter does not take " + bits,
          ja ? bits + " で動くチップのアダプタを使ってください"
             : "use an adapter whose chip can run at " + bits};
}

int RunDoctor(const CliOptions& options, const Messages& messages, Console& console, Output& out,
              bool colour) {
  std::vector<std::string> ports;
  if (!options.port.empty()) {
    ports.push_back(options.port);
  } else if (const auto listed = ListSystemPorts()) {
    for (const SerialPort& port : *listed) ports.push_back(port.name);
  }
  const SystemView system = RunningSystem();
  bool problem = false;
  std::vector<std::string> objects;
  if (ports.empty()) {
    problem = true;
    const bool ja = messages.language() == Language::Japanese;
    const std::vector<PortCheck> none{
        {"ports", CheckStatus::Problem,
         ja ? "シリアルポートが見つかりません" : "no serial port found",
         ja ? "アダプタをつないでください (palvekctl ports で一覧)"
            : "plug the adapter in; palvekctl ports lists what is found"}};
    if (options.json) objects.push_back(JsonOf("", none));
    if (!options.json)
      PrintText(out, ja ? "(ポートなし)" : "(no port)", none, messages.language(), colour);
  }
  for (const std::string& item : ports) {
    const std::optional<PortTarget> target = PortTargetForItem(item);
    if (!target) continue;  // the list holds only names that open; --port was checked
    std::vector<PortCheck> checks = CheckPortSystem(*target, system, messages.language());
    // A port that is not there at all has nothing more to check.
    const bool absent = checks.size() == 1 && checks.front().status == CheckStatus::Problem;
    PortProbe probe(messages, console, checks);
    if (!absent) probe.Run(*target, options.probe, !options.port.empty());
    problem = problem || AnyProblem(checks);
    if (options.json) {
      objects.push_back(JsonOf(target->displayName, checks, probe.Found()));
    } else {
      PrintText(out, target->displayName, checks, messages.language(), colour);
    }
  }
  if (options.json) out.Write(JsonArray(objects) + "\n");
  return problem ? kExitFailed : kExitOk;
}

}  // namespace palvek::cli
