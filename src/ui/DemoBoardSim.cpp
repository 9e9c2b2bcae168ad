#include "servo/SpeedTable.h"
#include "sim/SimHost.h"
#include "ui/DemoBoard.h"

namespace palvek {

namespace {

const std::string kName = "模擬ボード (デモ)";

class SimulatedDemoBoard final : public DemoBoard {
 public:
  explicit SimulatedDemoBoard(const sim::SimOptions& options) : host_(options) {}
  // Listed under kName, in the list's language: "simulated board (demo)".
  SerialPort Port() const override { return {host_.SlavePath(), kName}; }
  std::string ReadyMessage() const override {
    const sim::ServoState servo = host_.Servo();
    return kName + " の準備ができました\n模擬サーボ: " +
           (servo.present ? ServoStateText(servo.id, servo.speedIndex) : std::string("なし"));
  }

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
