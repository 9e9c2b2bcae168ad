#include "sim/SimHost.h"
#include "ui/DemoBoard.h"

namespace palvek {

namespace {

class SimulatedDemoBoard final : public DemoBoard {
 public:
  explicit SimulatedDemoBoard(const sim::SimOptions& options) : host_(options) {}
  // Listed under this name, in the list's language: "simulated board (demo)".
  SerialPort Port() const override { return {host_.SlavePath(), "模擬ボード (デモ)"}; }

 private:
  sim::SimHost host_;
};

}  // namespace

std::unique_ptr<DemoBoard> StartDemoBoard() {
  // Real line timing, and a servo that is not at the defaults, so a read shows something found.
  sim::SimOptions options;
  options.realistic = true;
  options.servoId = 5;
  options.servoSpeedIndex = 1;
  return std::make_unique<SimulatedDemoBoard>(options);
}

}  // namespace palvek
