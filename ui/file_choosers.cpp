/*
 * Text helpers for the choosers: one cuts a filter at "|" and its patterns at ";", the other
 * completes a file name.
 */
#include "ui/file_choosers.h"

namespace qem {
namespace {

std::vector<std::string> SplitAt(std::string_view text, char delimiter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(delimiter, start);
    // Empty parts are kept: "a||b" gives "a", "" and "b". For the last part end is npos, and
    // substr clamps the large count to the end of the text.
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
  std::vector<FileFilter> filters;
  if (filter.empty()) return filters;
  const std::vector<std::string> parts = SplitAt(filter, '|');
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    filters.push_back({parts[i], SplitAt(parts[i + 1], ';')});
  }
  return filters;
}

std::string WithDefaultExtension(std::string_view fileName, std::string_view extension,
                                 std::string_view separators) {
  const std::size_t cut = fileName.find_last_of(separators);
  const std::string_view lastComponent =
      cut == std::string_view::npos ? fileName : fileName.substr(cut + 1);
  std::string result(fileName);
  // Any "." in the last component counts, so "notes." and ".profile" stay as they are, and so does
  // a name ending in a separator.
  if (!extension.empty() && !lastComponent.empty() &&
      lastComponent.find('.') == std::string_view::npos) {
    result += '.';
    result += extension;
  }
  return result;
}

}  // namespace qem
