#include "core/engine/fast_converter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/capacity.h"
#include "core/dictionary.h"
#include "platform/errors.h"

namespace qem {
namespace {

std::vector<std::string_view> UpperKeys(const std::vector<CompiledEntry>& entries) {
  std::vector<std::string_view> keys;
  keys.reserve(entries.size());
  for (const auto& entry : entries) keys.push_back(entry.upperKey);
  return keys;
}

const std::array<unsigned char, 256>* BytewiseUpperTable(const CodePage& codePage) {
  return codePage.kind() == CodePage::Kind::SingleByte ? codePage.upperTable() : nullptr;
}

KeyAutomaton BuildAutomaton(const std::vector<CompiledEntry>& entries,
                            const std::array<unsigned char, 256>* upperTable, KeySearch search) {
  if (search == KeySearch::Direct) return KeyAutomaton({});
  KeyAutomaton automaton(UpperKeys(entries));
  if (upperTable != nullptr) automaton.setByteFold(*upperTable);
  return automaton;
}

ConversionPlan InitialPlan(KeySearch search, const EngineTuning& tuning, std::size_t entries) {
  ConversionPlan plan;
  plan.keySearch = search;
  plan.tuning = tuning;
  plan.entries = entries;
  plan.tailStart = entries;
  return plan;
}

// Whether an occurrence of some key can begin on a byte that begins no
// character, in a block upper-cased by the case table.
bool KeysInsideCharacters(const std::vector<CompiledEntry>& entries, const CodePage& codePage) {
  if (codePage.kind() != CodePage::Kind::Utf8) return codePage.kind() == CodePage::Kind::DoubleByte;
  // In UTF-8 only a key that begins with a continuation byte can.
  return std::any_of(entries.begin(), entries.end(), [](const CompiledEntry& entry) {
    return !entry.upperKey.empty() &&
           (static_cast<unsigned char>(entry.upperKey[0]) & 0xC0) == 0x80;
  });
}

}  // namespace

FastDictionary::FastDictionary(const LineList& dictionary, const CodePage& codePage,
                               const std::optional<TextExtent>& text, const EngineTuning& tuning)
    : FastDictionary(CompiledDictionary(dictionary, codePage), std::nullopt, text, tuning) {}

FastDictionary::FastDictionary(const LineList& dictionary, const CodePage& codePage,
                               KeySearch search, const EngineTuning& tuning)
    : FastDictionary(CompiledDictionary(dictionary, codePage), search, std::nullopt, tuning) {}

FastDictionary::FastDictionary(CompiledDictionary compiled, std::optional<KeySearch> search,
                               const std::optional<TextExtent>& text, const EngineTuning& tuning)
    : compiled_(std::move(compiled)),
      plan_(InitialPlan(search ? *search : ChooseKeySearch(compiled_.entries(), text), tuning,
                        compiled_.entries().size())),
      upperTable_(BytewiseUpperTable(compiled_.codePage())),
      caseTable_(CaseTable::Of(compiled_.codePage())),
      automaton_(BuildAutomaton(compiled_.entries(), upperTable_, plan_.keySearch)) {
  shapes_.reserve(entries().size());
  const CodePage& codePage = this->codePage();
  for (const auto& entry : entries()) {
    // The direct search applies every entry alike and needs no inert ones.
    const bool automaton = plan_.keySearch == KeySearch::Automaton;
    std::string upper = automaton ? codePage.upper(entry.replacement) : std::string();
    // A deletion joins the bytes on either side, which may then pair.
    const bool selfContained = automaton && !entry.replacement.empty() &&
                               caseTable_->selfContained(entry.upperKey) &&
                               caseTable_->selfContained(entry.replacement);
    // The direct search applies every entry alike and needs no inert ones.
    const bool inert = selfContained && std::none_of(upper.begin(), upper.end(), [&](char c) {
                         return automaton_.classOf(static_cast<unsigned char>(c)) != 0;
                       });
    shapes_.push_back({static_cast<std::uint32_t>(entry.upperKey.size()),
                       static_cast<std::uint32_t>(entry.replacement.size()), inert, selfContained});
    upperReplacements_.push_back(std::move(upper));
  }
  if (upperTable_ == nullptr && plan_.keySearch == KeySearch::Automaton) {
    shadowsHold_ = ShadowsHoldAtCharacterStarts();
  }
  ChooseBarriers();
  if (plan_.keySearch == KeySearch::Automaton) {
    plan_.states = automaton_.stateCount();
    plan_.classes = automaton_.rowBytes() / sizeof(std::uint32_t);
    plan_.compactAutomaton = automaton_.compact();
    plan_.literalSearch = automaton_.literalSearch(upperTable_ != nullptr);
    plan_.bytewiseLines = upperTable_ != nullptr;
    PlanBlocks();
  }
}

// Blocks suit when no key holds CR or LF (an occurrence never crosses a
// line break, so a block is scanned in one go), the entries fit the packed
// ids, the outputs can be packed and every shadowed key is one by the
// trail-byte rule too.
void FastDictionary::PlanBlocks() {
  const auto* upper = upperTable_;
  // CR and LF stay what they are when upper-cased in every multi-byte page.
  const unsigned char cr = upper != nullptr ? (*upper)['\r'] : '\r';
  const unsigned char lf = upper != nullptr ? (*upper)['\n'] : '\n';
  const bool suits = !automaton_.empty() && entries().size() <= BlockScan::kMostPatterns &&
                     shadowsHold_ && BlockScan::Packs(automaton_) && automaton_.classOf(cr) == 0 &&
                     automaton_.classOf(lf) == 0;
  if (!suits) return;
  // The tail's keys left out of the block's own automaton.
  const std::size_t tail = TailStart();
  std::vector<std::string_view> keys;
  if (tail < entries().size()) {
    for (std::size_t e = 0; e < entries().size(); ++e) {
      keys.push_back(e < tail ? std::string_view(entries()[e].upperKey) : std::string_view());
    }
    blockAutomaton_ = std::make_unique<KeyAutomaton>(keys);
    if (upper != nullptr) blockAutomaton_->setByteFold(*upper);
    if (BlockScan::Packs(*blockAutomaton_)) {
      plan_.tailStart = tail;
    } else {
      blockAutomaton_.reset();
      keys.clear();
    }
  }
  const KeyAutomaton& scanned = blockAutomaton_ ? *blockAutomaton_ : automaton_;
  if (upper != nullptr) {
    plan_.blockScan = ConversionPlan::BlockScanKind::Bytes;
  } else {
    if (keys.empty()) {
      for (const auto& entry : entries()) keys.push_back(entry.upperKey);
    }
    characterScan_ = CharacterScan::Make(keys, codePage(), *caseTable_);
    plan_.blockScan = characterScan_ ? ConversionPlan::BlockScanKind::Characters
                                     : ConversionPlan::BlockScanKind::UpperCased;
    startMarks_ = !characterScan_ && KeysInsideCharacters(entries(), codePage());
  }
  if (!characterScan_) blockScan_ = std::make_unique<BlockScan>(scanned);
}

// The dictionary's last entries, when their keys are single bytes that
// always begin a character and their replacements are inert and up to
// eight bytes, can be applied while the untouched bytes of a block are
// written: after every other entry, each untouched byte with such a key
// becomes the first such entry's replacement (single bytes never overlap,
// and inert replacements make nothing for the others). The first of them,
// or the entries' count.
std::size_t FastDictionary::TailStart() const {
  const CodePage& codePage = this->codePage();
  if (entries().size() > tuning().mostTailDictionary ||
      codePage.kind() == CodePage::Kind::DoubleByte) {
    return entries().size();
  }
  std::size_t tail = entries().size();
  while (tail > 0) {
    const CompiledEntry& entry = entries()[tail - 1];
    const bool asciiOrSingle =
        codePage.kind() == CodePage::Kind::SingleByte ||
        (!entry.upperKey.empty() && static_cast<unsigned char>(entry.upperKey[0]) < 0x80);
    const bool fits = entry.upperKey.empty() || (entry.upperKey.size() == 1 && asciiOrSingle &&
                                                 inert(static_cast<std::uint32_t>(tail - 1)) &&
                                                 entry.replacement.size() <= kMostTailReplacement);
    if (!fits) break;
    --tail;
  }
  return tail;
}

void FastDictionary::ChooseBarriers() {
  const CodePage& codePage = this->codePage();
  // The direct search has no automaton to tell the keys' bytes, and texts
  // small against the dictionary gain nothing from segments.
  if (codePage.kind() == CodePage::Kind::DoubleByte || plan_.keySearch == KeySearch::Direct) return;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (upperTable_ != nullptr) {
      barriers_[byte] = automaton_.foldedClassOf(byte) == 0;
    } else if (byte < 0x80) {  // UTF-8: ASCII is always a character of its own
      const char c = static_cast<char>(byte);
      const std::string upper = codePage.upper(std::string_view(&c, 1));
      barriers_[byte] = automaton_.classOf(byte) == 0 &&
                        automaton_.classOf(static_cast<unsigned char>(upper[0])) == 0;
    }
  }
  const bool someBarrier = std::find(barriers_.begin(), barriers_.end(), true) != barriers_.end();
  const bool mayCascade = std::any_of(shapes_.begin(), shapes_.end(), [](const Shape& shape) {
    return shape.keyLength > 0 && !shape.inert;
  });
  // Lines are worth converting by segments when some byte is a barrier and
  // some entry is not inert, so that lines may cascade.
  plan_.segments = someBarrier && mayCascade;
  plan_.barrierBytes =
      static_cast<std::size_t>(std::count(barriers_.begin(), barriers_.end(), true));
  if (plan_.segments && SegmentCascade::Suits(entries(), automaton_, upperTable_ != nullptr)) {
    segmentCascade_ = std::make_unique<SegmentCascade>(entries(), automaton_);
    plan_.segmentCascade = true;
  }
}

