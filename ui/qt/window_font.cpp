#include "ui/qt/window_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <span>

#include "ui/qt/designed_widgets.h"

namespace qem::qt {
namespace {

// What a caption keeps clear on each side of its button: the bevel and a
// little air, so that no glyph touches an edge at any resolution.
constexpr int kCaptionMargin = 5;

bool CaptionsFitIn(const QFont& font, std::span<const design::Component> table) {
  const QFontMetricsF metrics(font);
  for (const design::Component& component : table) {
    if (component.kind != design::Kind::Button) continue;
    const QString caption = DesignText(design::CaptionOf(table, component));
    if (metrics.horizontalAdvance(caption) + 2 * kCaptionMargin > component.width) return false;
  }
  return true;
}

QFont SizedFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

bool CaptionsFit(const QFont& font) {
  return CaptionsFitIn(font, design::kForm1Components) &&
         CaptionsFitIn(font, design::kForm2Components);
}

QFont WindowFont() {
  const QString designed = DesignText(design::kWindowFont.family);
  if (QFontDatabase::hasFamily(designed)) return SizedFont(designed, design::kWindowFontPixels);
  // A stand-in in which every designed caption fits its button: the
  // system's sans in its narrow face where that face has a family name of
  // its own (DejaVu Sans Condensed), else another narrow sans, else the
  // system's sans, each at the designed size or a pixel or two smaller (the
  // narrow DejaVu at 11 pixels fills "Edit Dictionary (Ctrl-E)" to its
  // button's edges, and past them at 120 dots per inch; at 10 it fits). The
  // system's own narrow face comes first: the panes draw with this font too,
  // and a family that fontconfig lists twice (Nimbus Sans Narrow, from two
  // foundries) drew the panes' text narrower than the editor measured it. The face is chosen
  // by name, never by a stretch: the panes' editor cannot pass a stretch on
  // to the fonts it measures with.
  const QString system = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
  QStringList candidates;
  for (const QString& family :
       {system + QStringLiteral(" Condensed"), system + QStringLiteral(" Narrow"),
        QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("Liberation Sans Narrow"), system}) {
    if (QFontDatabase::hasFamily(family) && !candidates.contains(family)) candidates << family;
  }
  if (candidates.isEmpty()) candidates << system;
  for (const QString& family : candidates) {
    for (int pixels = design::kWindowFontPixels; pixels >= design::kWindowFontPixels - 2;
         --pixels) {
      const QFont font = SizedFont(family, pixels);
      if (CaptionsFit(font)) return font;
    }
  }
  return SizedFont(candidates.front(), design::kWindowFontPixels);
}

QFont PaneFont(const QFont& windowFont, qreal logicalDpi) {
  // The editor takes its size in points.
  QFont font = windowFont;
  font.setPointSizeF(windowFont.pixelSize() * 72.0 / logicalDpi);
  return font;
}

}  // namespace qem::qt
