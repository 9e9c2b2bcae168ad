// Why a port would not open, told after the fact so the user learns what to check: absent,
// held by another program (and which, found as the serial component finds it: serial/
// PortHolders.h), not permitted, refusing the line settings, or unusable (the own terminal).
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
