#include "core/textlines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace qem {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// Files up to this size are read into one buffer of their size; a larger
// one may be mostly a hole after an early NUL, so it is read chunk by chunk.
constexpr std::size_t kDirectReadLimit = std::size_t{64} << 20;

// Reads the file up to the chunk holding its first NUL: the text ends there
// and nothing after it is read, so a huge or sparse file costs no more than
// its text. Throws "Text exceeds memo capacity" once more than `capacity`
// bytes came before any NUL.
std::string ReadUpToFirstNul(InputFile& file, std::size_t capacity) {
  // A regular file is read straight into a buffer of its size, one byte more
  // showing whether it grew; whatever follows (a file that grew, a pipe) is
  // read in chunks that are joined once, since growing one string as it is
  // read would copy the text over and over.
  std::string start;
  const std::size_t hint = file.sizeHint();
  if (hint > 0 && hint <= std::min(capacity, kDirectReadLimit)) {
    start.reserve(hint + 1);
    AdviseLargePages(start.data(), hint + 1);
    start.resize(hint + 1);
    std::size_t filled = 0;
    while (filled < start.size()) {
      const std::size_t got = file.read(start.data() + filled, start.size() - filled);
      if (got == 0) break;
      filled += got;
    }
    const bool grew = filled == start.size();
    start.resize(filled);
    if (!grew || std::memchr(start.data(), '\0', filled) != nullptr) return start;
  }
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::vector<std::unique_ptr<char[]>> chunks;
  std::vector<std::size_t> sizes;
  std::size_t total = start.size();
  if (total > capacity) ThrowTextExceedsCapacity();
  for (bool more = true; more;) {
    auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
    std::size_t filled = 0;
    while (filled < kChunk) {
      const std::size_t got = file.read(chunk.get() + filled, kChunk - filled);
      if (got == 0) {
        more = false;
        break;
      }
      filled += got;
      total += got;
      if (std::memchr(chunk.get() + filled - got, '\0', got) != nullptr) {
        more = false;
        break;
      }
      // Breaks only grow when normalised, so raw text over the capacity can
      // never fit; stop reading before it costs more memory.
      if (total > capacity) ThrowTextExceedsCapacity();
    }
    if (filled == 0) break;
    chunks.push_back(std::move(chunk));
    sizes.push_back(filled);
  }
  std::string raw = std::move(start);
  std::size_t at = raw.size();
  raw.resize(total);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    std::memcpy(raw.data() + at, chunks[i].get(), sizes[i]);
    at += sizes[i];
  }
  return raw;
}

// The CR and LF bytes of a text from left to right, each kind found with
// memchr, which looks at many bytes at a time.
class BreakBytes {
 public:
  explicit BreakBytes(std::string_view bytes)
      : bytes_(bytes), nextCR_(find(kCR, 0)), nextLF_(find(kLF, 0)) {}

  // The first CR or LF at or after `from`, or the size of the text.
  std::size_t next(std::size_t from) {
    if (nextCR_ < from) nextCR_ = find(kCR, from);
    if (nextLF_ < from) nextLF_ = find(kLF, from);
    return std::min(nextCR_, nextLF_);
  }

 private:
  std::size_t find(char byte, std::size_t from) const {
    if (from >= bytes_.size()) return bytes_.size();
    const void* found = std::memchr(bytes_.data() + from, byte, bytes_.size() - from);
    return found == nullptr
               ? bytes_.size()
               : static_cast<std::size_t>(static_cast<const char*>(found) - bytes_.data());
  }

  std::string_view bytes_;
  std::size_t nextCR_;  // the first at or after the last `from`
  std::size_t nextLF_;
};

}  // namespace

bool BreaksAlreadyNormal(std::string_view bytes, const CodePage& codePage) {
  if (bytes.empty()) return true;
  if (codePage.kind() == CodePage::Kind::DoubleByte) {
    BreakBytes breaks(bytes);
    std::size_t from = 0;  // where a character begins
    for (std::size_t at = breaks.next(0); at < bytes.size(); at = breaks.next(at + 1)) {
      if (TakenByLeadByte(bytes, from, at, codePage)) return false;
      from = at + 1;  // after a CR or LF of its own
    }
  }
  if (bytes.front() == kLF || bytes.back() == kCR) return false;
  // Then a CR must stand exactly where an LF follows: one pass without
  // branches, which the compiler can do many bytes at a time.
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t strays = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    strays += static_cast<std::size_t>((at[i] == kCR) != (at[i + 1] == kLF));
  }
  return strays == 0;
}

