// The three windows of the program, created in their order (MAIN, whose creation handler runs
// first, then MON and IND); destroyed main window first, since its operations refer to the
// other two and its port closes with it.
#pragma once

#include <memory>
#include <vector>

#include "ports/SerialPorts.h"
#include "ui/Indicator_u.h"
#include "ui/MON_u.h"
#include "ui/MessageService.h"
#include "ui/Palvek_u.h"

namespace palvek {

class ProgramWindows {
 public:
  ProgramWindows(MessageService& messages, std::vector<SerialPort> pinnedPorts = {},
                 StartPort startPort = {});
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  TMAIN& Main() { return *main_; }

 private:
  std::unique_ptr<TMAIN> main_;
  std::unique_ptr<TMON> monitor_;
  std::unique_ptr<TIND> indicator_;
};

}  // namespace palvek
