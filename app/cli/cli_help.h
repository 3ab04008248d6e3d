#pragma once
// The texts of --help and of a usage error.

#include <string_view>

namespace qem::cli {

// The synopsis, printed after a usage error and at the top of --help.
extern const std::string_view kUsage;

// The whole of --help.
extern const std::string_view kHelp;

}  // namespace qem::cli
