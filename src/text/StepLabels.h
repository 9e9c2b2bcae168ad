// The labels of the steps a read or a write announces, in Japanese and in English: one table.
// The desktop program's indicator and the traffic monitor show the Japanese labels; palvekctl
// shows its progress line and names the last step of a failure in its own language.
#pragma once

#include <string>
#include <string_view>

#include "text/Language.h"

namespace palvek {

enum class StepKind {
  None,        // no step announced yet
  Processing,  // the indicator's first label, before any step
  InitBoard,
  PlaceIdRead,
  BusSpeed,  // with the speed's name
  ClearReply,
  SendIdRead,
  Fetch,
  PlaceNewId,
  SendNewId,
  PlaceRomRead,
  SendRomRead,
  PlaceRomWrite,
  SendRomWrite,  // with the new speed's name
};

// One announced step: its kind and the speed name some steps append ("625k").
struct StepLabel {
  StepKind kind = StepKind::None;
  std::string detail;

  // The label as shown: "" for None. The Japanese labels take the name directly after their
  // text, which for BusSpeed ends in a blank ("Vossaの通信速度を変更 625k").
  std::string Text(Language language) const;
};

// The label with a speed's name appended: kStepBusSpeed + "625k".
StepLabel operator+(const StepLabel& label, std::string_view detail);

}  // namespace palvek
