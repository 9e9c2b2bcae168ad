// Sets a flag for the length of a scope and clears it on the way out, also when the serial
// component throws: the "something is running" flags of the link and the operations.
#pragma once

namespace palvek {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace palvek
