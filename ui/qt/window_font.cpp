#include "ui/qt/window_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include "ui/qt/designed_widgets.h"

namespace qem::qt {

QFont WindowFont() {
  const QStringList families = QFontDatabase::families();
  QString family = DesignText(design::kWindowFont.family);
  if (!families.contains(family)) {
    // The system's sans, in its narrow face where that face has a family name
    // of its own (DejaVu Sans Condensed): the button captions were measured
    // for a narrow font. The face is chosen by name, never by a stretch: the
    // panes' editor cannot pass a stretch on to the fonts it measures with.
    family = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    const QString narrow = family + QStringLiteral(" Condensed");
    if (families.contains(narrow)) family = narrow;
  }
  QFont font(family);
  font.setPixelSize(design::kWindowFontPixels);
  return font;
}

QFont PaneFont(const QFont& windowFont, qreal logicalDpi) {
  // The editor takes its size in points.
  QFont font = windowFont;
  font.setPointSizeF(windowFont.pixelSize() * 72.0 / logicalDpi);
  return font;
}

}  // namespace qem::qt
