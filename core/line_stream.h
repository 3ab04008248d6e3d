#pragma once
// Text read as a stream: the bytes cut into runs of whole lines, each run
// made into pane text on its own, so that converting the runs one after the
// other gives exactly what converting the whole text at once gives. Every
// run starts at the start of a line, where the reading rule starts afresh
// (a double-byte character never spans a break).

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace qem {

// The end of the last line of `bytes` whose break is settled by what is
// there: just past it, or 0 when no break is settled yet. `bytes` starts at
// the start of a line. A CR that is the last byte may still be the first half
// of CR LF, and a lead byte that is the last byte takes whatever comes next,
// so neither is settled unless `atEnd` (nothing follows), when the whole of
// `bytes` counts. `settledBefore` says that no break settles before that
// offset, so the search may skip those bytes (a single-byte code page only).
std::size_t WholeLinesEnd(std::string_view bytes, const CodePage& codePage, bool atEnd,
                          std::size_t settledBefore = 0);

// The pane text of a run of whole lines (as WholeLinesEnd cuts them) into
// `text`, every line followed by CR LF, the last one too. Gives `run` itself
// (no copy) when it already is such text, otherwise fills `scratch`.
std::string_view PaneTextOfRun(std::string_view run, const CodePage& codePage,
                               std::string& scratch);

}  // namespace qem
