#pragma once
// What the fuzz targets share: code pages picked by an input byte, and a
// check that stops the run with a readable reason.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace qem::fuzz {

// Single-byte, double-byte and UTF-8 code pages, with Turkish case rules
// for two of them; built once, as building a code page is costly.
inline const CodePage& PickCodePage(std::uint8_t selector) {
  static const std::vector<std::unique_ptr<CodePage>> pages = [] {
    std::vector<std::unique_ptr<CodePage>> all;
    const std::pair<const char*, const char*> names[] = {
        {"1252", ""},   {"1251", ""}, {"932", ""},     {"utf-8", ""}, {"936", ""},
        {"949", ""},    {"950", ""},  {"1250", ""},    {"1253", ""},  {"1254", "tr"},
        {"koi8-r", ""}, {"866", ""},  {"utf-8", "tr"}, {"874", ""},
    };
    for (const auto& [name, language] : names) all.push_back(MakeCodePage(name, language));
    return all;
  }();
  return *pages[selector % pages.size()];
}

inline void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace qem::fuzz
