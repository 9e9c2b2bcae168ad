/*
 * Keeps a copy of the start options and answers the path and rate queries from it; SetBoardRate
 * changes that copy.
 */
#include "sim/SimHost.h"

namespace palvek::sim {

std::array<std::uint8_t, kRomSize> DefaultRom(int) { return {}; }

struct SimHost::Impl {
  SimHost::Options options;
};

SimHost::SimHost(Options options) : impl_(std::make_unique<Impl>()) { impl_->options = options; }
// Defaulted here, where Impl is complete: unique_ptr cannot delete an incomplete type.
SimHost::~SimHost() = default;
std::string SimHost::SlavePath() const { return impl_->options.linkPath; }
int SimHost::BoardRate() const { return impl_->options.boardRate; }
void SimHost::SetBoardRate(int rate) { impl_->options.boardRate = rate; }
// A fresh default state on each call: id 0, position 7500, present.
ServoState SimHost::Servo() const { return {}; }
void SimHost::SetServo(const ServoState&) {}
void SimHost::SetFault(Fault, int, int) {}
void SimHost::ClearFaults() {}
std::vector<LogEntry> SimHost::Log() const { return {}; }
void SimHost::ClearLog() {}
void SimHost::Vanish() {}
void SimHost::Reappear() {}
std::uint8_t SimHost::Memory(int) const { return 0; }

}  // namespace palvek::sim
