#pragma once
// How a conversion finds the dictionary's keys in the text: through the key
// automaton, compiled once and then one step per byte whatever the number of
// entries, or directly, each entry's key searched for in each line in turn
// as the replace-all does. Compiling costs about in proportion to the key
// bytes; the direct search in proportion to entries x text. A small text
// against a large dictionary (a one-line input with 200,000 entries) is done
// long before the automaton would be compiled. Both give the same result.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/compiled_dictionary.h"

namespace qem {

enum class KeySearch {
  Automaton,  // the key automaton (and the block mode where it suits)
  Direct,     // every entry searched for in every line, no automaton
};

// What is known of the text before converting it.
struct TextExtent {
  std::size_t bytes = 0;
  std::size_t lines = 0;
};

// A pane text's extent, the lines bounded from above by its LF bytes.
TextExtent PaneTextExtent(std::string_view paneText);
// Raw input bytes' extent, the lines bounded from above by the breaks.
TextExtent RawTextExtent(std::string_view bytes);

// The cheaper search for converting a text of `text`'s extent with these
// entries, by an estimate of each one's cost (see key_search.cpp); the
// automaton when the text's extent is not known (it may be any size), and
// whenever compiling it would cost too little to matter.
KeySearch ChooseKeySearch(const std::vector<CompiledEntry>& entries,
                          const std::optional<TextExtent>& text);

}  // namespace qem
