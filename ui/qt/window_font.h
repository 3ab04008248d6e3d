#pragma once

#include <QFont>

namespace qem::qt {

// The font every control of both windows uses: the designed window font
// where it is installed; otherwise a stand-in in which every designed
// caption fits its designed button.
QFont WindowFont();

// Whether every button caption of both windows fits its button in `font`,
// clear of its edges.
bool CaptionsFit(const QFont& font);

// The same font sized in points, as the text panes take it.
QFont PaneFont(const QFont& windowFont, qreal logicalDpi);

}  // namespace qem::qt
