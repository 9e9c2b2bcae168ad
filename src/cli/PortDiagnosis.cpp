#include "cli/PortDiagnosis.h"

#include "serial/CommErrors.h"

namespace palvek::cli {

namespace {

PortProblem ProblemOf(OpenErrorKind kind) {
  switch (kind) {
    case OpenErrorKind::Absent:
      return PortProblem::Absent;
    case OpenErrorKind::LinkLoop:
      return PortProblem::LinkLoop;
    case OpenErrorKind::Busy:
      return PortProblem::Busy;
    case OpenErrorKind::Denied:
      return PortProblem::Denied;
    case OpenErrorKind::OwnTerminal:
      return PortProblem::OwnTerminal;
    case OpenErrorKind::NotSerial:
      return PortProblem::NotSerial;
    case OpenErrorKind::None:
    case OpenErrorKind::Other:
      break;
  }
  return PortProblem::Unusable;
}

}  // namespace

PortDiagnosis DiagnoseOpenFailure(const std::exception& error, const std::string& devicePath) {
  const auto* comm = dynamic_cast<const ECommError*>(&error);
  if (comm == nullptr) return {PortProblem::Unusable, {}};
  // Any failure after the device opened is the port refusing what Open set up.
  if (comm->Failure() != CommFailure::OpenFailed) return {PortProblem::Refused, {}};
  const OpenError& why = comm->OpenFailure();
  PortDiagnosis diagnosis{ProblemOf(why.kind), why.holders, why.staleLocks};
  // Why is already known; the device's mode, owner and group say only what would help.
  if (diagnosis.problem == PortProblem::Denied) diagnosis.access = DeniedAccessAdvice(devicePath);
  return diagnosis;
}

}  // namespace palvek::cli
