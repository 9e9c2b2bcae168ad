#include "cli/AssignKeys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace palvek::cli {

struct AssignKeys::State {
  bool open = true;       // input may still come
  bool terminal = false;  // saved holds the terminal's settings to put back
  termios saved{};
};

AssignKeys::AssignKeys() : state_(std::make_unique<State>()) {
  if (::isatty(STDIN_FILENO) == 0) return;
  // A background job that touched its terminal would be stopped by the shell's job control.
  if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) {
    state_->open = false;
    return;
  }
  if (::tcgetattr(STDIN_FILENO, &state_->saved) != 0) return;
  termios keys = state_->saved;
  keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  state_->terminal = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
}

AssignKeys::~AssignKeys() {
  if (state_->terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &state_->saved);
}

bool AssignKeys::WaitForQuit(int ms) {
  if (!state_->open) {
    ::poll(nullptr, 0, ms);
    return false;
  }
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (::poll(&in, 1, ms) <= 0) return false;  // nothing, or a signal
  char keys[64];
  const ssize_t got = ::read(STDIN_FILENO, keys, sizeof keys);
  if (got <= 0) {
    // The end of a pipe or file (or a read that can never succeed): no key will come.
    state_->open = false;
    return false;
  }
  return std::any_of(keys, keys + got, [](char c) { return c == 'q' || c == 'Q'; });
}

}  // namespace palvek::cli
