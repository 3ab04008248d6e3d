#include "core/engine/block_converter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/capacity.h"

namespace qem {
namespace {

constexpr std::string_view kBreak = "\r\n";
// The byte map: a byte some replacement took, a byte that begins no character.
constexpr std::uint8_t kReplaced = 1;
constexpr std::uint8_t kNotStart = 2;
constexpr std::uint64_t kReplacedBytes = 0x0101010101010101;
// Output and replacements have this much room behind them for short copies
// done eight bytes at a time.
constexpr std::size_t kSlack = 8;
static_assert(kSlack == sizeof(std::uint64_t), "short copies are one eight-byte load and store");
static_assert(FastDictionary::kMostTailReplacement <= kSlack,
              "a tail byte is one eight-byte store");

// Keeps `result` at the bytes written so far, whichever way the block ends.
class ResultWriter {
 public:
  explicit ResultWriter(std::string& result) : result_(result), size_(result.size()) {}
  ~ResultWriter() { result_.resize(size_); }
  ResultWriter(const ResultWriter&) = delete;
  ResultWriter& operator=(const ResultWriter&) = delete;

  std::size_t size() const { return size_; }
  char* reserve(std::size_t bytes) {
    if (size_ + bytes > result_.size()) result_.resize(size_ + bytes);
    return result_.data() + size_;
  }
  void advance(char* end) { size_ = static_cast<std::size_t>(end - result_.data()); }
  void append(std::string_view bytes) {
    char* out = reserve(bytes.size());
    std::memcpy(out, bytes.data(), bytes.size());
    size_ += bytes.size();
  }

 private:
  std::string& result_;
  std::size_t size_;
};

}  // namespace

BlockConverter::BlockConverter(const FastDictionary& dictionary)
    : dictionary_(dictionary),
      tail_(dictionary.plan().tailStart),
      multiByte_(dictionary.upperTable() == nullptr),
      startMarks_(dictionary.startMarks()),
      counts_(dictionary.entries().size(), 0),
      secondCounts_(dictionary.entries().size(), 0) {
  // Every replacement in one arena, with room behind each for an eight-byte
  // copy of a short one.
  std::size_t size = 0;
  for (const auto& entry : dictionary.entries()) size += entry.replacement.size() + kSlack;
  arena_.assign(size, '\0');
  replacements_.reserve(dictionary.entries().size());
  std::size_t at = 0;
  for (const auto& entry : dictionary.entries()) {
    std::memcpy(arena_.data() + at, entry.replacement.data(), entry.replacement.size());
    replacements_.push_back(arena_.data() + at);
    at += entry.replacement.size() + kSlack;
  }
  if (dictionary.plan().tail()) prepareTail();
}

// Each byte value as written when the tail's entries (see
// FastDictionary::TailStart) apply to it: itself, or the first tail entry
// whose key is its upper-cased form.
void BlockConverter::prepareTail() {
  const auto& entries = dictionary_.entries();
  const CodePage& codePage = dictionary_.codePage();
  for (int b = 0; b < 256; ++b) {
    TailByte& out = tailBytes_[static_cast<std::size_t>(b)];
    out.bytes[0] = static_cast<char>(b);
    out.length = 1;
    if (codePage.kind() == CodePage::Kind::Utf8 && b >= 0x80) continue;
    const std::string upper = codePage.upper(std::string(1, static_cast<char>(b)));
    for (std::size_t e = tail_; e < entries.size(); ++e) {
      if (entries[e].upperKey != upper) continue;
      std::memcpy(out.bytes, entries[e].replacement.data(), entries[e].replacement.size());
      out.length = static_cast<std::uint8_t>(entries[e].replacement.size());
      tailGrows_ = tailGrows_ || out.length > 1;
      break;
    }
  }
}

double BlockConverter::convert(std::span<const std::string_view> lines,
                               FastLineConverter& lineConverter, std::string& result,
                               std::size_t capacity) {
  if (lines.empty()) return 0;
  const char* first = lines.front().data();
  const std::string_view text(
      first, static_cast<std::size_t>(lines.back().data() + lines.back().size() - first));

  ResultWriter writer(result);
  auto convertOneByOne = [&](std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (sink_ != nullptr) sink_->convertedElsewhere(lines[i]);
      const std::string_view converted = lineConverter.convert(lines[i], capacity);
      if (!LineFits(writer.size(), converted.size(), capacity)) ThrowTextExceedsCapacity();
      writer.append(converted);
      writer.append(kBreak);
    }
  };
  if (!collectOccurrences(lines, text)) {
    convertOneByOne(0);
    return 1;
  }
  groupByEntry();
  lineFlags_.assign(lines.size(), 0);
  flagged_ = 0;
  std::size_t growth = takeOccurrences(lines, text);
  if (tailGrows_) {
    for (const char c : text) growth += tailBytes_[static_cast<unsigned char>(c)].length - 1u;
  }

