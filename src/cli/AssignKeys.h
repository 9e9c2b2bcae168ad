// The keys pressed during palvekctl assign. On a terminal, standard input is read key by key
// (no Enter needed, nothing echoed over the request line) and its settings are put back
// afterwards; a pipe or file is read as it comes, and its end means no more keys. A terminal
// that belongs to another job (palvekctl run in the background) is left alone.
//
// Threads: the main thread only; one at a time.
#pragma once

#include <memory>

namespace palvek::cli {

class AssignKeys {
 public:
  AssignKeys();
  ~AssignKeys();  // puts the terminal's settings back
  AssignKeys(const AssignKeys&) = delete;
  AssignKeys& operator=(const AssignKeys&) = delete;

  // Waits up to ms for input; true when it held q. Returns early, without q, when a signal
  // arrives, so that the caller can look at its stop request.
  bool WaitForQuit(int ms);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace palvek::cli