bool FastDictionary::ShadowsHoldAtCharacterStarts() const {
  std::vector<std::uint32_t> scratch;
  std::vector<bool> starts;
  const CodePage& codePage = this->codePage();
  for (std::uint32_t id = 0; id < entries().size(); ++id) {
    if (!automaton_.shadowed(id)) continue;
    const std::string_view key = entries()[id].upperKey;
    if (!caseTable_->selfContained(key)) return false;
    starts.assign(key.size() + 1, false);
    for (std::size_t at = 0; at < key.size(); at += codePage.charLength(key, at)) starts[at] = true;
    bool held = false;
    automaton_.scanAll(
        key,
        [&](std::uint32_t earlier, std::size_t start, std::size_t) {
          held = held || (earlier < id && starts[start] &&
                          caseTable_->selfContained(entries()[earlier].upperKey));
        },
        /*foldedClasses=*/false, ~std::size_t{0}, scratch);
    if (!held) return false;
  }
  return true;
}

std::size_t NextReplacePosition(std::string_view upperText, std::size_t rest,
                                std::string_view upperKey, const CodePage& codePage) {
  // The replace-all's own search on what is left: characters are counted
  // afresh from `rest`.
  if (rest >= upperText.size()) return std::string_view::npos;
  const std::size_t found = FindSubstring(upperText.substr(rest), upperKey, codePage);
  return found == std::string_view::npos ? found : rest + found;
}

