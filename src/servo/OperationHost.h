// What a front end adds around a read or a write: its window's enabled state, the found ID and
// speed shown in its lists, and the closing message. The GUI passes its main window, the
// command-line tool its printer, tests a recorder. UI thread only.
#pragma once

#include <string>

namespace palvek {

class OperationHost {
 public:
  virtual ~OperationHost() = default;
  // The main window's enabled state: off first, on again last.
  virtual void SetWindowEnabled(bool enabled) = 0;
  // A read found the servo: select the ID and speed index in the lists.
  virtual void ShowFound(int id, int speedIndex) = 0;
  // Modal box with an OK button; returns once it is closed. text may hold a line break.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

}  // namespace palvek
