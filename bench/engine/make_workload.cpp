// Makes a benchmark workload: a document of about the asked size and a
// dictionary of the asked number of entries, in one of three mixes:
//   occur    most keys occur in the text; replacements hold no letters, so
//            no entry matches what another produced
//   sparse   a tenth of the entries as in "occur", the rest keys that never
//            occur (the cost of a large dictionary that mostly sleeps)
//   cascade  replacements are letters that hold later keys, so entries
//            match what earlier ones produced
// Keys and text are plain ASCII: every peer tool folds case alike on them.
//
// usage: qem-bench-workload SIZE_BYTES ENTRIES MIX SEED TEXT_FILE DICTIONARY_FILE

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: qem-bench-workload SIZE_BYTES ENTRIES occur|sparse|cascade SEED TEXT "
                 "DICTIONARY\n";
    return 2;
  }
  const std::size_t size = std::strtoull(argv[1], nullptr, 10);
  const int entries = std::atoi(argv[2]);
  const std::string mix = argv[3];
  Words words(static_cast<unsigned>(std::atoi(argv[4])));
  if (mix != "occur" && mix != "sparse" && mix != "cascade") {
    std::cerr << "unknown mix " << mix << "\n";
    return 2;
  }

  std::string text;
  text.reserve(size + 256);
  while (text.size() < size) text += words.line() + "\r\n";

  std::set<std::string> taken;
  const std::string sample = text.substr(0, std::min<std::size_t>(text.size(), 200000));
  const int occurring = mix == "sparse" ? std::max(1, entries / 10) : entries;
  std::vector<std::string> keys = OccurringKeys(words, sample, occurring, taken);
  std::vector<std::string> lines;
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
  textFile << text;
  std::ofstream dictionaryFile(argv[6], std::ios::binary);
  for (const auto& line : lines) dictionaryFile << line << "\r\n";
  return textFile && dictionaryFile ? 0 : 1;
}