void FindReplacePositions(std::string_view upperText, std::string_view upperKey,
                          const CodePage& codePage, std::vector<std::size_t>& positions) {
  positions.clear();
  for (std::size_t at = NextReplacePosition(upperText, 0, upperKey, codePage);
       at != std::string_view::npos;
       at = NextReplacePosition(upperText, at + upperKey.size(), upperKey, codePage)) {
    positions.push_back(at);
  }
}

FastLineConverter::FastLineConverter(const FastDictionary& dictionary)
    : dictionary_(dictionary),
      reach_(dictionary.automaton().longestPattern() > 0
                 ? dictionary.automaton().longestPattern() - 1
                 : 0),
      pending_(dictionary.entries().size() / 64 + 1, 0),
      pendingWords_(pending_.size() / 64 + 1, 0) {
  marks_.prepare(dictionary.automaton().markCount());
  if (dictionary.upperTable() != nullptr && dictionary.keySearch() == KeySearch::Automaton) {
    chains_.assign(dictionary.entries().size(), Chain{});
  }
  if (dictionary.plan().segments) {
    WholeLineConverter& whole = *this;
    segments_ = std::make_unique<SegmentConverter>(dictionary, whole);
  }
}

FastLineConverter::~FastLineConverter() = default;

std::uint32_t FastLineConverter::nextPending(std::uint32_t from) {
  // Two levels, so that a large dictionary with few pending entries is not
  // walked word by word: pendingWords_ marks the words of pending_ that may
  // hold a bit (a mark may outlive its word's last bit; it is cleared when
  // the walk finds the word empty).
  std::size_t word = from >> 6;
  if (word >= pending_.size()) return kNone;
  std::uint64_t bits = pending_[word] & (~std::uint64_t{0} << (from & 63));
  while (bits == 0) {
    if (pending_[word] == 0) pendingWords_[word >> 6] &= ~(std::uint64_t{1} << (word & 63));
    const std::size_t after = word + 1;  // the next marked word after this one
    if (after >= pending_.size()) return kNone;
    std::size_t group = after >> 6;
    std::uint64_t words = pendingWords_[group] & (~std::uint64_t{0} << (after & 63));
    while (words == 0) {
      if (++group == pendingWords_.size()) return kNone;
      words = pendingWords_[group];
    }
    word = group * 64 + static_cast<std::size_t>(std::countr_zero(words));
    bits = pending_[word];
  }
  const auto entry = static_cast<std::uint32_t>(word * 64 + std::countr_zero(bits));
  pending_[word] &= ~(std::uint64_t{1} << (entry & 63));
  return entry;
}

