#pragma once
// Text line files: how bytes become lines and lines become bytes, and how the
// text of a pane stands to its lines. Text is bytes in the user's code page;
// nothing is re-encoded and no byte-order mark is treated specially.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace qem {

using LineList = std::vector<std::string>;

inline constexpr std::string_view kLineBreak = "\r\n";

// The most text a pane holds, in bytes. Shared by every binding.
inline constexpr std::size_t kMemoCapacity = std::size_t{64} * 1024 * 1024;

// The reading rule on bytes already in memory: CR LF, a lone CR and a lone LF
// each end a line; LF CR ends two; a last line without a break counts; a break
// at the very end adds no line; a NUL byte ends the text.
LineList SplitIntoLines(std::string_view bytes);

// Each line followed by CR LF, the last one too.
std::string JoinLines(const LineList& lines);

// Reads a file into `target` (cleared first; left untouched when the file
// cannot be opened). Throws Error("Cannot open file %s").
void ReadLineList(const std::string& fileName, LineList& target);

// The bytes that reading a file into lines looks at: the whole file, or the
// file up to a little past its first NUL byte, where the text ends (so a
// huge or sparse file costs no more than its text). Whether a NUL is among
// them tells whether the lines hold the whole file.
// Throws Error("Cannot open file %s").
std::string ReadLineFileBytes(const std::string& fileName);

// Writes every line followed by CR LF. Throws Error("Cannot create file %s")
// or Error("Stream write error"); the old file then stays as it was.
void WriteLineList(const std::string& fileName, const LineList& lines);

// The text a pane holds for `bytes`: every lone CR and lone LF becomes CR LF
// (CR LF stays), the byte after a lead byte is never taken for a break, and
// the text ends at the first NUL. Throws Error("Text exceeds memo capacity")
// as soon as the result would be longer than `capacity`.
std::string NormalisePaneText(std::string_view bytes, const CodePage& codePage,
                              std::size_t capacity = kMemoCapacity);

// True when every CR in `bytes` is followed by LF and every LF follows a CR,
// and in a double-byte code page no CR or LF is the second byte of a
// character: then normalising changes nothing but a cut at a NUL.
bool BreaksAlreadyNormal(std::string_view bytes, const CodePage& codePage);

// In a double-byte code page, whether bytes[at] is the second byte of a
// character, given that bytes[from] (from <= at) begins one. Only the run of
// lead bytes just before `at` decides it: a byte that is no lead byte always
// ends a character, and from there the lead bytes pair up.
bool TakenByLeadByte(std::string_view bytes, std::size_t from, std::size_t at,
                     const CodePage& codePage);

// The same into `text`, whose memory is reused.
void NormalisePaneTextInto(std::string_view bytes, const CodePage& codePage, std::size_t capacity,
                           std::string& text);

// Reads a file as the text a pane would hold (see NormalisePaneText), never
// holding much more than `capacity` bytes in memory however large the file.
// Throws Error("Cannot open file %s") or Error("Text exceeds memo capacity").
std::string ReadPaneText(const std::string& fileName, const CodePage& codePage,
                         std::size_t capacity = kMemoCapacity);

// A pane's lines: the pieces of its text between CR LF breaks, less the last
// piece when that is empty (the text ends with a break, or is empty).
std::vector<std::string_view> PaneLines(std::string_view paneText);
std::size_t PaneLineCount(std::string_view paneText);

// Appends `line` and CR LF to a pane text that is empty or ends with a break.
void AppendPaneLine(std::string& paneText, std::string_view line);

}  // namespace qem
