#pragma once
// The compiled dictionary of the last conversion, kept for the next one when
// the dictionary's lines and the code page are the same: the desktop
// program's ReConvert and a run over many files then compile a large
// dictionary once instead of every time.

#include <memory>

#include "core/engine/fast_converter.h"
#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

// A FastDictionary for `dictionary` in `codePage`: the kept one when every
// line splits into the same key and replacement and the code page has the
// same number and case rules, else a new one, which is kept in its place.
// The kept one refers to a code page of its own, made alike and kept for
// the whole run, so it outlives the caller's.
// Safe to call from several threads.
std::shared_ptr<const FastDictionary> SharedFastDictionary(const LineList& dictionary,
                                                           const CodePage& codePage);

}  // namespace qem
