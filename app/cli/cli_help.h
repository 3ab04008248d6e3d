#pragma once
// The texts of --help and of a usage error.

#include <string>
#include <string_view>

namespace qem::cli {

// The synopsis, printed after a usage error and at the top of --help.
extern const std::string_view kUsage;

// The whole of --help; the options' lines come from the option table.
std::string HelpText();

}  // namespace qem::cli
