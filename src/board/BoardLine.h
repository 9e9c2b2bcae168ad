// The line settings of the board link, in one place for every front end, test and tool that
// talks to the board: the rate of normal work, 8 data bits, even parity, 2 stop bits, no flow
// control, and the normal receive timeout. The port's device (its number or path) is the
// caller's.
#pragma once

#include "board/BoardLink.h"
#include "serial/CommX.h"

namespace palvek {

namespace board {
inline constexpr int kNormalReceiveTimeout = 500;  // ms
}  // namespace board

inline void ConfigureBoardLine(TCommX& comm) {
  comm.SetBitRate(board::kWorkRate);
  comm.SetCharSize(8);
  comm.SetParityBit(cpbEven);
  comm.SetStopBit(csb2);
  comm.SetFlowCtrl(cfcNone);
  comm.SetTimeOutReceive(board::kNormalReceiveTimeout);
}

}  // namespace palvek
