#pragma once

#include <QFont>

namespace qem::qt {

// The font every control of both windows uses: "MS Sans Serif" 8 points
// (11 pixels) where that font is installed, the system's sans otherwise.
QFont WindowFont();

// The same font sized in points, as the text panes take it.
QFont PaneFont(const QFont& windowFont, qreal logicalDpi);

}  // namespace qem::qt
