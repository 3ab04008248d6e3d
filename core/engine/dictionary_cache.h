#pragma once
// The compiled dictionary of the last conversion, kept for the next one when
// the dictionary's lines and the code page are the same: the desktop
// program's ReConvert and a run over many files then compile a large
// dictionary once instead of every time.

#include <memory>
#include <optional>

#include "core/engine/fast_converter.h"
#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

// A FastDictionary for `dictionary` in `codePage`, to convert a text of
// `text`'s extent (unknown: any size): the kept one when every line splits
// into the same key and replacement, the code page has the same number and
// case rules, and its key search serves the text (a compiled automaton
// serves any; the direct search only a text it is the cheaper one for),
// else a new one, which is kept in its place.
// The kept one refers to a code page of its own, made alike and kept for
// the whole run, so it outlives the caller's.
// Safe to call from several threads.
std::shared_ptr<const FastDictionary> SharedFastDictionary(
    const LineList& dictionary, const CodePage& codePage,
    const std::optional<TextExtent>& text = std::nullopt);

}  // namespace qem
