#include "ui/SpeedButtonIcons.h"

#include <QPainter>
#include <QPolygon>

namespace palvek {
namespace {

constexpr int kWidth = 24;
constexpr int kHeight = 16;
const QColor kTransparent(255, 0, 255);
const QColor kArrowGreen(0, 160, 0);
const QColor kArrowDark(0, 90, 0);

// A solid arrow 9 pixels long with its tip at (tipX, centreY); dir +1 points right, -1 left.
void DrawArrow(QPainter& p, int tipX, int centreY, int dir) {
  const int back = tipX - dir * 9;
  const int neck = tipX - dir * 4;
  QPolygon arrow;
  arrow << QPoint(back, centreY - 2) << QPoint(neck, centreY - 2) << QPoint(neck, centreY - 5)
        << QPoint(tipX, centreY) << QPoint(neck, centreY + 5) << QPoint(neck, centreY + 2)
        << QPoint(back, centreY + 2);
  p.setPen(kArrowDark);
  p.setBrush(kArrowGreen);
  p.drawPolygon(arrow);
}

void DrawWrite(QPainter& p) {
  // A computer: monitor with a blue screen on a small stand, then the arrow leaving it.
  p.setPen(QColor(64, 64, 64));
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(1, 2, 11, 8);
  p.setBrush(QColor(0, 64, 192));
  p.drawRect(3, 4, 7, 4);
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(5, 11, 3, 1);
  p.drawRect(2, 13, 9, 1);
  DrawArrow(p, 23, 8, +1);
}

void DrawRead(QPainter& p) {
  // A grey chip with yellow pins above and below, and the arrow coming out of it to the left.
  p.setPen(QColor(200, 160, 0));
  p.setBrush(QColor(255, 220, 0));
  for (int x = 15; x <= 21; x += 3) {
    p.drawRect(x, 1, 1, 2);
    p.drawRect(x, 13, 1, 2);
  }
  p.setPen(QColor(64, 64, 64));
  p.setBrush(QColor(128, 128, 128));
  p.drawRect(13, 4, 10, 8);
  p.setPen(QColor(200, 200, 200));
  p.drawPoint(15, 6);
  DrawArrow(p, 1, 8, -1);
}

void DrawExit(QPainter& p) {
  // A red no-entry sign on a white rounded plate.
  p.setPen(QColor(128, 128, 128));
  p.setBrush(Qt::white);
  p.drawRoundedRect(4, 0, 15, 15, 3, 3);
  p.setPen(QColor(160, 0, 0));
  p.setBrush(QColor(224, 0, 0));
  p.drawEllipse(6, 2, 11, 11);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(8, 7, 8, 2);
}

void DrawMonitor(QPainter& p) {
  // A small window: grey frame, blue title bar, white body with a few lines of text.
  p.setPen(QColor(64, 64, 64));
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 15, 13);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 160));
  p.drawRect(5, 2, 14, 3);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(17, 3, 1, 1);
  p.setBrush(QColor(96, 96, 96));
  p.drawRect(7, 7, 8, 1);
  p.drawRect(7, 9, 10, 1);
  p.drawRect(7, 11, 6, 1);
}

}  // namespace

QImage SpeedIconGlyph(SpeedIcon icon) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(kTransparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);  // no blends with the magenta background
  switch (icon) {
    case SpeedIcon::Write:
      DrawWrite(p);
      break;
    case SpeedIcon::Read:
      DrawRead(p);
      break;
    case SpeedIcon::Exit:
      DrawExit(p);
      break;
    case SpeedIcon::Monitor:
      DrawMonitor(p);
      break;
  }
  return image;
}

QPixmap SpeedIconPixmap(SpeedIcon icon) {
  QImage glyph = SpeedIconGlyph(icon).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < glyph.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(glyph.scanLine(y));
    for (int x = 0; x < glyph.width(); ++x) {
      if (qRed(row[x]) == 255 && qGreen(row[x]) == 0 && qBlue(row[x]) == 255)
        row[x] = qRgba(0, 0, 0, 0);
    }
  }
  return QPixmap::fromImage(glyph);
}

}  // namespace palvek
