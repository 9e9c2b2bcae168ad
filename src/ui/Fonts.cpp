#include "ui/Fonts.h"

#include <QStringList>

namespace palvek {
namespace {

// The font system takes the first family of the list that is installed.
QFont GothicFont(const QStringList& families, int pixelSize, bool fixedPitch) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixelSize);
  font.setFixedPitch(fixedPitch);
  font.setStyleHint(fixedPitch ? QFont::Monospace : QFont::SansSerif);
  return font;
}

}  // namespace

QFont UiFont(int pixelSize) {
  return GothicFont({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                     QStringLiteral("IPAGothic")},
                    pixelSize, false);
}

QFont MonitorFont(int pixelSize) {
  return GothicFont({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")}, pixelSize,
                    true);
}

}  // namespace palvek
