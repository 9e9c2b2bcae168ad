// How doctor shows its checks: a column report for people, in their language, or JSON for
// scripts, whose check names and status words stay the same in every language.
#pragma once

#include <string>
#include <vector>

#include "cli/Output.h"
#include "ports/PortChecks.h"
#include "servo/Language.h"

namespace palvek::cli {

bool AnyProblem(const std::vector<PortCheck>& checks);

// The port's name, then one line per check (status, name, detail) and under a problem its fix.
void PrintText(Output& out, const std::string& port, const std::vector<PortCheck>& checks,
               Language language);

// One port's object: "port", "ok" and "checks".
std::string JsonOf(const std::string& port, const std::vector<PortCheck>& checks);

}  // namespace palvek::cli
