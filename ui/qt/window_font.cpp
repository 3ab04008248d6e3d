#include "ui/qt/window_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace qem::qt {

QFont WindowFont() {
  QFont font;
  if (QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"))) {
    font = QFont(QStringLiteral("MS Sans Serif"));
  } else {
    // The system's sans in its condensed width where it has one: the button
    // captions were measured for a narrow font and must fit their buttons.
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setStretch(QFont::Condensed);
  }
  font.setPixelSize(11);  // 8 points at 96 pixels per inch
  return font;
}

QFont PaneFont(const QFont& windowFont, qreal logicalDpi) {
  // The editor takes its size in points.
  QFont font = windowFont;
  font.setPointSizeF(windowFont.pixelSize() * 72.0 / logicalDpi);
  return font;
}

}  // namespace qem::qt
