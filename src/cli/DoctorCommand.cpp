#include "cli/DoctorCommand.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "board/BoardLine.h"
#include "board/BoardLink.h"
#include "cli/CliRun.h"
#include "cli/CliSinks.h"
#include "cli/Json.h"
#include "cli/PortDiagnosis.h"
#include "ports/PortChecks.h"
#include "ports/SerialPorts.h"
#include "serial/CommX.h"
#include "serial/PlainUiThread.h"
#include "servo/ServoOperations.h"
#include "servo/SpeedTable.h"

namespace palvek::cli {

namespace {

const char* StatusWord(CheckStatus status) {
  switch (status) {
    case CheckStatus::Ok:
      return "ok";
    case CheckStatus::Warning:
      return "warning";
    case CheckStatus::Problem:
      return "problem";
  }
  return "problem";
}

std::string RateName(int rate) {
  return "rate " + std::to_string(rate);
}

// The checks made through the port itself: opening it alone, the rates and, when asked, the
// board and the servo.
class PortProbe {
 public:
  PortProbe(const Messages& messages, Console& console, std::vector<PortCheck>& checks)
      : msgs_(messages), console_(console), checks_(checks), comm_(ui_) {
    comm_.SetLanguage(messages.language() == Language::Japanese ? clJapanese : clEnglish);
  }

  void Run(const PortTarget& target, bool probe) {
    ConfigureBoardLine(comm_);
    // Opened at the first rate, so that a rate the adapter refuses shows as that rate's own
    // problem rather than as a port that does not open.
    comm_.SetBitRate(board::kProbeRates[0]);
    if (target.devicePath.empty()) {
      comm_.SetPortNo(target.portNo);
    } else {
      comm_.SetDevicePath(target.devicePath);
    }
    if (!Open(target)) return;
    try {
      std::vector<int> rates;
      for (const int rate : board::kProbeRates)
        if (SetRate(rate)) rates.push_back(rate);
      if (probe) ProbeBoard(rates);
    } catch (const std::exception& e) {
      // The port failed under the probe (an adapter pulled out): the rest cannot be told.
      checks_.push_back({"line", CheckStatus::Problem, e.what(),
                         "check the adapter's cable, then run palvekctl doctor again"});
    }
    comm_.Close();
  }

 private:
  bool Open(const PortTarget& target) {
    try {
      comm_.Open();
      checks_.push_back({"open", CheckStatus::Ok, "opened, and no other program uses it", ""});
      return true;
    } catch (const std::exception& e) {
      const PortDiagnosis d = DiagnoseOpenFailure(e, PortDevicePath(target));
      checks_.push_back({"open", CheckStatus::Problem,
                         msgs_.PortError(d.problem, target.displayName, e.what(), d.holders,
                                         d.staleLocks, d.access),
                         OpenFix(d.problem)});
      return false;
    }
  }

  static std::string OpenFix(PortProblem problem) {
    switch (problem) {
      case PortProblem::Busy:
        return "close the programs named above, then run palvekctl doctor again";
      case PortProblem::Denied:
        return "give this user access to the port, as the access line says";
      case PortProblem::Absent:
      case PortProblem::LinkLoop:
        return "plug the adapter in, or name the port palvekctl ports lists";
      default:
        return "choose the adapter's own port: palvekctl ports lists them";
    }
  }

  bool SetRate(int rate) {
    try {
      comm_.SetBitRate(rate);
      checks_.push_back({RateName(rate), CheckStatus::Ok, "set and read back", ""});
      return true;
    } catch (const std::exception& e) {
      checks_.push_back(
          {RateName(rate), CheckStatus::Problem, e.what(),
           "use an adapter whose chip can run at " + std::to_string(rate) + " bit/s"});
      return false;
    }
  }

  void ProbeBoard(const std::vector<int>& rates) {
    CliMonitor monitor(nullptr);
    CliProgress progress(console_);
    CliHost host;
    ServoOperations ops(comm_, ui_, monitor, progress, host);
    // The start-up's own search, so that a board a read finds is found here too: one that
    // answers only after the quick round's wait, or is still busy with what a run before this
    // one asked of it.
    const int answered = ops.Board().FindBoard(rates);
    // A rate that stays silent is no fault when the board answers at another.
    for (const int rate : rates) {
      if (rate == answered) break;
      checks_.push_back({"board at " + std::to_string(rate),
                         answered != 0 ? CheckStatus::Ok : CheckStatus::Warning, "no answer", ""});
    }
    if (answered == 0) {
      checks_.push_back({"board", CheckStatus::Problem, "no board answered at any rate",
                         "check the board's power and the cable from the adapter to the board"});
      return;
    }
    checks_.push_back({"board at " + std::to_string(answered), CheckStatus::Ok, "answered", ""});
    SearchServo(ops);
  }

