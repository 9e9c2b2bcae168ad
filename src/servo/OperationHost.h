// What a front end adds around a read or a write: its window's enabled state, the found ID and
// speed shown in its lists, the question before a write, and the closing message. The GUI passes
// its main window, the command-line tool its printer, tests a recorder. UI thread only.
#pragma once

#include <string>

#include "text/Language.h"

namespace palvek {

class OperationHost {
 public:
  virtual ~OperationHost() = default;
  // The main window's enabled state: off first, on again last.
  virtual void SetWindowEnabled(bool enabled) = 0;
  // A read found the servo: select the ID and speed index in the lists.
  virtual void ShowFound(int id, int speedIndex) = 0;
  // A write found the servo with foundId at foundSpeed and would give it newId at newSpeed
  // (speed indices): true goes on, false ends the write with nothing written. Asked once,
  // before the first write command; a front end that scripts call answers true without asking.
  virtual bool ConfirmWrite(int /*foundId*/, int /*foundSpeed*/, int /*newId*/, int /*newSpeed*/) {
    return true;
  }
  // Asked before each step of a read, and of a write until it is about to change the servo:
  // true ends the operation there (Stopped) with nothing written, the board's bus speed and the
  // receive timeout put back. A stop request (Ctrl-C) that need not wait for anything.
  virtual bool StopRequested() { return false; }
  // Asked once, just before a write sends its ID write, the first command that changes the
  // servo: false ends it as StopRequested does. From true on, the write runs to its end, and a
  // front end holds any stop request until then.
  virtual bool WriteMayBegin() { return !StopRequested(); }
  // Modal box with an OK button; returns once it is closed. text may hold a line break.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // A line the closing message ends with when no board answered (the start-up failed): where
  // the user learns more. "" adds nothing.
  virtual std::string NoBoardAdvice() const { return {}; }
  // The language of the monitor's step and outcome lines and of the closing message.
  virtual Language TextLanguage() const { return Language::Japanese; }
};

}  // namespace palvek
