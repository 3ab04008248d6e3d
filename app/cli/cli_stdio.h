#pragma once
// Standard input and output as byte streams.

#include <cstddef>
#include <string>
#include <string_view>

namespace qem::cli {

// Stops the C runtime from translating line breaks (it does on Windows).
void UseBinaryStandardStreams();

// Reads standard input to its end, or to its first NUL (which ends a pane's
// text anyway) when `stopAtNul`, or until more than `capacity` bytes stand
// before any NUL: such text can only grow when its breaks are normalised, so
// reading on would hold memory for a text that cannot be taken.
// Throws Error("Stream read error").
std::string ReadStandardInput(std::size_t capacity, bool stopAtNul = true);

// Writes the bytes exactly and flushes them. Throws Error("Stream write error").
void WriteStandardOutput(std::string_view bytes);

// Writes the bytes exactly to an open descriptor (after what standard error
// holds, for descriptor 2). Throws Error("Stream write error").
void WriteDescriptor(int descriptor, std::string_view bytes);

}  // namespace qem::cli
