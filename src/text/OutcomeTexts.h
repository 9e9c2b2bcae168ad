// The words a read or a write ends with, in Japanese and in English: the monitor's outcome line,
// the message box's caption and what the box says under the outcome. One table, like the step
// labels.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/Language.h"

namespace palvek {

enum class OutcomeText {
  ReadCaption,
  ReadOk,
  ReadFailed,
  ReadStopped,
  WriteCaption,
  WriteOk,
  WriteFailed,
  WriteCancelled,
  WriteNotNeeded,
  NothingWritten,
  NoRomImage,     // the two fetches of the ROM image disagreed
  FillNotStored,  // the reply area's fill did not read back
  AlreadySet,     // {0}: the servo's ID and speed, as ServoStateText words them
};

// The text in language, with values in its gaps.
std::string Text(OutcomeText text, Language language,
                 std::initializer_list<std::string_view> values = {});

// A write that found the servo with the ID and speed given: state as ServoStateText words it.
std::string AlreadySetText(const std::string& state, Language language);

}  // namespace palvek