void FastLineConverter::resetLine() {
  std::fill(pending_.begin(), pending_.end(), 0);
  std::fill(pendingWords_.begin(), pendingWords_.end(), 0);
  forgetOccurrences();
}

void FastLineConverter::forgetOccurrences() {
  for (const std::uint32_t entry : touched_) chains_[entry] = Chain{};
  touched_.clear();
}

std::string_view FastLineConverter::convert(std::string_view line, std::size_t limit) {
  if (segments_ != nullptr) return segments_->convert(line, limit);
  return convertLine(line, limit);
}

WholeLineConverter::Converted FastLineConverter::convertWhole(std::string_view line,
                                                              std::size_t limit) {
  const std::string_view converted = convertLine(line, limit);
  return {converted, peak_, applied_};
}

std::string_view FastLineConverter::convertLine(std::string_view line, std::size_t limit) {
  peak_ = line.size();
  applied_ = 0;
  if (dictionary_.keySearch() == KeySearch::Direct) {
    upperInto(line, upper_);
    current_ = line;
    convertDirect(limit);
    return current_.data() != line.data() ? std::string_view(work_) : line;
  }
  if (dictionary_.automaton().empty()) return line;  // no entry can change anything
  if (dirty_) resetLine();                           // the previous line failed half-way
  dirty_ = true;
  bool changed;
  if (dictionary_.plan().bytewiseLines && line.size() <= dictionary_.tuning().bytewiseLineLimit) {
    changed = convertBytewise(line, limit);
  } else {
    upperInto(line, upper_);
    dictionary_.automaton().scan(upper_, marks_, [this](std::uint32_t entry) { queue(entry); });
    current_ = line;
    convertGeneral(0, limit);
    changed = current_.data() != line.data();
  }
  dirty_ = false;
  return changed ? std::string_view(work_) : line;
}

