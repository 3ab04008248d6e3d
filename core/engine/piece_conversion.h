#pragma once
// A pane's text converted as it comes, piece by piece, and given out piece
// by piece: neither the whole text nor the whole result need exist at once.
// Joined, the pieces given out are exactly what the reference conversion
// (ConvertPaneTextReference) gives for the whole text, the capacity stop
// included. The desktop's ReConvert runs one; ConvertPaneText runs one over
// a text given whole.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/fast_converter.h"
#include "core/engine/lines_converter.h"
#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

class PieceConversion {
 public:
  using Sink = std::function<void(std::string_view)>;
  // Told now and then that the conversion goes on.
  using Progress = std::function<void()>;

  // `dictionary` and `codePage` must outlive the conversion. The dictionary
  // is compiled (or the kept compiled one taken) once, for the first lines
  // complete: the whole text when it comes in one piece, which lets a large
  // dictionary and a small text go without the automaton as the whole
  // conversion would.
  PieceConversion(const LineList& dictionary, const CodePage& codePage, Sink sink,
                  std::size_t capacity = kMemoCapacity, Progress progress = {});

  // The next piece of the source text, cut anywhere. Gives out the result
  // of every line it completes. When the result would pass the capacity it
  // gives out the lines before the first that would pass it and throws
  // Error("Text exceeds memo capacity"), as the whole conversion stops.
  void add(std::string_view piece);

  // The end of the source text: converts its last line.
  void finish();

 private:
  void convertWholeLines(std::string_view lines);
  void convertLineByLine(std::string_view lines);
  void give(std::string_view converted);

  LinesConverter& converterFor(std::string_view firstLines);

  const LineList& dictionaryLines_;
  const CodePage& codePage_;
  std::shared_ptr<const FastDictionary> dictionary_;
  std::optional<LinesConverter> converter_;
  Sink sink_;
  std::size_t capacity_;
  Progress progress_;
  std::size_t written_ = 0;
  std::string pending_;    // the start of a line whose break is still to come
  std::string converted_;  // the result of the lines at hand
};

}  // namespace qem
