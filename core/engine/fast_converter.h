#pragma once
// The fast conversion of one line: the same result as ConvertLine, at a cost
// that grows with the line and the replacements that really happen rather
// than with the size of the dictionary.
//
// Per line the key automaton tells which entries occur at all; only those
// are applied, in dictionary order, each exactly as ReplaceAllIgnoreCase
// does it. After an entry changed the line, the automaton looks again only
// in the windows around what changed, for entries that come later.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/engine/key_automaton.h"
#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

// The dictionary compiled once for a conversion; shared read-only by every
// thread that converts lines with it.
class FastDictionary {
 public:
  FastDictionary(const LineList& dictionary, const CodePage& codePage);

  const CodePage& codePage() const { return compiled_.codePage(); }
  const std::vector<CompiledEntry>& entries() const { return compiled_.entries(); }
  const KeyAutomaton& automaton() const { return automaton_; }
  // The single-byte upper-casing table, or nullptr when upper-casing is not
  // byte by byte.
  const std::array<unsigned char, 256>* upperTable() const { return upperTable_; }
  std::size_t memoryBytes() const;

 private:
  CompiledDictionary compiled_;
  const std::array<unsigned char, 256>* upperTable_;
  KeyAutomaton automaton_;
};

// Finds where ReplaceAllIgnoreCase replaces `upperKey` in the upper-cased
// text: the first occurrence that begins on a character, then the next one
// in what is left after it, and so on. In a multi-byte code page characters
// are counted afresh from the start of each rest, as the replace-all does.
void FindReplacePositions(std::string_view upperText, std::string_view upperKey,
                          const CodePage& codePage, std::vector<std::size_t>& positions);

// Converts lines with one FastDictionary. Holds scratch buffers, so one per
// thread.
class FastLineConverter {
 public:
  explicit FastLineConverter(const FastDictionary& dictionary);

  // The line after every entry, in dictionary order. Throws
  // Error("Text exceeds memo capacity") exactly when ConvertLine would with
  // the same limit. The view stays valid until the next call; it may point
  // into `line`.
  std::string_view convert(std::string_view line, std::size_t limit);

 private:
  struct Span {
    std::size_t begin;
    std::size_t end;
  };

  void upperInto(std::string_view text, std::string& upper) const;
  void queue(std::uint32_t entry);
  std::uint32_t popFirst();
  void clearQueue();
  // Applies one entry to current_/upper_; false when the key does not occur.
  bool apply(std::uint32_t entry, std::size_t limit);
  // The same for a key that occurs too often to track each occurrence: the
  // line is rebuilt in one pass and counts as changed throughout.
  void applyDense(const CompiledEntry& e, std::size_t limit);
  // Queues the entries after `entry` that occur in the windows around `changed_`.
  void rescanAround(std::uint32_t entry);

  const FastDictionary& dictionary_;
  KeyAutomaton::Marks marks_;
  std::vector<std::uint32_t> heap_;   // entries still to apply, smallest first
  std::vector<std::uint8_t> queued_;  // per entry: in heap_
  std::vector<std::size_t> positions_;
  std::vector<Span> changed_;  // in the new text: replacements and re-cased bytes
  std::string_view current_;
  std::string work_, next_;  // the working line and the one being built
  std::string upper_, nextUpper_;
};

}  // namespace qem