// While no replacement has made a new occurrence of a later key, the working
// line is the source line with some of its occurrences replaced, and each
// entry's occurrences are those of its source occurrences that no earlier
// replacement touched. So the entries are applied to the list of source
// occurrences and the line is built once at the end. As soon as a
// replacement makes a new occurrence of a later key, the line is built and
// the rest goes the general way.
bool FastLineConverter::convertBytewise(std::string_view line, std::size_t limit) {
  const KeyAutomaton& automaton = dictionary_.automaton();
  // Every occurrence, chained per entry in source order.
  const std::size_t most = dictionary_.tuning().occurrencesPerByte * line.size() + 64;
  if (occurrences_.size() < most) occurrences_.resize(most);
  Occurrence* occurrences = occurrences_.data();
  std::uint32_t found = 0;
  bool listing = true;
  const bool listed = automaton.scanAllOrOccurring(
      line,
      [&](std::uint32_t entry, std::uint32_t start, std::uint32_t) {
        occurrences[found] = {start, kNone};
        Chain& chain = chains_[entry];
        if (chain.first == kNone) {
          chain.first = found;
          touched_.push_back(entry);
          queue(entry);
        } else {
          occurrences[chain.last].next = found;
        }
        chain.last = found++;
      },
      [&](std::uint32_t entry) {
        if (listing) resetLine();  // too many to list: the entries that occur, searched for
        listing = false;
        queue(entry);
      },
      marks_, /*foldedClasses=*/true, most, scanScratch_);
  searching_ = !listed;
  if (searching_) {
    if (listing) resetLine();  // (no entry occurs)
    startSearching(line);
  } else if (touched_.empty()) {
    return false;
  }

  replaced_.assign(line.size(), 0);
  edits_.clear();
  size_ = line.size();
  for (std::uint32_t entry = nextPending(0); entry != kNone; entry = nextPending(entry + 1)) {
    if (!(searching_ ? searchOccurrences(entry) : takeOccurrences(entry))) continue;
    const FastDictionary::Shape& shape = dictionary_.shape(entry);
    const std::size_t keyLength = shape.keyLength;
    const std::size_t count = taken_.size();
    const std::size_t newSize = size_ - count * keyLength + count * shape.replacementLength;
    if (newSize > limit) ThrowTextExceedsCapacity();
    size_ = newSize;
    peak_ = std::max(peak_, newSize);
    ++applied_;

    // Record the edits, keeping them in source order.
    mergedEdits_.clear();
    auto edit = edits_.begin();
    for (const std::uint32_t start : taken_) {
      std::memset(replaced_.data() + start, 1, keyLength);
      while (edit != edits_.end() && edit->start < start) mergedEdits_.push_back(*edit++);
      mergedEdits_.push_back({start, entry});
    }
    mergedEdits_.insert(mergedEdits_.end(), edit, edits_.end());
    edits_.swap(mergedEdits_);
    if (shape.inert) {
      if (searching_) takeFromStretches(keyLength);
      continue;
    }

    bool cascade = false;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
      if (edits_[i].entry == entry && createsOccurrences(i, line)) cascade = true;
    }
    if (searching_) takeFromStretches(keyLength);
    if (cascade) {
      materialize(line);
      upperInto(work_, upper_);
      current_ = work_;
      forgetOccurrences();
      convertGeneral(entry + 1, limit);
      return true;
    }
  }
  forgetOccurrences();
  if (edits_.empty()) return false;
  materialize(line);
  return true;
}

// The entry's occurrences as the replace-all takes them: left to right,
// without overlap, among those no earlier replacement touched.
bool FastLineConverter::takeOccurrences(std::uint32_t entry) {
  const std::size_t keyLength = dictionary_.shape(entry).keyLength;
  taken_.clear();
  std::size_t free = 0;  // the source offset where the last taken occurrence ended
  for (std::uint32_t i = chains_[entry].first; i != kNone; i = occurrences_[i].next) {
    const std::uint32_t start = occurrences_[i].start;
    if (start < free) continue;
    const std::uint8_t* replaced = replaced_.data() + start;
    if (std::any_of(replaced, replaced + keyLength, [](std::uint8_t r) { return r != 0; })) {
      continue;
    }
    taken_.push_back(start);
    free = start + keyLength;
  }
  return !taken_.empty();
}