  // Every line not converted again stays within text + growth, and so does
  // the result; past that bound the block goes line by line, with the checks.
  const std::size_t bound = text.size() + kBreak.size() + growth;
  if (writer.size() > capacity || capacity - writer.size() < bound) {
    convertOneByOne(0);
    return 1;
  }
  std::size_t headroom = capacity - writer.size() - bound;
  char* out = writer.reserve(bound + kSlack);
  for (std::size_t i = 0; i < lines.size();) {
    if (lineFlags_[i] == 0) {
      // A run of lines left to the block, written with the breaks between
      // them in one go.
      std::size_t last = i;
      while (last + 1 < lines.size() && lineFlags_[last + 1] == 0) ++last;
      const auto begin = static_cast<std::size_t>(lines[i].data() - first);
      const auto end = static_cast<std::size_t>(lines[last].data() + lines[last].size() - first);
      out = writeRange(text, begin, end, out);
      if (sink_ != nullptr) reportEdits(lines, i, last);
      std::memcpy(out, kBreak.data(), kBreak.size());
      out += kBreak.size();
      i = last + 1;
      continue;
    }
    const std::string_view line = lines[i];
    writer.advance(out);
    if (sink_ != nullptr) sink_->convertedElsewhere(line);
    const std::string_view converted = lineConverter.convert(line, capacity);
    if (!LineFits(writer.size(), converted.size(), capacity)) ThrowTextExceedsCapacity();
    // The bound counted the line at its source length; what it grew beyond
    // that comes out of the headroom.
    const std::size_t excess = converted.size() > line.size() ? converted.size() - line.size() : 0;
    if (excess > headroom) {
      writer.append(converted);
      writer.append(kBreak);
      convertOneByOne(i + 1);
      return 1;
    }
    headroom -= excess;
    writer.append(converted);
    writer.append(kBreak);
    out = writer.reserve(bound + kSlack - static_cast<std::size_t>(line.data() - first));
    ++i;
  }
  writer.advance(out);
  return static_cast<double>(flagged_) / static_cast<double>(lines.size());
}

// Tells the sink what each of lines[first..last] got from the block's edits.
// The tail's replacements are made while writing and are no edits: with a
// tail, the sink works the lines out itself.
void BlockConverter::reportEdits(std::span<const std::string_view> lines, std::size_t first,
                                 std::size_t last) {
  const char* const text = lines.front().data();
  for (std::size_t i = first; i <= last; ++i) {
    if (dictionary_.plan().tail()) {
      sink_->convertedElsewhere(lines[i]);
      continue;
    }
    lineEdits_.clear();
    const auto begin = static_cast<std::size_t>(lines[i].data() - text);
    const std::size_t end = begin + lines[i].size();
    for (std::size_t at = begin; at < end;) {
      const std::uint64_t word = startBits_[at >> 6] >> (at & 63);
      if (word == 0) {
        at = (at | 63) + 1;
        continue;
      }
      at += static_cast<std::size_t>(std::countr_zero(word));
      if (at < end) lineEdits_.push_back(editEntry_[at]);
      ++at;
    }
    sink_->replacedInLine(lineEdits_);
  }
}

// Every occurrence of every key in the block, counted per entry. False when
// there are too many to list. Clears the byte map; in a multi-byte code page
// it marks there the bytes that begin no character.
bool BlockConverter::collectOccurrences(std::span<const std::string_view> lines,
                                        std::string_view text) {
  marks_.assign(text.size() + sizeof(std::uint64_t), 0);
  // By characters, the scan starts occurrences on characters only: no marks.
  const CharacterScan* characterScan = dictionary_.characterScan();
  const bool byCharacter = characterScan != nullptr;
  std::string_view scanned = text;
  if (multiByte_ && !byCharacter) {
    // Upper-cased line by line, as the line converter does: a lead byte at
    // the end of a line stands alone.
    upperText_.resize(text.size());
    const CaseTable& caseTable = dictionary_.caseTable();
    for (const std::string_view line : lines) {
      const auto at = static_cast<std::size_t>(line.data() - text.data());
      caseTable.upper(line, upperText_.data() + at, startMarks_ ? marks_.data() + at : nullptr,
                      kNotStart);
      if (at + line.size() < text.size()) {
        std::memcpy(upperText_.data() + at + line.size(), kBreak.data(), kBreak.size());
      }
    }
    scanned = upperText_;
  }
  const std::size_t most = dictionary_.tuning().occurrencesPerByte * text.size() + 64;
  if (packed_.size() < most + BlockScan::kSlack) packed_.resize(most + BlockScan::kSlack);
  // Parts start after line breaks, where the scan starts afresh, near
  // equal shares of the block.
  BlockScan::Starts starts{};
  std::size_t previous = 0;
  for (std::size_t p = 0; p < starts.size(); ++p) {
    const std::size_t near = std::max(previous, text.size() * (p + 1) / BlockScan::kParts);
    const std::size_t lineFeed = text.find('\n', near);
    previous = starts[p] = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
  }
  const std::size_t found =
      byCharacter ? characterScan->blockScan().expandPacked(
                        characterScan->listEnds(text, starts, scanScratch_), packed_.data(), most)
                  : dictionary_.blockScan()->expandPacked(
                        dictionary_.blockScan()->listEnds(
                            scanned, starts, /*foldedClasses=*/!multiByte_, scanScratch_),
                        packed_.data(), most);
  if (found == std::string_view::npos) return false;
  // Counted in a loop of its own: it runs faster than inside the scan's. The
  // two halves of the list go into counts of their own, side by side: the
  // increments of one entry then do not wait on each other in one chain.
  const std::uint32_t* packed = packed_.data();
  std::uint32_t* countsA = counts_.data();
  std::uint32_t* countsB = secondCounts_.data();
  const std::size_t half = found / 2;
  for (std::size_t k = 0; k < half; ++k) {
    ++countsA[packed[k] >> 16];
    ++countsB[packed[half + k] >> 16];
  }
  for (std::size_t k = 2 * half; k < found; ++k) ++countsB[packed[k] >> 16];
  packedCount_ = found;
  return true;
}

