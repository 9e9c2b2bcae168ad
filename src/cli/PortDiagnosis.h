// Why a port would not open, in palvekctl's terms: absent, held by another program (and which),
// not permitted, refusing the line settings, or unusable (the own terminal, no serial port).
// Told from what the serial component's opener learned (ECommError), never by a second open.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "cli/Messages.h"
#include "ports/PortPermission.h"
#include "serial/CommX.h"

namespace palvek::cli {

struct PortDiagnosis {
  PortProblem problem = PortProblem::Unusable;
  std::vector<std::string> holders;  // "name (pid N)" of programs that hold it, when known
  std::vector<StaleLock> staleLocks = {};  // lock files that lock it for nobody who uses it
  AccessAdvice access = {};                // Denied: what would let this user open it
};

// error: what TCommX::Open raised (an ECommError, unless something beneath it failed);
// devicePath: the device it opened, looked at (not opened) when it was denied.
PortDiagnosis DiagnoseOpenFailure(const std::exception& error, const std::string& devicePath);

}  // namespace palvek::cli
