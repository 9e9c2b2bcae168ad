#include "serial/CommReceiveThread.h"

#include "serial/CommDevice.h"
#include "serial/CommX.h"
#include "serial/Pauses.h"

namespace palvek {

TCommReceiveThread::TCommReceiveThread(TCustomCommX& owner, CommDevice& device)
    : owner_(owner), device_(device) {}

TCommReceiveThread::~TCommReceiveThread() {
  StopAndJoin();
}

void TCommReceiveThread::Wake() {
  device_.WakeEventWait();
}

void TCommReceiveThread::Run() {
  // What Open asked the device for; narrowed at once to the events that have handlers.
  std::uint32_t waitingFor = kEvRxChar | kEvBreak | kEvErr;
  for (;;) {
    const std::uint32_t listened = owner_.ListenedEvents();
    if (listened != waitingFor) {
      if (listened & ~waitingFor & kEvErr) {
        // Errors from before anyone listened belong to nobody: a new handler hears only its own.
        std::uint32_t stale = 0;
        std::int32_t inQueue = 0;
        device_.ClearCommError(stale, inQueue);
      }
      device_.SetCommMask(listened);
      waitingFor = listened;
    }
    std::uint32_t mask = 0;
    // A wait that fails to start blocks in the device until Close wakes it.
    const bool woken = !device_.WaitCommEvent(mask);
    if (TerminateRequested()) break;
    // Woken for a new set of handlers: switch to it before collecting anything for them.
    if (woken && owner_.ListenedEvents() != waitingFor) continue;
    if (woken) mask = 0;
    owner_.ReportLineErrors(device_);
    if (mask & kEvBreak) owner_.SendNotification(TCustomCommX::Notification::Break);
    if (mask & kEvRxChar) owner_.SendNotification(TCustomCommX::Notification::Receive);
    if (TerminateRequested()) break;
  }
  device_.SetCommMask(0);
  pauses::Rest(pauses::kWorkerExit);
}

}  // namespace palvek
