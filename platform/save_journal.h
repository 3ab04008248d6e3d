#pragma once
// The journal of a save written in place: what the file is (its identity),
// what its old content was (length and digest; the whole content itself is
// in the copy beside the journal) and, written ahead of every write into the
// file, the length and digest of each piece of the new content. Recovery
// restores the old content only when the file is provably in a state the
// save left it in: the old content, a prefix of the new one that ends where
// a piece ends, or -- once a restore has begun -- a prefix of the old one.
// Anything else (a hand repair, another program's write, another file that
// took the same inode) is left alone.
//
// The format is text, one record a line:
//   qem2txt save journal 1
//   target <device> <file> <born seconds> <born nanoseconds>
//   path <length>:<bytes>
//   old <length> <digest>
//   end
//   <length> <digest>        one line per piece of the new content
//   restore                  once the old content is being put back

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qem {

// A 64-bit digest of a content given in pieces of any size (the same
// digest however it is cut), the same on every system and build.
class ContentDigester {
 public:
  void add(std::string_view bytes);
  std::uint64_t value() const;

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15u;
  std::uint64_t length_ = 0;
  unsigned char pending_[8] = {};
  unsigned pendingSize_ = 0;
};

std::uint64_t ContentDigest(std::string_view bytes);

// Pieces never cross a multiple of this offset: a write cut short by a kill
// ends at such a multiple (the system copies page by page) or at a piece's
// end, so every cut lands where a piece ends.
inline constexpr std::uint64_t kJournalPieceAlignment = 4096;

struct SaveJournal {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::int64_t bornSeconds = 0;  // 0 and 0 when the file system keeps no birth time
  std::int64_t bornNanoseconds = 0;
  std::string path;  // the file's full name when the save began
  std::uint64_t oldLength = 0;
  std::uint64_t oldDigest = 0;
  struct Piece {
    std::uint64_t length = 0;
    std::uint64_t digest = 0;
  };
  std::vector<Piece> pieces;
  bool restoring = false;

  bool sameFileAs(const SaveJournal& other) const {
    return device == other.device && file == other.file && bornSeconds == other.bornSeconds &&
           bornNanoseconds == other.bornNanoseconds;
  }
};

// The text up to and including "end".
std::string JournalHeaderText(const SaveJournal& journal);

// The records for `bytes` written at `offset`, cut at the alignment.
std::string JournalPieceRecords(std::string_view bytes, std::uint64_t offset);

inline constexpr std::string_view kJournalRestoreRecord = "restore\n";

// The journal a text holds; nothing when its header is not whole. A last
// record cut short (the journal write itself was killed) is left out.
std::optional<SaveJournal> ReadJournal(std::string_view text);

enum class FileAgainstJournal {
  kOld,       // the old content, whole: the save never touched it
  kCutShort,  // a state the save or its restore left: the old content may go back
  kChanged,   // anything else: not ours to touch
};

// Judges a file of `size` bytes whose bytes `read(offset, length)` gives;
// `oldBytes(offset, length)` reads the copy of the old content.
using ReadRange = std::function<std::optional<std::string>(std::uint64_t, std::uint64_t)>;
FileAgainstJournal JudgeFile(const SaveJournal& journal, std::uint64_t size, const ReadRange& read,
                             const ReadRange& oldBytes);

}  // namespace qem
