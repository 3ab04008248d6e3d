/*
 * Translates between the spellings of a code page and its number, and lists the pages with their
 * names. IsSupportedCodePage is the gate for both lookup and listing: a number it rejects is
 * returned as 0 and is left out of the list. Names are compared only after Simplified has run on
 * both sides, so table rows can keep their usual spelling.
 */
#include "platform/codepage_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace qem {
namespace {

struct NamedPage {
  std::string_view name;  // as people spell it; compared Simplified()
  int number;
};

// The size is spelled out, so a new row needs a larger count or the initialiser does not compile.
constexpr std::array<NamedPage, 16> kNamedPages{{
    {"utf-8", kUtf8CodePage},
    {"shift_jis", 932},
    {"sjis", 932},
    {"windows-31j", 932},
    {"gbk", 936},
    {"gb2312", 936},  // its characters are a subset of GBK with the same bytes
    {"euc-kr", 949},  // likewise a subset of the Unified Hangul Code
    {"uhc", 949},
    {"big5", 950},
    {"koi8-r", 20866},
    {"koi8-u", 21866},
    {"ibm866", 866},
    {"tis-620", 874},  // Thai; code page 874 extends it
    {"ascii", 1252},   // plain ASCII is a subset of every supported page
    {"us-ascii", 1252},
    {"ansi_x3.4-1968", 1252},
}};

// Dropping separators lets one prefix test serve many spellings: "ISO-8859-5" and "iso8859_5" both
// become "iso88595".
std::string Simplified(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ' || c == '\t') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// The number after `prefix` in `text`, or 0.
int NumberAfter(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix) || text.size() == prefix.size()) return 0;
  const std::string_view digits = text.substr(prefix.size());
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The digits must run to the end and fit an int; "1252x" gives 0, which callers read as no
  // match.
  if (error != std::errc{} || end != digits.data() + digits.size()) return 0;
  return value;
}

}  // namespace

bool IsDoubleByteCodePage(int number) {
  return number == 932 || number == 936 || number == 949 || number == 950;
}

bool IsSupportedCodePage(int number) {
  if (number == kUtf8CodePage || IsDoubleByteCodePage(number)) return true;
  if (number == 874 || (number >= 1250 && number <= 1258)) return true;
  if (number == 866 || number == 20866 || number == 21866) return true;
  // ISO-8859-1..-11, -13, -14 and -15 (28590 + part); -12 was never
  // published and -16 is not in the conversion data.
  const int part = number - 28590;
  return (part >= 1 && part <= 11) || (part >= 13 && part <= 15);
}

int CodePageNumber(std::string_view name) {
  const std::string simple = Simplified(name);
  int number = 0;
  if (!simple.empty() &&
      std::all_of(simple.begin(), simple.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    number = NumberAfter(simple, "");
  } else if (int cp = NumberAfter(simple, "cp"); cp != 0) {
    number = cp;
  } else if (int windows = NumberAfter(simple, "windows"); windows != 0) {
    number = windows;
  } else if (int iso = NumberAfter(simple, "iso8859"); iso != 0) {
    // The bound is applied before adding, so a large part can neither overflow nor land on another
    // page: 36411 would otherwise give 65001. Part 5 gives 28595.
    number = iso < 100 ? 28590 + iso : 0;
  } else {
    // A name whose prefix matched but whose rest is not a number also ends up here, such as
    // "windows-31j".
    for (const NamedPage& page : kNamedPages) {
      if (Simplified(page.name) == simple) number = page.number;
    }
  }
  return IsSupportedCodePage(number) ? number : 0;
}

std::vector<CodePageNames> SupportedCodePageNames() {
  std::vector<CodePageNames> pages;
  // Counting upwards gives the list in numeric order; the loop's end must stay the highest
  // supported number, or pages above it would be missed.
  for (int number = 1; number <= kUtf8CodePage; ++number) {
    if (!IsSupportedCodePage(number)) continue;
    CodePageNames page{number, {CodePageName(number)}};
    const auto add = [&page](std::string name) {
      // The comparison is exact, so for 866 the later "cp866" is dropped as already first, while
      // "iso-8859-5" and "iso8859-5" both stay.
      if (std::find(page.names.begin(), page.names.end(), name) == page.names.end()) {
        page.names.push_back(std::move(name));
      }
    };
    for (const NamedPage& named : kNamedPages) {
      if (named.number == number) add(std::string(named.name));
    }
    if (number > 28590 && number < 28600 + 10) add("iso8859-" + std::to_string(number - 28590));
    if (number >= 1250 && number <= 1258) add("windows-" + std::to_string(number));
    add("cp" + std::to_string(number));
    pages.push_back(std::move(page));
  }
  return pages;
}

// Does not test for support: a number without a case or ISO part gets the "windows-" form, as 874
// does. For supported numbers the name leads back to the same number through CodePageNumber, which
// a new case must preserve.
std::string CodePageName(int number) {
  switch (number) {
    case kUtf8CodePage:
      return "utf-8";
    case 932:
      return "shift_jis";
    case 936:
      return "gbk";
    case 949:
      return "euc-kr";
    case 950:
      return "big5";
    case 20866:
      return "koi8-r";
    case 21866:
      return "koi8-u";
    case 866:
      return "cp866";
    default:
      break;
  }
  if (number > 28590 && number < 28600 + 10) return "iso-8859-" + std::to_string(number - 28590);
  return "windows-" + std::to_string(number);
}

}  // namespace qem
