#pragma once
// qem2txt-cli --check: the dictionary linter's findings, one line each.

#include <string>
#include <string_view>

#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem::cli {

// "<file>:<line>: <finding>: <the line's text>" for each finding, then a
// last line with how many there were ("no findings" when `clean`).
// `fileBytes` are the file's bytes, `dictionary` the lines read from them.
std::string DictionaryCheckReport(const std::string& dictionaryFile, const LineList& dictionary,
                                  std::string_view fileBytes, const CodePage& codePage,
                                  bool& clean);

}  // namespace qem::cli
