/*
 * Splits a command line into words, scanning from its start for each request and dropping the
 * words before the wanted one.
 */
#include "platform/commandline.h"

namespace qem {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Reads one word starting at `pos`, leaving `pos` after it.
std::string NextWord(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  std::string word;
  bool quoted = false;
  while (pos < line.size() && (quoted || !IsBlank(line[pos]))) {
    if (line[pos] == '"') {
      // Quotes may open and close inside a word: a"b c"d gives ab cd.
      quoted = !quoted;
    } else {
      word += line[pos];
    }
    ++pos;
  }
  return word;
}

}  // namespace

std::string CommandLineWord(std::string_view commandLine, int index) {
  std::size_t pos = 0;
  std::string word;
  for (int i = 0; i <= index; ++i) {
    word = NextWord(commandLine, pos);
    // An empty word before the end comes from "" and keeps its place in the count; at the end the
    // answer is empty either way.
    if (word.empty() && pos >= commandLine.size()) return {};
  }
  return word;
}

std::string FirstCommandLineArgument(std::string_view commandLine) {
  return CommandLineWord(commandLine, 1);
}

}  // namespace qem
