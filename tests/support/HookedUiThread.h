// A PlainUiThread that can run a handler inside the next ProcessMessages calls, the way a GUI
// event arrives while a transaction waits for its reply. It also keeps every pause asked for,
// and by default does not sleep through it: the simulator needs no settling time, and a test
// checks the pauses against their named constants instead. A test of timing itself, or a long
// run that stands for a real one, sets realTime.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "serial/PlainUiThread.h"

namespace palvek::test {

class HookedUiThread : public UiThread {
 public:
  void ProcessMessages() override {
    inner_.ProcessMessages();
    if (hooks_.empty() || inHook_) return;
    auto hook = std::move(hooks_.front());
    hooks_.pop_front();
    // A hook's own transactions pump too; they must not run the next hook. A hook may throw.
    struct InHook {
      bool& flag;
      explicit InHook(bool& f) : flag(f) { flag = true; }
      ~InHook() { flag = false; }
    } inHook(inHook_);
    hook();
  }
  void Send(std::function<void()> task) override { inner_.Send(std::move(task)); }
  void Pause(int ms) override {
    pauses.push_back(ms);
    if (realTime) inner_.Pause(ms);
  }

  // Runs hook inside a later ProcessMessages, one hook per call, in order.
  void RunInsidePump(std::function<void()> hook) { hooks_.push_back(std::move(hook)); }

  std::vector<int> pauses;
  bool realTime = false;

 private:
  PlainUiThread inner_;
  std::deque<std::function<void()>> hooks_;
  bool inHook_ = false;
};

}  // namespace palvek::test
