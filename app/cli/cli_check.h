#pragma once
// qem2txt-cli --check: the dictionary linter's findings, one line each.

#include <string>

#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem::cli {

// "<file>:<line>: <finding>: <the line's text>" for each finding, then a
// last line with how many there were ("no findings" when `clean`).
std::string DictionaryCheckReport(const std::string& dictionaryFile, const LineList& dictionary,
                                  const CodePage& codePage, bool& clean);

}  // namespace qem::cli