  // The read's own search, speed by speed in its fixed order, on the link that found the board.
  // It sends the servo only the ID read command.
  void SearchServo(ServoOperations& ops) {
    const OperationResult r = ops.RunRead();
    const bool searched =
        r.ok() || (r.stage == OperationResult::Stage::Search && r.error.empty() && !r.lineLost);
    if (!searched) {
      checks_.push_back({"servo", CheckStatus::Problem,
                         "the board stopped answering" +
                             (r.step.empty() ? std::string() : " at \"" + r.step + "\"") +
                             (r.error.empty() ? std::string() : ": " + r.error),
                         "check the board's power and cable, then run the probe again"});
      return;
    }
    // As with the rates, a speed that stays silent is no fault when the servo answers at another.
    for (const int speed : SpeedSearchOrder(-1)) {
      const std::string name = "servo at " + std::string(SpeedNames[speed]);
      if (r.ok() && speed == r.speedIndex) {
        checks_.push_back({name, CheckStatus::Ok, "ID " + std::to_string(r.id), ""});
        return;
      }
      checks_.push_back({name, r.ok() ? CheckStatus::Ok : CheckStatus::Warning, "no answer", ""});
    }
    checks_.push_back({"servo", CheckStatus::Problem, "no servo answered at any speed",
                       "check the servo's cable at the board's servo port and its power"});
  }

  const Messages& msgs_;
  Console& console_;
  std::vector<PortCheck>& checks_;
  PlainUiThread ui_;
  TCommX comm_;
};

bool AnyProblem(const std::vector<PortCheck>& checks) {
  return std::any_of(checks.begin(), checks.end(),
                     [](const PortCheck& c) { return c.status == CheckStatus::Problem; });
}

void PrintText(Output& out, const std::string& port, const std::vector<PortCheck>& checks) {
  std::size_t width = 0;
  for (const PortCheck& c : checks) width = std::max(width, c.name.size());
  std::string text = port + "\n";
  for (const PortCheck& c : checks) {
    std::string status = StatusWord(c.status);
    status.resize(8, ' ');
    std::string name = c.name;
    name.resize(width, ' ');
    text += "  " + status + " " + name + "  " + c.detail + "\n";
    if (!c.fix.empty()) text += "  " + std::string(8, ' ') + " fix: " + c.fix + "\n";
  }
  out.Write(text);
}

std::string JsonOf(const std::string& port, const std::vector<PortCheck>& checks) {
  std::vector<std::string> items;
  for (const PortCheck& c : checks) {
    JsonObject item;
    item.Add("check", c.name).Add("status", StatusWord(c.status)).Add("detail", c.detail);
    if (!c.fix.empty()) item.Add("fix", c.fix);
    items.push_back(item.Text());
  }
  return JsonObject()
      .Add("port", port)
      .Add("ok", !AnyProblem(checks))
      .AddRaw("checks", JsonArray(items))
      .Text();
}

}  // namespace

int RunDoctor(const CliOptions& options, const Messages& messages, Console& console, Output& out) {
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
    const std::vector<PortCheck> none{{"ports", CheckStatus::Problem, "no serial port found",
                                       "plug the adapter in; palvekctl ports lists what is found"}};
    if (options.json) objects.push_back(JsonOf("", none));
    if (!options.json) PrintText(out, "(no port)", none);
  }
  for (const std::string& item : ports) {
    const std::optional<PortTarget> target = PortTargetForItem(item);
    if (!target) continue;  // the list holds only names that open; --port was checked
    std::vector<PortCheck> checks = CheckPortSystem(*target, system);
    // A port that is not there at all has nothing more to check.
    const bool absent = checks.size() == 1 && checks.front().status == CheckStatus::Problem;
    if (!absent) PortProbe(messages, console, checks).Run(*target, options.probe);
    problem = problem || AnyProblem(checks);
    if (options.json) {
      objects.push_back(JsonOf(target->displayName, checks));
    } else {
      PrintText(out, target->displayName, checks);
    }
  }
  if (options.json) out.Write(JsonArray(objects) + "\n");
  return problem ? kExitFailed : kExitOk;
}

}  // namespace palvek::cli
