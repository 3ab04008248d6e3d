#pragma once
// Random texts and dictionaries for comparing the fast engine with the
// reference. Each code page gets a small alphabet of pieces chosen to make
// the hard cases likely: letters in both cases, bytes that are lead or trail
// bytes depending on what stands before them, broken UTF-8 that neighbours
// can complete, and line breaks inside replacements. One case in eight is
// over the full byte range: pieces of any byte value (0, CR and LF included)
// and an entry whose key holds every byte value.

#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/textlines.h"

namespace qem::test {

struct Alphabet {
  const char* codePage;
  std::vector<std::string> pieces;
};

inline void PrintTo(const Alphabet& alphabet, std::ostream* out) { *out << alphabet.codePage; }

inline const std::vector<Alphabet>& Alphabets() {
  static const std::vector<Alphabet> alphabets = {
      {"1252", {"a", "A", "b", "B", "\xE9", "\xC9", " ", "-", "\xDF"}},
      {"1251", {"\xE0", "\xC0", "\xE1", "\xC1", "a", "A", " ", "-", "\xB8", "\xA8"}},
      // 932: 82 81 / 82 60 are full-width a / A; 0x82 and 0x81 are lead bytes
      // that can also be trail bytes; 'a', 'A' and '`' are valid trail bytes.
      {"932",
       {"a", "A", "`", "\x82", "\x81", "\x82\x81", "\x82\x60", "\x83\xBF", "\x83\x9F", " ", "-"}},
      // UTF-8: é/É, ж/Ж, a lone lead byte and lone continuation bytes.
      {"utf-8",
       {"a", "A", "\xC3\xA9", "\xC3\x89", "\xD0\xB6", "\xD0\x96", "\xC3", "\xA9", "\x89",
        "\xE2\x82", "\xAC", " ", "-"}},
  };
  return alphabets;
}

class CaseMaker {
 public:
  CaseMaker(const Alphabet& alphabet, unsigned seed)
      : alphabet_(alphabet), random_(seed), fullRange_(seed % 8 == 0) {}

  int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return number(1, 100) <= percent; }

  std::string word(int minPieces, int maxPieces) {
    std::string text;
    const int count = number(minPieces, maxPieces);
    for (int i = 0; i < count; ++i) {
      if (fullRange_ && chance(20)) {
        text += chance(10) ? everyByteKey() : std::string(1, static_cast<char>(number(0, 255)));
        continue;
      }
      text += alphabet_.pieces[static_cast<std::size_t>(
          number(0, static_cast<int>(alphabet_.pieces.size()) - 1))];
    }
    return text;
  }

  // A key holding every byte value, from a random one on. In the multi-byte
  // code pages each byte follows a lead byte (0x88 leads in 932, 936, 949
  // and 950), so upper-casing leaves them and all 256 stay distinct keys'
  // bytes; in UTF-8 it stands alone.
  const std::string& everyByteKey() {
    if (everyByteKey_.empty()) {
      const bool lead = std::string_view(alphabet_.codePage) != "1252" &&
                        std::string_view(alphabet_.codePage) != "1251";
      const int first = number(0, 255);
      for (int i = 0; i < 256; ++i) {
        if (lead) everyByteKey_ += '\x88';
        everyByteKey_ += static_cast<char>((first + i) % 256);
      }
    }
    return everyByteKey_;
  }

  std::string replacement() {
    std::string text = word(0, 4);
    if (chance(5))
      text.insert(static_cast<std::size_t>(number(0, static_cast<int>(text.size()))),
                  chance(50) ? "\r\n" : (chance(50) ? "\n" : "\r"));
    return text;
  }

  std::string dictionaryLine() {
    const int form = number(1, 100);
    if (form <= 4) return {};                                  // empty line
    if (form <= 8) return word(1, 4);                          // no separator
    if (form <= 11) return " - " + replacement();              // empty key
    if (form <= 13) return word(1, 2) + "\n - " + word(0, 2);  // key holding a break
    if (form <= 15) return word(1, 2) + " - " + word(0, 2) + " - " + word(0, 2);
    return word(1, 3) + " - " + replacement();
  }

  LineList dictionary(int maxEntries) {
    LineList lines;
    const int count = number(0, maxEntries);
    for (int i = 0; i < count; ++i) lines.push_back(dictionaryLine());
    if (fullRange_ && chance(70)) {
      const auto at = static_cast<std::size_t>(number(0, static_cast<int>(lines.size())));
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                   everyByteKey() + " - " + replacement());
    }
    return lines;
  }

  // A dictionary whose replacements feed later keys, as abbreviation lists
  // and syllable codes do: keys of letters (now and then one holding a
  // space), replacements that are a later key, in either case, alone or
  // with a space or comma and more letters around it, or empty.
  LineList cascadeDictionary(int entries) {
    std::vector<std::string> keys;
    for (int i = 0; i < entries; ++i) {
      std::string key = letters(1, 3);
      if (chance(8)) key += " " + letters(1, 2);
      keys.push_back(key);
    }
    LineList lines;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::string replacement;
      if (i + 1 < keys.size() && !chance(15)) {
        replacement = keys[static_cast<std::size_t>(
            number(static_cast<int>(i) + 1, static_cast<int>(keys.size()) - 1))];
        if (chance(30)) replacement = letters(0, 1) + replacement + letters(0, 1);
        if (chance(15)) replacement += chance(50) ? ", " + letters(1, 2) : " ";
      } else if (chance(50)) {
        replacement = letters(1, 2);
      }
      lines.push_back(keys[i] + " - " + replacement);
    }
    return lines;
  }

  // A line of words from `vocabulary` (so that words recur) and new ones,
  // now and then a long one, between runs of spaces, commas and stops.
  std::string wordsLine(const std::vector<std::string>& vocabulary, int maxWords) {
    std::string text;
    const int count = number(0, maxWords);
    for (int i = 0; i < count; ++i) {
      if (i > 0 || chance(10)) text += chance(80) ? " " : (chance(50) ? ", " : ". ");
      if (chance(3)) {
        text += letters(30, 60);
      } else if (!vocabulary.empty() && chance(60)) {
        text += vocabulary[static_cast<std::size_t>(
            number(0, static_cast<int>(vocabulary.size()) - 1))];
      } else {
        text += letters(1, 5);
      }
    }
    return text;
  }

  // Pieces of the alphabet other than the space and the hyphen.
  std::string letters(int minPieces, int maxPieces) {
    std::string text;
    const int count = number(minPieces, maxPieces);
    for (int i = 0; i < count; ++i) {
      const std::string& piece = alphabet_.pieces[static_cast<std::size_t>(
          number(0, static_cast<int>(alphabet_.pieces.size()) - 1))];
      if (piece == " " || piece == "-") {
        --i;
        continue;
      }
      text += piece;
    }
    return text;
  }

  // A pane text: lines joined by CR LF, sometimes without the last break,
  // sometimes with a lone CR or LF inside a line.
  std::string paneText(int maxLines, int maxPieces) {
    std::string text;
    const int count = number(0, maxLines);
    for (int i = 0; i < count; ++i) {
      text += word(0, maxPieces);
      if (chance(3)) text += chance(50) ? "\n" : "\r";
      if (i + 1 < count || chance(70)) text += "\r\n";
    }
    return text;
  }

 private:
  const Alphabet& alphabet_;
  std::mt19937 random_;
  bool fullRange_;
  std::string everyByteKey_;
};

}  // namespace qem::test
