/*
 * Derives the dictionary's path from text alone, without file access.
 */
#include "platform/program.h"

namespace qem {

std::string DictionaryFileNameFor(std::string_view programFileName, std::string_view separators) {
  const std::size_t cut = programFileName.find_last_of(separators);
  // "/a/b" keeps "/a/"; with no separator the result is a relative "dic.txt".
  const std::string_view folder =
      cut == std::string_view::npos ? std::string_view{} : programFileName.substr(0, cut + 1);
  return std::string(folder) + "dic.txt";
}

}  // namespace qem