// The line's stretches of bytes that some key holds, upper-cased for the
// searches: no occurrence reaches past one, and none is replaced yet.
void FastLineConverter::startSearching(std::string_view line) {
  upperInto(line, upper_);
  const KeyAutomaton& automaton = dictionary_.automaton();
  stretches_.clear();
  for (std::size_t at = 0; at < line.size();) {
    while (at < line.size() && automaton.foldedClassOf(static_cast<unsigned char>(line[at])) == 0) {
      ++at;
    }
    const std::size_t begin = at;
    while (at < line.size() && automaton.foldedClassOf(static_cast<unsigned char>(line[at])) != 0) {
      ++at;
    }
    if (at > begin) stretches_.push_back({begin, at});
  }
}

// The entry's occurrences as the replace-all takes them, searched for in
// the free stretches: left to right, without overlap, each within one
// stretch (the bytes between stretches are replaced or in no key).
bool FastLineConverter::searchOccurrences(std::uint32_t entry) {
  const std::string_view key = dictionary_.entries()[entry].upperKey;
  const std::string_view upper = upper_;
  taken_.clear();
  for (const Span& stretch : stretches_) {
    if (stretch.end - stretch.begin < key.size()) continue;
    const std::string_view within = upper.substr(0, stretch.end);
    for (std::size_t at = within.find(key, stretch.begin); at != std::string_view::npos;
         at = within.find(key, at + key.size())) {
      taken_.push_back(static_cast<std::uint32_t>(at));
    }
  }
  return !taken_.empty();
}

// The free stretches once the occurrences just taken are replaced.
void FastLineConverter::takeFromStretches(std::size_t keyLength) {
  nextStretches_.clear();
  auto taken = taken_.begin();
  for (const Span& stretch : stretches_) {
    std::size_t begin = stretch.begin;
    for (; taken != taken_.end() && *taken < stretch.end; ++taken) {
      if (*taken > begin) nextStretches_.push_back({begin, *taken});
      begin = *taken + keyLength;
    }
    if (stretch.end > begin) nextStretches_.push_back({begin, stretch.end});
  }
  stretches_.swap(nextStretches_);
}

