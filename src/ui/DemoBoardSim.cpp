#include "servo/SpeedTable.h"
#include "sim/SimHost.h"
#include "ui/DemoBoard.h"
#include "ui/UiLanguage.h"

namespace palvek {

namespace {

const char* const kName = QT_TRANSLATE_NOOP("Palvek", "模擬ボード (デモ)");

class SimulatedDemoBoard final : public DemoBoard {
 public:
  explicit SimulatedDemoBoard(const sim::SimOptions& options) : host_(options) {}
  // Listed under kName, in the windows' language.
  SerialPort Port() const override { return {host_.SlavePath(), TrText(kName)}; }
  std::string ReadyMessage() const override {
    const sim::ServoState servo = host_.Servo();
    const QString state = servo.present
                              ? QString::fromStdString(ServoStateText(servo.id, servo.speedIndex))
                              : Tr(QT_TRANSLATE_NOOP("Palvek", "なし"));
    return Tr(QT_TRANSLATE_NOOP("Palvek", "%1 の準備ができました\n模擬サーボ: %2"))
        .arg(Tr(kName), state)
        .toStdString();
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
