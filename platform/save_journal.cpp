/*
 * Writes and reads the text journal of a save and judges from it what state a file was left in.
 * JournalHeaderText and JournalPieceRecords produce the lines that ReadJournal takes apart again,
 * so their field order and number bases must change together. JudgeFile then compares the file
 * with the parsed journal, through reader callbacks, using the same digest that the records were
 * made with. A change to the digest's constants or steps would make the journals already on disk
 * fail to match their files.
 */
#include "platform/save_journal.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace qem {
namespace {

// ReadJournal compares this line exactly, its break included, so a journal with any other first
// line is refused.
constexpr std::string_view kMagic = "qem2txt save journal 1\n";
constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdu;

std::uint64_t Mix(std::uint64_t state, std::uint64_t word) {
  // Multiplying carries bits only upwards; the shift then folds the high half into the low one.
  // The result depends on the order of the words.
  state = (state ^ word) * kMultiplier;
  return state ^ (state >> 32);
}

std::string Hex(std::uint64_t value) {
  char text[17];
  // Fills the digits from the last to the first, with leading zeros: 255 becomes
  // "00000000000000ff".
  for (int i = 15; i >= 0; --i) {
    text[i] = "0123456789abcdef"[value & 15];
    value >>= 4;
  }
  return std::string(text, 16);
}

// Takes one line (without its break) off the front of `text`; nothing when
// no whole line is left.
std::optional<std::string_view> TakeLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return line;
}

// Takes `word` and one space (or the end) off the front of `line`.
bool TakeWord(std::string_view& line, std::string_view word) {
  if (!line.starts_with(word)) return false;
  line.remove_prefix(word.size());
  if (line.empty()) return true;
  if (line.front() != ' ') return false;
  line.remove_prefix(1);
  return true;
}

// The whole field up to the next space must be a number that fits the type. "12x" or a value out
// of range fails and leaves the line where it was.
template <typename Number>
bool TakeNumber(std::string_view& line, Number& value, int base = 10) {
  const std::size_t end = std::min(line.find(' '), line.size());
  if (end == 0) return false;
  const auto [stop, failure] = std::from_chars(line.data(), line.data() + end, value, base);
  if (failure != std::errc() || stop != line.data() + end) return false;
  line.remove_prefix(end < line.size() ? end + 1 : end);
  return true;
}

}  // namespace

void ContentDigester::add(std::string_view bytes) {
  length_ += bytes.size();
  // Completes a word left unfinished by an earlier call, so that the cuts do not matter: 3 bytes
  // and then 5 give the same state as 8 at once.
  while (!bytes.empty() && pendingSize_ != 0) {
    pending_[pendingSize_++] = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
    if (pendingSize_ == 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, pending_, 8);
      state_ = Mix(state_, word);
      pendingSize_ = 0;
    }
  }
  while (bytes.size() >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data(), 8);
    state_ = Mix(state_, word);
    bytes.remove_prefix(8);
  }
  // At most 7 bytes are left, and pending_ is empty if there are any, so they fit.
  for (const char c : bytes) pending_[pendingSize_++] = static_cast<unsigned char>(c);
}

// Works on a copy of the state, so more bytes can be added after asking for the value.
std::uint64_t ContentDigester::value() const {
  std::uint64_t word = 0;
  for (unsigned i = 0; i < pendingSize_; ++i) word |= std::uint64_t{pending_[i]} << (8 * i);
  // The unfinished word is padded with zeros, so the length is mixed in to tell "a" from "a"
  // followed by a zero byte.
  std::uint64_t state = Mix(Mix(state_, word), length_);
  state ^= state >> 33;
  state *= 0xc4ceb9fe1a85ec53u;
  return state ^ (state >> 33);
}

std::uint64_t ContentDigest(std::string_view bytes) {
  ContentDigester digester;
  digester.add(bytes);
  return digester.value();
}

std::string JournalHeaderText(const SaveJournal& journal) {
  std::string text(kMagic);
  text += "target " + std::to_string(journal.device) + " " + std::to_string(journal.file) + " " +
          std::to_string(journal.bornSeconds) + " " + std::to_string(journal.bornNanoseconds) +
          "\n";
  text += "path " + std::to_string(journal.path.size()) + ":" + journal.path + "\n";
  text += "old " + std::to_string(journal.oldLength) + " " + Hex(journal.oldDigest) + "\n";
  text += "end\n";
  return text;
}

std::string JournalPieceRecords(std::string_view bytes, std::uint64_t offset) {
  std::string records;
  while (!bytes.empty()) {
    // Room up to the next multiple of the alignment: 200 bytes at offset 4000 become pieces of 96
    // and 104.
    const auto room =
        static_cast<std::size_t>(kJournalPieceAlignment - offset % kJournalPieceAlignment);
    const std::string_view piece = bytes.substr(0, std::min(room, bytes.size()));
    records += std::to_string(piece.size()) + " " + Hex(ContentDigest(piece)) + "\n";
    bytes.remove_prefix(piece.size());
    offset += piece.size();
  }
  return records;
}