// Whether the replacement of edit `editIndex` makes an occurrence of a later
// key with what stands around it in the working line (queuing those keys).
bool FastLineConverter::createsOccurrences(std::size_t editIndex, std::string_view line) {
  const auto& entries = dictionary_.entries();
  const Edit& edit = edits_[editIndex];
  const std::string& replacement = entries[edit.entry].replacement;
  auto editEnd = [&](std::size_t i) {
    return edits_[i].start + entries[edits_[i].entry].upperKey.size();
  };

  // Up to reach_ bytes of the working line on each side, gathered from the
  // source bytes and the neighbouring replacements.
  std::vector<std::string_view>& left = leftPieces_;
  left.clear();
  std::size_t need = reach_;
  std::size_t at = edit.start;
  for (std::size_t i = editIndex; need > 0;) {
    const std::size_t previousEnd = i > 0 ? editEnd(i - 1) : 0;
    const std::size_t take = std::min(need, at - previousEnd);
    left.push_back(line.substr(at - take, take));
    need -= take;
    if (need == 0 || i == 0) break;
    const std::string& previous = entries[edits_[i - 1].entry].replacement;
    const std::size_t part = std::min(need, previous.size());
    left.push_back(std::string_view(previous).substr(previous.size() - part));
    need -= part;
    at = edits_[i - 1].start;
    --i;
  }
  window_.clear();
  for (auto piece = left.rbegin(); piece != left.rend(); ++piece) window_.append(*piece);
  const std::size_t replacementStart = window_.size();
  window_.append(replacement);
  const std::size_t replacementEnd = window_.size();
  need = reach_;
  at = editEnd(editIndex);
  for (std::size_t i = editIndex + 1; need > 0;) {
    const std::size_t nextStart = i < edits_.size() ? edits_[i].start : line.size();
    const std::size_t take = std::min(need, nextStart - at);
    window_.append(line.substr(at, take));
    need -= take;
    if (need == 0 || i == edits_.size()) break;
    const std::string& following = entries[edits_[i].entry].replacement;
    const std::size_t part = std::min(need, following.size());
    window_.append(following, 0, part);
    need -= part;
    at = editEnd(i);
    ++i;
  }

  // Only occurrences that overlap the replacement (or, for a deletion, span
  // the point where it was) are new; the others were there before.
  bool created = false;
  dictionary_.automaton().scanAll(
      window_,
      [&](std::uint32_t later, std::size_t start, std::size_t end) {
        if (later <= edit.entry) return;
        const bool overlaps = replacementStart == replacementEnd
                                  ? start < replacementStart && end > replacementStart
                                  : start < replacementEnd && end > replacementStart;
        if (overlaps) {
          queue(later);
          created = true;
        }
      },
      /*foldedClasses=*/true, ~std::size_t{0}, scanScratch_);
  return created;
}

void FastLineConverter::materialize(std::string_view line) {
  const auto& entries = dictionary_.entries();
  work_.clear();
  work_.reserve(size_);
  std::size_t kept = 0;
  for (const Edit& edit : edits_) {
    work_.append(line.substr(kept, edit.start - kept));
    work_.append(entries[edit.entry].replacement);
    kept = edit.start + dictionary_.shape(edit.entry).keyLength;
  }
  work_.append(line.substr(kept));
}

void FastLineConverter::convertGeneral(std::uint32_t after, std::size_t limit) {
  for (std::uint32_t entry = nextPending(after); entry != kNone; entry = nextPending(entry + 1)) {
    // An inert replacement changes neither its neighbours nor their case.
    if (!apply(entry, limit)) continue;
    if (!dictionary_.inert(entry)) rescanAround(entry);
  }
}

void FastLineConverter::convertDirect(std::size_t limit) {
  const FastDictionary::Shape* shapes = dictionary_.shapes();
  const auto count = static_cast<std::uint32_t>(dictionary_.entries().size());
  for (std::uint32_t entry = 0; entry < count; ++entry) {
    const std::size_t keyLength = shapes[entry].keyLength;
    if (keyLength == 0 || keyLength > upper_.size()) continue;  // cannot occur
    apply(entry, limit, /*findChanges=*/false);
  }
}

void FastLineConverter::upperInto(std::string_view text, std::string& upper) const {
  upper.resize(text.size());
  dictionary_.caseTable().upper(text, upper.data());
}

