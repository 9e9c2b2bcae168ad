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

// Each list: the face the layout was drawn for, under its Japanese and its English name (Windows
// shows one or the other depending on the system's language), the Japanese faces Debian's
// package may bring (IPA, Noto CJK, VL, one of which the package depends on), then the Japanese
// faces a Windows without that one still has.
QFont UiFont(int pixelSize) {
  return GothicFont({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                     QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                     QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
                     QStringLiteral("MS UI Gothic"), QStringLiteral("Meiryo")},
                    pixelSize, false);
}

QFont MonitorFont(int pixelSize) {
  return GothicFont({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                     QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                     QStringLiteral("VL Gothic"), QStringLiteral("BIZ UDGothic")},
                    pixelSize, true);
}

}  // namespace palvek
