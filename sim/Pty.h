// The master side of one pseudo-terminal, the only place that knows about pty and termios
// details. Not thread-safe: one owner at a time (SimHost hands it between its API and its
// server thread only across thread start and join).
#pragma once

#include <string>

#include "serial/Bytes.h"

namespace palvek::sim {

enum class ReadResult { Data, Empty, HungUp };

class Pty {
 public:
  // Opens a new master in raw mode and non-blocking; throws std::runtime_error on failure.
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }
  // Becomes readable whenever someone opens or closes the slave: a master whose slave is
  // closed reports hang-up without end, so the server stops polling it until this fires.
  int OpenWatchFd() const { return watch_; }
  void DrainOpenWatch();

  // The slave's line speed as its user set it (bit/s), or 0 when it cannot be read.
  int SlaveRate() const;
  // Reads what is there; HungUp when no one holds the slave open and nothing is left.
  ReadResult Read(Bytes& out);
  // Writes what the slave's input queue takes; the rest is lost, as on a line nobody reads.
  void Write(const Bytes& bytes);
  // Closes the master: every holder of the slave sees a hang-up.
  void Close();

 private:
  int master_ = -1;
  int watch_ = -1;
  std::string slavePath_;
};

}  // namespace palvek::sim
