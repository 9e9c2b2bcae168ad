#include "ui/ProgramStart.h"

namespace palvek {

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  // The layout is in pixels at 96 dpi: scale only by whole factors, never blur it.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  auto app = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Palvek"));
  return app;
}

}  // namespace palvek
