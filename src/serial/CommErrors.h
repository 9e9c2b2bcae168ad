// The component's failures and their messages, in both languages.
#pragma once

#include "serial/CommX.h"

namespace palvek {

enum class CommFailure {
  AlreadyOpen,
  OpenFailed,
  TransThread,
  ReceiveThread,
  BitRate,
  CharSize,
  ParityBit,
  StopBit,
  FlowCtrl,
  TimeOut,
  XonChar,
  XoffChar,
  BufLen,
};

// The UTF-8 message for a failure.
const char* CommErrorText(CommFailure failure, TCommLanguage language);

}  // namespace palvek