// A counting sort of the occurrences by entry; within an entry they stay in
// the order found, which is source order (one key, one length). The offsets
// come from a pass over every entry: cheaper than noting, occurrence by
// occurrence, which entries were found.
void BlockConverter::groupByEntry() {
  groups_.clear();
  std::uint32_t at = 0;
  for (std::uint32_t entry = 0; entry < counts_.size(); ++entry) {
    const std::uint32_t first = counts_[entry], second = secondCounts_[entry];
    if (first + second == 0) continue;
    groups_.push_back({entry, at, at + first + second});
    counts_[entry] = at;
    secondCounts_[entry] = at + first;
    at += first + second;
  }
  if (starts_.size() < at) starts_.resize(at);
  // Both halves scattered side by side, each with its own offsets.
  std::uint16_t* starts = starts_.data();
  std::uint32_t* offsetsA = counts_.data();
  std::uint32_t* offsetsB = secondCounts_.data();
  const std::uint32_t* packed = packed_.data();
  const std::size_t half = packedCount_ / 2;
  for (std::size_t k = 0; k < half; ++k) {
    const std::uint32_t a = packed[k], b = packed[half + k];
    starts[offsetsA[a >> 16]++] = static_cast<std::uint16_t>(a & 0xFFFF);
    starts[offsetsB[b >> 16]++] = static_cast<std::uint16_t>(b & 0xFFFF);
  }
  for (std::size_t k = 2 * half; k < packedCount_; ++k) {
    starts[offsetsB[packed[k] >> 16]++] = static_cast<std::uint16_t>(packed[k] & 0xFFFF);
  }
  for (const Group& group : groups_) counts_[group.entry] = secondCounts_[group.entry] = 0;
}

// The entries in dictionary order, each taking its occurrences as the
// replace-all does: left to right, without overlap, among those no earlier
// replacement touched. Returns how much the replacements can make a line
// grow at most, summed over the block.
std::size_t BlockConverter::takeOccurrences(std::span<const std::string_view> lines,
                                            std::string_view text) {
  if (editEntry_.size() < text.size()) editEntry_.resize(text.size());
  startBits_.assign(text.size() / 64 + 1, 0);
  std::uint8_t* marks = marks_.data();
  std::uint64_t* startBits = startBits_.data();
  lineHint_ = 0;
  std::size_t growth = 0;
  for (const Group& group : groups_) {
    const FastDictionary::Shape& shape = dictionary_.shape(group.entry);
    const std::uint32_t keyLength = shape.keyLength;
    // A key of up to eight bytes is checked for replaced bytes in one load.
    const std::uint64_t keyMask =
        keyLength >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * keyLength)) - 1;
    // An occurrence overlapping the entry's own last replacement has a
    // replaced byte too, so one test covers both rules; and one that begins
    // on a byte that begins no character is no occurrence.
    const std::uint64_t blocked = (keyMask & kReplacedBytes) | kNotStart;
    std::size_t taken = 0;
    if (keyLength <= 8 && shape.inert) {
      // Without branches, which the test would mispredict: the marks are
      // written back unchanged when the occurrence is not taken.
      // Masks rather than conditions, so the compiler keeps it that way.
      const std::uint64_t fill = kReplacedBytes & keyMask;
      const auto entry = static_cast<std::uint16_t>(group.entry);
      const std::uint16_t* starts = starts_.data();
      std::uint16_t* editEntry = editEntry_.data();
      const std::uint32_t end = group.end;
      for (std::uint32_t k = group.begin; k < end; ++k) {
        const std::uint32_t start = starts[k];
        std::uint64_t word;
        std::memcpy(&word, marks + start, sizeof word);
        const auto take = static_cast<std::uint64_t>((word & blocked) == 0);
        const std::uint64_t takeMask = 0 - take;
        word |= fill & takeMask;
        std::memcpy(marks + start, &word, sizeof word);
        const std::uint16_t slot = editEntry[start];
        editEntry[start] = static_cast<std::uint16_t>(
            slot ^ ((slot ^ entry) & static_cast<std::uint16_t>(takeMask)));
        startBits[start >> 6] |= take << (start & 63);
        taken += static_cast<std::size_t>(take);
      }
    } else {
      for (std::uint32_t k = group.begin; k < group.end; ++k) {
        const std::uint32_t start = starts_[k];
        std::uint64_t word;
        std::memcpy(&word, marks + start, sizeof word);
        if ((word & blocked) != 0) continue;
        if (keyLength > 8 && std::any_of(marks + start + 8, marks + start + keyLength,
                                         [](auto m) { return (m & kReplaced) != 0; })) {
          continue;
        }
        std::memset(marks + start, kReplaced, keyLength);
        editEntry_[start] = static_cast<std::uint16_t>(group.entry);
        startBits[start >> 6] |= std::uint64_t{1} << (start & 63);
        ++taken;
        if (!shape.inert) flagLineAt(lines, text, start);
      }
    }
    if (shape.replacementLength > keyLength) {
      growth += taken * (shape.replacementLength - keyLength);
    }
  }
  return growth;
}

