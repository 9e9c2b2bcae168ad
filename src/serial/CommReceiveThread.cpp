#include "serial/CommReceiveThread.h"

#include <chrono>
#include <thread>

#include "serial/CommX.h"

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
  for (;;) {
    std::uint32_t mask = 0;
    // A wait that fails to start blocks in the device until Close wakes it.
    if (!device_.WaitCommEvent(mask)) mask = 0;
    if (TerminateRequested()) break;
    owner_.ReportLineErrors(device_);
    if (mask & kEvBreak) owner_.SendNotification(WM_COMMBREAK, mask);
    if (mask & kEvRxChar) owner_.SendNotification(WM_COMMRECEIVE, 0);
    if (TerminateRequested()) break;
  }
  device_.SetCommMask(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace palvek
