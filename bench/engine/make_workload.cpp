// Makes a benchmark workload: a document of about the asked size and a
// dictionary of the asked number of entries, in one of three mixes:
//   occur    most keys occur in the text; replacements hold no letters, so
//            no entry matches what another produced
//   sparse   a tenth of the entries as in "occur", the rest keys that never
//            occur (the cost of a large dictionary that mostly sleeps)
//   cascade  replacements are letters that hold later keys, so entries
//            match what earlier ones produced
//   never    keys that never occur
//   translit a fixed table of 56 entries (ENTRIES is not used): 30 Latin
//            digraphs and the 26 letters to Cyrillic letters in
//            windows-1251, so that nearly every byte is replaced
// Keys and text are made of the letters a to z; ALPHABET (default latin)
// writes each letter as itself or as a letter of another script in a code
// page: cyrillic-1251 and cyrillic-utf8 (a to z as the first 26 Cyrillic
// letters, in windows-1251 or UTF-8) or fullwidth-932 (full-width Latin
// letters in Shift_JIS, two bytes each, whose second bytes are also lead
// bytes and letters). Every peer tool folds case alike on them.
//
// usage: qem-bench-workload SIZE_BYTES ENTRIES MIX SEED TEXT_FILE DICTIONARY_FILE [ALPHABET]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

class Words {
 public:
  explicit Words(unsigned seed) : random_(seed) {
    static const char* const kOnsets[] = {"b", "c", "d", "f", "g", "h", "k",  "l",  "m",  "n",
                                          "p", "r", "s", "t", "v", "w", "sh", "th", "ch", "st"};
    static const char* const kVowels[] = {"a", "e", "i", "o", "u", "ai", "ou", "ee"};
    for (const char* onset : kOnsets) {
      for (const char* vowel : kVowels) syllables_.push_back(std::string(onset) + vowel);
    }
  }

  int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string word() {
    std::string w;
    const int syllables = number(1, 4);
    for (int i = 0; i < syllables; ++i) w += syllables_[pick(syllables_.size())];
    if (number(1, 10) == 1) w[0] = static_cast<char>(w[0] - 32);  // a capital
    if (number(1, 60) == 1) {
      for (char& c : w) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return w;
  }

  std::string line() {
    std::string text;
    const int length = number(40, 110);
    while (static_cast<int>(text.size()) < length) {
      if (!text.empty()) text += number(1, 12) == 1 ? ", " : " ";
      text += word();
    }
    return text + (number(1, 3) == 1 ? "." : "");
  }

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

  std::string letters(int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>('a' + number(0, 25));
    return s;
  }

  std::string mixedCase(std::string s) {
    for (char& c : s) {
      if (c >= 'a' && c <= 'z' && number(1, 4) == 1) c = static_cast<char>(c - 32);
    }
    return s;
  }

 private:
  std::mt19937 random_;
  std::vector<std::string> syllables_;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// Keys cut out of sample text: letters only, 2 to 6 of them, no two equal
// without regard to case.
std::vector<std::string> OccurringKeys(Words& words, const std::string& sample, int count,
                                       std::set<std::string>& taken) {
  std::vector<std::string> keys;
  while (static_cast<int>(keys.size()) < count) {
    const std::size_t at = words.pick(sample.size());
    const std::size_t length = static_cast<std::size_t>(words.number(2, 6));
    std::string key = sample.substr(at, length);
    if (key.size() != length ||
        !std::all_of(key.begin(), key.end(), [](char c) { return std::isalpha(c) != 0; })) {
      continue;
    }
    if (!taken.insert(Lower(key)).second) continue;
    keys.push_back(words.mixedCase(Lower(key)));
  }
  return keys;
}

// The letters a to z (and A to Z) as another script writes them.
class Script {
 public:
  explicit Script(const std::string& name) : name_(name) {}
  bool known() const {
    return name_ == "latin" || name_ == "cyrillic-1251" || name_ == "cyrillic-utf8" ||
           name_ == "fullwidth-932";
  }
  std::string write(const std::string& text) const {
    if (name_ == "latin") return text;
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
      const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
      if (!lower && !upper) {
        out += c;
        continue;
      }
      const int index = lower ? c - 'a' : c - 'A';
      if (name_ == "cyrillic-1251") {
        out += static_cast<char>((lower ? 0xE0 : 0xC0) + index);
      } else if (name_ == "cyrillic-utf8") {
        const int codePoint = (lower ? 0x430 : 0x410) + index;  // а..щ, А..Щ
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
      } else {  // full-width Latin in Shift_JIS: 82 81.. lower, 82 60.. upper
        out += static_cast<char>(0x82);
        out += static_cast<char>((lower ? 0x81 : 0x60) + index);
      }
    }
    return out;
  }

 private:
  std::string name_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::cerr << "usage: qem-bench-workload SIZE_BYTES ENTRIES occur|sparse|cascade SEED TEXT "
                 "DICTIONARY [latin|cyrillic-1251|cyrillic-utf8|fullwidth-932]\n";
    return 2;
  }
  const Script script(argc == 8 ? argv[7] : "latin");
  if (!script.known()) {
    std::cerr << "unknown alphabet " << argv[7] << "\n";
    return 2;
  }
  const std::size_t size = std::strtoull(argv[1], nullptr, 10);
  const int entries = std::atoi(argv[2]);
  const std::string mix = argv[3];
  Words words(static_cast<unsigned>(std::atoi(argv[4])));
  if (mix != "occur" && mix != "sparse" && mix != "cascade" && mix != "never" &&
      mix != "translit") {
    std::cerr << "unknown mix " << mix << "\n";
    return 2;
  }