LineList SplitIntoLines(std::string_view bytes) {
  LineList lines;
  std::size_t pos = 0;
  const std::size_t end = bytes.size();
  while (pos < end && bytes[pos] != '\0') {
    const std::size_t start = pos;
    while (pos < end && bytes[pos] != '\0' && bytes[pos] != kCR && bytes[pos] != kLF) ++pos;
    lines.emplace_back(bytes.substr(start, pos - start));
    if (pos < end && bytes[pos] == kCR) ++pos;
    if (pos < end && bytes[pos] == kLF) ++pos;
  }
  return lines;
}

std::string JoinLines(const LineList& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + kLineBreak.size();
  std::string bytes;
  bytes.reserve(size);
  for (const auto& line : lines) {
    bytes += line;
    bytes += kLineBreak;
  }
  return bytes;
}

void ReadLineList(const std::string& fileName, LineList& target) {
  LineList lines = SplitIntoLines(ReadLineFileBytes(fileName));
  target = std::move(lines);
}

std::string ReadLineFileBytes(const std::string& fileName) {
  InputFile file(fileName);
  return ReadUpToFirstNul(file, std::string::npos);
}

void WriteLineList(const std::string& fileName, const LineList& lines) {
  WriteWholeFile(fileName, JoinLines(lines));
}

bool TakenByLeadByte(std::string_view bytes, std::size_t from, std::size_t at,
                     const CodePage& codePage) {
  std::size_t first = at;
  while (first > from && codePage.isLeadByte(static_cast<unsigned char>(bytes[first - 1]))) {
    --first;
  }
  return (at - first) % 2 == 1;
}

void NormalisePaneTextInto(std::string_view bytes, const CodePage& codePage, std::size_t capacity,
                           std::string& text) {
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  if (bytes.size() > capacity) ThrowTextExceedsCapacity();

  // Only a double-byte code page can have CR or LF inside a character (as
  // the byte after a lead byte); elsewhere every CR and LF is a break.
  const bool doubleByte = codePage.kind() == CodePage::Kind::DoubleByte;
  text.clear();
  // Room for the text once: each lone CR or LF becomes CR LF, one byte more,
  // and growing the string past a smaller reserve would copy the whole text
  // into a buffer of twice its size.
  const auto breakBytes = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), kCR) +
                                                   std::count(bytes.begin(), bytes.end(), kLF));
  text.reserve(bytes.size() + breakBytes);
  BreakBytes breaks(bytes);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // The next CR or LF that is no second byte of a character.
    std::size_t run = breaks.next(pos);
    for (std::size_t from = pos;
         doubleByte && run < bytes.size() && TakenByLeadByte(bytes, from, run, codePage);) {
      from = run + 1;
      run = breaks.next(from);
    }
    text.append(bytes.substr(pos, run - pos));
    if (run < bytes.size()) {
      const bool crlf = bytes[run] == kCR && run + 1 < bytes.size() && bytes[run + 1] == kLF;
      text += kLineBreak;
      run += crlf ? 2 : 1;
    }
    if (text.size() > capacity) ThrowTextExceedsCapacity();
    pos = run;
  }
}

std::string NormalisePaneText(std::string_view bytes, const CodePage& codePage,
                              std::size_t capacity) {
  std::string text;
  NormalisePaneTextInto(bytes, codePage, capacity, text);
  return text;
}

std::string ReadPaneText(const std::string& fileName, const CodePage& codePage,
                         std::size_t capacity) {
  InputFile file(fileName);
  std::string raw = ReadUpToFirstNul(file, capacity);
  // Most files already break their lines with CR LF: keep the bytes read
  // rather than copy them.
  const std::size_t nul = raw.find('\0');
  if (nul != std::string::npos) raw.resize(nul);
  if (raw.size() <= capacity && BreaksAlreadyNormal(raw, codePage)) {
    return raw;
  }
  return NormalisePaneText(raw, codePage, capacity);
}

std::vector<std::string_view> PaneLines(std::string_view paneText) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < paneText.size()) {
    const std::size_t brk = paneText.find(kLineBreak, pos);
    if (brk == std::string_view::npos) {
      lines.push_back(paneText.substr(pos));
      break;
    }
    lines.push_back(paneText.substr(pos, brk - pos));
    pos = brk + kLineBreak.size();
  }
  return lines;
}

std::size_t PaneLineCount(std::string_view paneText) { return PaneLines(paneText).size(); }

void AppendPaneLine(std::string& paneText, std::string_view line) {
  if (!paneText.empty() && !paneText.ends_with(kLineBreak)) paneText += kLineBreak;
  paneText += line;
  paneText += kLineBreak;
}

}  // namespace qem
