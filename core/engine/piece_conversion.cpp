#include "core/engine/piece_conversion.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/capacity.h"
#include "core/engine/dictionary_cache.h"
#include "core/engine/key_search.h"

namespace qem {

PieceConversion::PieceConversion(const LineList& dictionary, const CodePage& codePage, Sink sink,
                                 std::size_t capacity, Progress progress)
    : dictionaryLines_(dictionary),
      codePage_(codePage),
      sink_(std::move(sink)),
      capacity_(capacity),
      progress_(std::move(progress)) {}

LinesConverter& PieceConversion::converterFor(std::string_view firstLines) {
  if (!converter_) {
    dictionary_ = SharedFastDictionary(dictionaryLines_, codePage_, PaneTextExtent(firstLines));
    converter_.emplace(*dictionary_);
  }
  return *converter_;
}

void PieceConversion::add(std::string_view piece) {
  // Lines end at CR LF (as PaneLines cuts them), which may itself be cut
  // between two pieces.
  if (pending_.empty()) {
    const std::size_t cut = piece.rfind(kLineBreak);
    if (cut == std::string_view::npos) {
      pending_.assign(piece);
      return;
    }
    const std::size_t end = cut + kLineBreak.size();
    convertWholeLines(piece.substr(0, end));
    pending_.assign(piece.substr(end));
    return;
  }
  pending_.append(piece);
  const std::size_t cut = pending_.rfind(kLineBreak);
  if (cut == std::string::npos) return;
  const std::string lines = std::exchange(pending_, pending_.substr(cut + kLineBreak.size()));
  convertWholeLines(std::string_view(lines).substr(0, cut + kLineBreak.size()));
}

void PieceConversion::finish() {
  const std::string last = std::exchange(pending_, std::string());
  if (!last.empty()) convertWholeLines(last);
}

void PieceConversion::convertWholeLines(std::string_view lines) {
  // Converted on their own the lines meet the same limit on each line as in
  // the whole text (the capacity), but the result must still fit after what
  // was given out before: when it does not, or the conversion stopped, the
  // lines go again one by one to find where the whole conversion stops.
  converted_.clear();
  // Room as the whole conversion reserves it: a quarter more than the source.
  converted_.reserve(std::min(capacity_, lines.size() + lines.size() / 4));
  LinesConverter& converter = converterFor(lines);
  std::exception_ptr failure;
  try {
    converter.convert(lines, converted_, capacity_, [this](std::size_t) {
      if (progress_) progress_();
    });
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure && written_ <= capacity_ && converted_.size() <= capacity_ - written_) {
    give(converted_);
    return;
  }
  std::string().swap(converted_);
  convertLineByLine(lines);
  if (failure) std::rethrow_exception(failure);
}

void PieceConversion::convertLineByLine(std::string_view lines) {
  FastLineConverter& converter = converterFor(lines).lineConverter();
  for (const std::string_view line : PaneLines(lines)) {
    const std::string_view converted = converter.convert(line, capacity_);
    if (!LineFits(written_, converted.size(), capacity_)) ThrowTextExceedsCapacity();
    give(converted);
    give(kLineBreak);
  }
}

void PieceConversion::give(std::string_view converted) {
  if (converted.empty()) return;
  written_ += converted.size();
  sink_(converted);
}

}  // namespace qem
