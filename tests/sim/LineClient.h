// A plain serial client on the simulator's slave side: sets the line speed, writes raw frames
// and reads replies with a timeout. Deliberately independent of src/serial.
#pragma once

#include <chrono>
#include <string>

#include "serial/Bytes.h"

namespace palvek::sim::test {

class LineClient {
 public:
  explicit LineClient(const std::string& path);
  ~LineClient();
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Raw 8E2 at `rate` bit/s, set with TCSETS2 (any rate).
  void SetRate(int rate);
  void Write(const Bytes& bytes);
  // Reads until `count` bytes came or `timeout` passed; returns what came.
  Bytes Read(std::size_t count,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
  // Whatever arrives within `window` (to show that nothing, or nothing more, comes).
  Bytes ReadFor(std::chrono::milliseconds window);
  // Writes `frame` and reads `replyLength` bytes back.
  Bytes Transact(const Bytes& frame, std::size_t replyLength);
  // True once the far end has gone away (hang-up seen).
  bool HungUp(std::chrono::milliseconds timeout);
  void Flush();

 private:
  int fd_ = -1;
};

}  // namespace palvek::sim::test