std::optional<SaveJournal> ReadJournal(std::string_view text) {
  if (!text.starts_with(kMagic)) return std::nullopt;
  text.remove_prefix(kMagic.size());
  SaveJournal journal;
  auto line = TakeLine(text);
  if (!line || !TakeWord(*line, "target") || !TakeNumber(*line, journal.device) ||
      !TakeNumber(*line, journal.file) || !TakeNumber(*line, journal.bornSeconds) ||
      !TakeNumber(*line, journal.bornNanoseconds) || !line->empty()) {
    return std::nullopt;
  }
  // The path may hold any byte, a line break too: its length comes first.
  if (!text.starts_with("path ")) return std::nullopt;
  text.remove_prefix(5);
  const std::size_t colon = text.find(':');
  std::size_t pathLength = 0;
  if (colon == std::string_view::npos ||
      std::from_chars(text.data(), text.data() + colon, pathLength).ptr != text.data() + colon ||
      text.size() < colon + 1 + pathLength + 1 || text[colon + 1 + pathLength] != '\n') {
    return std::nullopt;
  }
  journal.path = std::string(text.substr(colon + 1, pathLength));
  text.remove_prefix(colon + 1 + pathLength + 1);
  line = TakeLine(text);
  if (!line || !TakeWord(*line, "old") || !TakeNumber(*line, journal.oldLength) ||
      !TakeNumber(*line, journal.oldDigest, 16) || !line->empty()) {
    return std::nullopt;
  }
  line = TakeLine(text);
  if (!line || *line != "end") return std::nullopt;
  // The records: each whole line counts; a last one without its break was
  // being written when the save stopped, before its piece went out.
  while (const auto record = TakeLine(text)) {
    std::string_view fields = *record;
    if (fields == "restore") {
      journal.restoring = true;
      continue;
    }
    SaveJournal::Piece piece;
    // Only further restore lines may follow a restore line. JournalPieceRecords writes no length
    // of 0 or above the alignment, so such a record makes the whole journal invalid, not just that
    // line.
    if (journal.restoring || !TakeNumber(fields, piece.length) ||
        !TakeNumber(fields, piece.digest, 16) || !fields.empty() || piece.length == 0 ||
        piece.length > kJournalPieceAlignment) {
      return std::nullopt;
    }
    journal.pieces.push_back(piece);
  }
  return journal;
}

// The order of the tests matters: a fully restored file would also pass as a prefix of the old
// content, so the whole old content is looked for first. A range that cannot be read never counts
// as a match.
FileAgainstJournal JudgeFile(const SaveJournal& journal, std::uint64_t size, const ReadRange& read,
                             const ReadRange& oldBytes) {
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
  // A different size rules out the old content without reading. The digest is built in chunks of 1
  // MiB, so a large file is not held in memory at once.
  if (size == journal.oldLength) {
    ContentDigester digester;
    bool readable = true;
    for (std::uint64_t at = 0; at < size && readable; at += kChunk) {
      const auto bytes = read(at, std::min(kChunk, size - at));
      readable = bytes.has_value();
      if (bytes) digester.add(*bytes);
    }
    if (readable && digester.value() == journal.oldDigest) return FileAgainstJournal::kOld;
  }
  // A restore under way rewrites the file from its start with the old content.
  if (journal.restoring && size <= journal.oldLength) {
    // An empty file skips the loop and counts as a prefix, as when a restore had not yet written
    // its first byte.
    bool prefix = true;
    for (std::uint64_t at = 0; at < size && prefix; at += kChunk) {
      const std::uint64_t length = std::min(kChunk, size - at);
      const auto bytes = read(at, length);
      const auto old = oldBytes(at, length);
      prefix = bytes && old && *bytes == *old;
    }
    if (prefix) return FileAgainstJournal::kCutShort;
  }
  // Otherwise the new content as far as it went, ending where a piece ends.
  std::uint64_t at = 0;
  for (const SaveJournal::Piece& piece : journal.pieces) {
    // Checked before each piece, so a file may end at any boundary. With pieces of 4096 and 904
    // bytes and matching digests, sizes 0, 4096 and 5000 are cut short, while 4500 is changed.
    if (at == size) return FileAgainstJournal::kCutShort;
    if (at + piece.length > size) return FileAgainstJournal::kChanged;
    const auto bytes = read(at, piece.length);
    if (!bytes || ContentDigest(*bytes) != piece.digest) return FileAgainstJournal::kChanged;
    at += piece.length;
  }
  // Bytes beyond the last recorded piece were not announced by the journal, so a longer file
  // counts as changed.
  return at == size ? FileAgainstJournal::kCutShort : FileAgainstJournal::kChanged;
}

}  // namespace qem
