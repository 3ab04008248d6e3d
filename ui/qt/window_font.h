#pragma once

#include <QFont>

namespace qem::qt {

// The font every control of both windows uses: the designed window font
// where it is installed, the system's sans in its place otherwise.
QFont WindowFont();

// The same font sized in points, as the text panes take it.
QFont PaneFont(const QFont& windowFont, qreal logicalDpi);

}  // namespace qem::qt
