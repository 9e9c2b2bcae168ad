// How doctor shows its checks: a column report for people, in their language, or JSON for
// scripts, whose check names and status words stay the same in every language.
#pragma once

#include <string>
#include <vector>

#include "cli/Output.h"
#include "ports/PortChecks.h"
#include "text/Language.h"

namespace palvek::cli {

bool AnyProblem(const std::vector<PortCheck>& checks);

// The port's name, then one line per check (status, name, detail) and under a problem its fix.
// colour: problems marked in red and warnings in yellow.
void PrintText(Output& out, const std::string& port, const std::vector<PortCheck>& checks,
               Language language, bool colour = false);

// What the probe found on one port, for scripts: 0 and -1 where nothing was.
struct DoctorFound {
  int boardRate = 0;    // the line rate the board answered at
  int servoId = -1;     // the servo that answered
  int speedIndex = -1;  // and its bus speed
};

// One port's object: "port", "ok", what was found ("board_rate", "servo_id", "servo_speed",
// "servo_speed_index", where it was) and "checks".
std::string JsonOf(const std::string& port, const std::vector<PortCheck>& checks,
                   const DoctorFound& found = {});

}  // namespace palvek::cli