// Marks the line holding block offset `offset` to be converted again.
void BlockConverter::flagLineAt(std::span<const std::string_view> lines, std::string_view text,
                                std::uint32_t offset) {
  const char* at = text.data() + offset;
  // Offsets of one entry come in source order: start from the last line found.
  if (lineHint_ >= lines.size() || lines[lineHint_].data() > at) lineHint_ = 0;
  auto after =
      std::upper_bound(lines.begin() + static_cast<std::ptrdiff_t>(lineHint_), lines.end(), at,
                       [](const char* p, std::string_view line) { return p < line.data(); });
  lineHint_ = static_cast<std::size_t>(after - lines.begin()) - 1;
  if (lineFlags_[lineHint_] == 0) {
    lineFlags_[lineHint_] = 1;
    ++flagged_;
  }
}

// Copies the untouched bytes [from, to) of the block, each through the
// tail entries when there are some.
char* BlockConverter::copyUntouched(std::string_view text, std::size_t from, std::size_t to,
                                    char* out) const {
  if (tail_ < dictionary_.entries().size()) {
    const TailByte* tail = tailBytes_.data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = from; i < to; ++i) {
      const TailByte& written = tail[bytes[i]];
      std::memcpy(out, written.bytes, sizeof written.bytes);
      out += written.length;
    }
    return out;
  }
  const std::size_t size = to - from;
  // Most runs between replacements are short: one eight-byte copy, while
  // the block has eight bytes more to read.
  if (size <= 8 && from + 8 <= text.size()) {
    std::memcpy(out, text.data() + from, 8);
  } else {
    std::memcpy(out, text.data() + from, size);
  }
  return out + size;
}

// The converted bytes of block bytes [begin, end): untouched bytes as they
// are, each replacement where its key began.
char* BlockConverter::writeRange(std::string_view text, std::size_t begin, std::size_t end,
                                 char* out) const {
  if (begin == end) return out;
  // Local copies: the output bytes could alias members, which the compiler
  // would otherwise load again after every store.
  const std::uint64_t* startBits = startBits_.data();
  const std::uint16_t* editEntry = editEntry_.data();
  const FastDictionary::Shape* shapes = dictionary_.shapes();
  const char* const* replacements = replacements_.data();
  std::size_t at = begin;
  std::size_t word = begin >> 6;
  std::uint64_t bits = startBits[word] & (~std::uint64_t{0} << (begin & 63));
  for (;;) {
    while (bits == 0) {
      if (++word > (end - 1) >> 6) return copyUntouched(text, at, end, out);
      bits = startBits[word];
    }
    const std::size_t start = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    if (start >= end) return copyUntouched(text, at, end, out);
    bits &= bits - 1;
    out = copyUntouched(text, at, start, out);
    const std::uint16_t entry = editEntry[start];
    const FastDictionary::Shape& shape = shapes[entry];
    if (shape.replacementLength <= kSlack) {
      std::memcpy(out, replacements[entry], kSlack);
    } else {
      std::memcpy(out, replacements[entry], shape.replacementLength);
    }
    out += shape.replacementLength;
    at = start + shape.keyLength;
  }
}

}  // namespace qem
