// Why a port would not open, told after the fact so the user learns what to check: absent,
// held by another program (and which), not permitted, or refusing the line settings.
// One implementation per system, chosen by the build.
#pragma once

#include <string>
#include <vector>

#include "cli/Messages.h"

namespace palvek::cli {

struct PortDiagnosis {
  PortProblem problem = PortProblem::Unusable;
  std::vector<std::string> holders;  // "name (pid N)" of programs that hold it, when known
};

// devicePath: the path the serial component tried to open.
PortDiagnosis DiagnoseOpenFailure(const std::string& devicePath);

}  // namespace palvek::cli
