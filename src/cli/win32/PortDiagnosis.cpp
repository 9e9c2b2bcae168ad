#include "cli/PortDiagnosis.h"

#include <windows.h>

namespace palvek::cli {

// Windows does not say who holds a port, so holders stays empty.
PortDiagnosis DiagnoseOpenFailure(const std::string& devicePath) {
  PortDiagnosis d;
  const HANDLE handle = CreateFileA(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    // It opens now, so what failed before were the line settings.
    CloseHandle(handle);
    d.problem = PortProblem::Refused;
    return d;
  }
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      d.problem = PortProblem::Absent;
      break;
    // A COM port held by another program answers "access denied", not a sharing violation.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      d.problem = PortProblem::Busy;
      break;
    default:
      d.problem = PortProblem::Unusable;
      break;
  }
  return d;
}

}  // namespace palvek::cli