  std::string text;
  text.reserve(size + 256);
  for (std::size_t written = 0; written < size;) {  // the size as written
    const std::string line = words.line() + "\r\n";
    text += line;
    written += script.write(line).size();
  }

  std::set<std::string> taken;
  const std::string sample = text.substr(0, std::min<std::size_t>(text.size(), 200000));
  const int occurring = mix == "sparse" ? std::max(1, entries / 10) : mix == "never" ? 0 : entries;
  std::vector<std::string> keys =
      OccurringKeys(words, sample, mix == "translit" ? 0 : occurring, taken);
  std::vector<std::string> lines;
  if (mix == "translit") {
    static const char* const kDigraphs[] = {
        "sh", "ch", "th", "st", "ai", "ou", "ee", "ya", "yu", "yo", "zh", "kh", "ts", "ph", "ck",
        "ng", "qu", "wh", "gh", "ea", "oo", "ie", "ei", "ue", "ui", "oa", "au", "ay", "ey", "oy"};
    int next = 0;
    for (const char* digraph : kDigraphs) {  // two letters each, windows-1251 bytes
      lines.push_back(std::string(digraph) + " - " + static_cast<char>(0xE0 + next % 32) +
                      static_cast<char>(0xE0 + (next * 7 + 3) % 32));
      ++next;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
      lines.push_back(std::string(1, c) + " - " + static_cast<char>(0xE0 + (c - 'a')));
    }
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string replacement;
    if (mix == "cascade") {
      // A later key, no longer than this one: the later entry matches what
      // this one made, and lines never grow.
      replacement = words.letters(2);
      for (int attempt = 0; attempt < 20 && i + 1 < keys.size(); ++attempt) {
        const std::size_t later = i + 1 + words.pick(keys.size() - i - 1);
        if (keys[later].size() <= keys[i].size()) {
          replacement = Lower(keys[later]);
          break;
        }
      }
    } else {
      replacement = std::to_string(i);  // digits: no later key matches them
    }
    lines.push_back(keys[i] + " - " + replacement);
  }
  // Sparse: long random keys (at 8 to 12 letters they practically never
  // occur) put between the others at random places, the others keeping
  // their order: the output is that of the "occur" dictionary of a tenth
  // of the size.
  std::vector<std::string> never;
  while (static_cast<int>(lines.size() + never.size()) < entries) {
    std::string key = words.letters(words.number(8, 12));
    if (!taken.insert(key).second) continue;
    never.push_back(words.mixedCase(key) + " - " + std::to_string(lines.size() + never.size()));
  }
  for (std::string& line : never) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(words.pick(lines.size() + 1)),
                 std::move(line));
  }

  std::ofstream textFile(argv[5], std::ios::binary);
  textFile << script.write(text);
  std::ofstream dictionaryFile(argv[6], std::ios::binary);
  for (const auto& line : lines) dictionaryFile << script.write(line) << "\r\n";
  return textFile && dictionaryFile ? 0 : 1;
}
