/*
 * Cuts a program's file name down to a title in two scans that step by whole characters of the
 * code page, then lower-cases the tail in place.
 */
#include "ui/app_title.h"

namespace qem {

std::string ApplicationTitleFor(std::string_view programFileName, std::string_view separators,
                                const CodePage& codePage) {
  // The name starts after the last separator and ends at the first "." after it.
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < programFileName.size();) {
    const std::size_t length = codePage.charLength(programFileName, pos);
    if (length == 1 && separators.find(programFileName[pos]) != std::string_view::npos) {
      // Each separator overwrites start, so the last one counts. A name ending in a separator
      // leaves start equal to the size, and substr then gives an empty title.
      start = pos + 1;
    }
    pos += length;
  }
  const std::string_view rest = programFileName.substr(start);
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != '.') end += codePage.charLength(rest, end);
  std::string title(rest.substr(0, end));
  if (!title.empty()) {
    const std::size_t first = codePage.charLength(title, 0);
    codePage.lowerInPlace(title.data() + first, title.size() - first);
  }
  return title;
}

}  // namespace qem
