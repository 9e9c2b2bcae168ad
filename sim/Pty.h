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
  // Becomes readable whenever a client opens or closes the slave.
  int OpenWatchFd() const { return watch_; }
  // Takes the opens and closes seen since the last call. When the latest was a close, clears
  // the exclusive flag (TIOCEXCL) that the client may have left on the slave, as one killed
  // before it could close properly does, and returns true: the flag would keep every later
  // client but root out. While a client holds the flag only root can open the slave, so only
  // root coming and going beside it can cost it the flag.
  bool ClientClosed();

  // The slave's line speed as its user set it (bit/s), or 0 when it cannot be read.
  int SlaveRate() const;
  // Reads what is there; HungUp once the slave is closed for good (which the slave descriptor
  // held here prevents while the pty lives).
  ReadResult Read(Bytes& out);
  // Writes what the slave's input queue takes; the rest is lost, as on a line nobody reads.
  void Write(const Bytes& bytes);
  // Closes the master: every holder of the slave sees a hang-up.
  void Close();

 private:
  int master_ = -1;
  // The slave, open for reading only from the start, before any client can have set the
  // exclusive flag: the one way to clear that flag without root rights. Never read.
  int slave_ = -1;
  int watch_ = -1;
  std::string slavePath_;
};

}  // namespace palvek::sim
