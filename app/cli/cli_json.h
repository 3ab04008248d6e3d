#pragma once
// JSON for --explain and --stats: text in a code page written as UTF-8
// strings, with a way back to the exact bytes when some do not decode.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace qem::cli {

// Appends `"name":"text"`: `bytes` decoded by `codePage` (nullptr: as
// UTF-8, for file names). Each byte that is no character of the code page
// becomes U+FFFD, and then `,"name_bytes":"..."` follows with all of the
// field's bytes in lower-case hex, so a script can still get them exactly.
void AppendJsonText(std::string& out, std::string_view name, std::string_view bytes,
                    const CodePage* codePage);

// Appends `"name":number`.
void AppendJsonNumber(std::string& out, std::string_view name, std::uint64_t value);

}  // namespace qem::cli
