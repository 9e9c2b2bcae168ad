// The line-event worker: waits for received characters, breaks and line errors, of these the
// ones with an assigned handler, and reports each wake-up to the UI thread in the order error,
// break, received. With no handler assigned it sleeps until Close or a new handler wakes it.
//
// Threads: Run is the worker's own thread; it uses only the device and the owner's
// notification path, and takes no lock of the owner.
#pragma once

#include "serial/CommWorker.h"

namespace palvek {

class TCustomCommX;
class CommDevice;

class TCommReceiveThread final : public CommWorker {
 public:
  TCommReceiveThread(TCustomCommX& owner, CommDevice& device);
  ~TCommReceiveThread() override;

 private:
  void Run() override;
  void Wake() override;

  TCustomCommX& owner_;
  CommDevice& device_;
};

}  // namespace palvek