bool FastLineConverter::apply(std::uint32_t entry, std::size_t limit, bool findChanges) {
  const CompiledEntry& e = dictionary_.entries()[entry];
  const CodePage& codePage = dictionary_.codePage();
  const std::size_t keyLength = e.upperKey.size();
  auto next = [&](std::size_t at) { return NextReplacePosition(upper_, at, e.upperKey, codePage); };
  // Count first, listing a bounded number, so that the new line's size is
  // known (and checked against the limit) before anything is built.
  const std::size_t mostListed = dictionary_.tuning().listedReplacements;
  positions_.clear();
  std::size_t count = 0;
  for (std::size_t at = next(0); at != std::string_view::npos; at = next(at + keyLength)) {
    if (++count <= mostListed) positions_.push_back(at);
  }
  if (count == 0) return false;
  const bool listed = count <= mostListed;
  const std::size_t newSize = current_.size() - count * keyLength + count * e.replacement.size();
  if (newSize > limit) ThrowTextExceedsCapacity();
  peak_ = std::max(peak_, newSize);
  ++applied_;

  // The new line, and where it differs from the old one: the replacements,
  // plus (when upper-casing is not byte by byte) bytes of unchanged text
  // whose upper-cased form changed with their neighbours.
  next_.clear();
  next_.reserve(newSize);
  changed_.clear();
  // A self-contained entry leaves the case of the text around as it was:
  // the new upper-cased line is the old one with the upper-cased
  // replacements in place.
  const FastDictionary::Shape& shape = dictionary_.shape(entry);
  const bool upperAlongside = shape.selfContained;
  const std::string& upperReplacement = dictionary_.upperReplacement(entry);
  if (upperAlongside) {
    nextUpper_.clear();
    nextUpper_.reserve(newSize);
  }
  std::size_t kept = 0;  // start of the unchanged text before the next occurrence
  auto replaceAt = [&](std::size_t at) {
    next_.append(current_.substr(kept, at - kept));
    if (upperAlongside) {
      nextUpper_.append(std::string_view(upper_).substr(kept, at - kept));
      nextUpper_.append(upperReplacement);
    }
    if (listed && findChanges) {
      changed_.push_back({next_.size(), next_.size() + e.replacement.size()});
    }
    next_.append(e.replacement);
    kept = at + keyLength;
  };
  if (listed) {
    for (const std::size_t at : positions_) replaceAt(at);
  } else {
    for (std::size_t at = next(0); at != std::string_view::npos; at = next(at + keyLength)) {
      replaceAt(at);
    }
    if (findChanges) changed_.push_back({0, newSize});
  }
  next_.append(current_.substr(kept));
  if (upperAlongside) {
    nextUpper_.append(std::string_view(upper_).substr(kept));
  } else {
    upperInto(next_, nextUpper_);
  }

  if (findChanges && listed && dictionary_.upperTable() == nullptr && !shape.selfContained) {
    recased_.clear();
    std::size_t oldStart = 0, newStart = 0;
    auto compareKept = [&](std::size_t length) {
      const char* before = upper_.data() + oldStart;
      const char* after = nextUpper_.data() + newStart;
      std::size_t first = 0;
      while (first < length && before[first] == after[first]) ++first;
      if (first < length) {
        std::size_t last = length;
        while (before[last - 1] == after[last - 1]) --last;
        recased_.push_back({newStart + first, newStart + last});
      }
    };
    for (std::size_t i = 0; i < count; ++i) {
      compareKept(positions_[i] - oldStart);
      oldStart = positions_[i] + keyLength;
      newStart = changed_[i].end;
    }
    compareKept(upper_.size() - oldStart);
    if (!recased_.empty()) {
      changed_.insert(changed_.end(), recased_.begin(), recased_.end());
      std::sort(changed_.begin(), changed_.end(),
                [](const Span& a, const Span& b) { return a.begin < b.begin; });
    }
  }

  work_.swap(next_);
  upper_.swap(nextUpper_);
  current_ = work_;
  return true;
}

void FastLineConverter::rescanAround(std::uint32_t entry) {
  const KeyAutomaton& automaton = dictionary_.automaton();
  // An occurrence that was not in the old text overlaps a changed span (or
  // spans the point where a key was deleted), so it lies within the longest
  // key's length of it.
  const std::string_view upper = upper_;
  auto queueLater = [this, entry](std::uint32_t later) {
    if (later > entry) queue(later);
  };
  std::size_t i = 0;
  while (i < changed_.size()) {
    const std::size_t begin = changed_[i].begin > reach_ ? changed_[i].begin - reach_ : 0;
    std::size_t end = std::min(upper.size(), changed_[i].end + reach_);
    for (++i; i < changed_.size() && changed_[i].begin <= end + reach_; ++i) {
      end = std::max(end, std::min(upper.size(), changed_[i].end + reach_));
    }
    automaton.scan(upper.substr(begin, end - begin), marks_, queueLater);
  }
}

}  // namespace qem
