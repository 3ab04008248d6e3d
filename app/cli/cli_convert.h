#pragma once
// The batch command's conversion: the fast engine on several threads for
// large inputs, with the progress bar. The result is the same for every
// number of threads.

#include <string>
#include <string_view>

#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem::cli {

// `jobs` 0 takes the number of cores. Throws Error("Text exceeds memo
// capacity") when the result would pass the capacity.
std::string ConvertSourceText(std::string_view source, const LineList& dictionary,
                              const CodePage& codePage, unsigned jobs);

}  // namespace qem::cli
