// Temporary: lets other layers link while the component is being built.
#include <memory>

#include "serial/CommX.h"

namespace palvek {
// Empty but complete: TCustomCommX holds both types in unique_ptr members, so these definitions
// must stand before the constructor and the defaulted destructor, which cannot delete a merely
// declared class.
class TCommTransThread {};
class TCommReceiveThread {};

DeviceOpener DefaultDeviceOpener() {
  return [](const std::string&) { return std::unique_ptr<CommDevice>(); };
}
std::string DevicePathForPort(std::int32_t portNo) {
  // Port numbers count from 1, device names from 0: port 1 gives /dev/ttyS0.
  return "/dev/ttyS" + std::to_string(portNo - 1);
}
std::int32_t CharacterTimeMs(std::int32_t bitRate) {
  // Both divisions truncate, and the + 1 keeps the result at 1 or more: 9600 gives 1000 / 960 + 1
  // = 2, 115200 gives 0 + 1 = 1. bitRate must be at least 10, or the divisor becomes 0.
  return 1000 / (bitRate / 10) + 1;
}

TCustomCommX::TCustomCommX(UiThread& ui, DeviceOpener opener)
    : ui_(ui), opener_(std::move(opener)) {}
TCustomCommX::~TCustomCommX() = default;
void TCustomCommX::Open() {
  throw ECommError("ポートをオープンできませんでした");
}
void TCustomCommX::Close() {}
void TCustomCommX::StartThreads() {}
void TCustomCommX::ApplyTimeOuts() {}
void TCustomCommX::ApplyBufLen() {}
void TCustomCommX::PurgeReceive() {}
std::int32_t TCustomCommX::ReceiveCount() {
  return 0;
}
void TCustomCommX::SetRts(bool) {}
void TCustomCommX::SetDtr(bool) {}
bool TCustomCommX::Write(const void*, std::int32_t Count) {
  // Nothing is queued, so only an empty write succeeds, in step with the zero counters below.
  return Count == 0;
}
bool TCustomCommX::WriteText(const Bytes& S) {
  return S.empty();
}
void TCustomCommX::PurgeTrans() {}
std::int32_t TCustomCommX::Read(void*, std::int32_t) {
  // -1 for every Count, zero included; the buffer is left untouched.
  return -1;
}
// As Open always throws, this and the setters below have no port to reopen or update: they store
// the value unchecked for the getters.
void TCustomCommX::SetPortNo(std::int32_t v) {
  portNo_ = v;
}
void TCustomCommX::SetDevicePath(const std::string& v) {
  devicePath_ = v;
}
void TCustomCommX::SetBitRate(std::int32_t v) {
  bitRate_ = v;
}
void TCustomCommX::SetCharSize(std::int32_t v) {
  charSize_ = v;
}
void TCustomCommX::SetParityBit(TCommParityBits v) {
  parityBit_ = v;
}
void TCustomCommX::SetStopBit(TCommStopBits v) {
  stopBit_ = v;
}
void TCustomCommX::SetFlowCtrl(TCommFlowCtrls v) {
  flowCtrl_ = v;
}
void TCustomCommX::SetTimeOutTrans(std::int32_t v) {
  timeOutTrans_ = v;
}
void TCustomCommX::SetTimeOutReceive(std::int32_t v) {
  timeOutReceive_ = v;
}
void TCustomCommX::SetXonChar(char v) {
  xonChar_ = v;
}
void TCustomCommX::SetXoffChar(char v) {
  xoffChar_ = v;
}
void TCustomCommX::SetBufLenTrans(std::int32_t v) {
  bufLenTrans_ = v;
}
void TCustomCommX::SetBufLenReceive(std::int32_t v) {
  bufLenReceive_ = v;
}
std::int32_t TCustomCommX::PendingByteCount() {
  return 0;
}
std::int32_t TCustomCommX::QueuedBlockCount() {
  return 0;
}
std::int32_t TCustomCommX::TransCharacterTime() const {
  return 0;
}
}  // namespace palvek
