/*
 * Checks when a shared compiled dictionary is handed out again and when a new one is made. Pointer
 * equality shows that the same object came back, and converting a short line shows that the object
 * fits the dictionary and code page asked for.
 */
#include "core/engine/dictionary_cache.h"

#include <gtest/gtest.h>

#include "core/conversion.h"

namespace qem {
namespace {

std::string Converted(const FastDictionary& fast, std::string_view line) {
  FastLineConverter converter(fast);
  return std::string(converter.convert(line, kMemoCapacity));
}

TEST(SharedFastDictionary, KeptWhileTheLinesAndTheCodePageStayTheSame) {
  const auto page = MakeCodePage("1252");
  const LineList dictionary = {"ab - x", "no separator", "x - y"};
  const auto first = SharedFastDictionary(dictionary, *page);
  EXPECT_EQ(SharedFastDictionary(LineList(dictionary), *page), first) << "equal lines";
  EXPECT_EQ(SharedFastDictionary(dictionary, *MakeCodePage("1252")), first) << "an equal page";
  // Matching ignores case and the result feeds the later entry: AB becomes x, then x becomes y.
  EXPECT_EQ(Converted(*first, "AB"), "y");

  struct Change {
    const char* what;
    LineList dictionary;
    const char* codePage;
    const char* language;
    const char* line;
    const char* expected;
  } changes[] = {
      {"a replacement", {"ab - z", "no separator", "x - y"}, "1252", "", "AB", "z"},
      {"a key", {"abc - x", "no separator", "x - y"}, "1252", "", "ABC", "y"},
      {"a line more", {"ab - x", "no separator", "x - y", "y - w"}, "1252", "", "AB", "w"},
      {"a line fewer", {"ab - x", "no separator"}, "1252", "", "AB", "x"},
      {"a line without a separator", {"ab - x", "no separatoR", "x - y"}, "1252", "", "AB", "y"},
      {"the code page", {"\xE0 - x"}, "1251", "", "\xC0", "x"},
      {"the case rules", {"i - x"}, "1254", "tr", "I", "I"},
  };
  // Holding the last dictionary keeps its memory in use, so a new one cannot get the same address
  // and pass for the old in the comparison.
  std::shared_ptr<const FastDictionary> previous = first;
  for (const Change& change : changes) {
    const auto changedPage = MakeCodePage(change.codePage, change.language);
    const auto fast = SharedFastDictionary(change.dictionary, *changedPage);
    EXPECT_NE(fast, previous) << change.what;
    EXPECT_EQ(fast->codePage().number(), changedPage->number()) << change.what;
    EXPECT_EQ(Converted(*fast, change.line), change.expected) << change.what;
    // The reference converter must agree, which guards the expected strings themselves.
    EXPECT_EQ(ConvertLine(change.line, CompiledDictionary(change.dictionary, *changedPage)),
              change.expected)
        << change.what;
    previous = fast;
  }
}

// The kept dictionary has a code page of its own: the caller's may go.
TEST(SharedFastDictionary, OutlivesTheCallersCodePage) {
  const LineList dictionary = {"\x82\x60 - A"};
  std::shared_ptr<const FastDictionary> fast;
  {
    const auto page = MakeCodePage("932");
    fast = SharedFastDictionary(dictionary, *page);
  }
  // The caller's page is gone by now, and the match still needs case rules: the text is the small
  // form of the key's letter.
  EXPECT_EQ(Converted(*fast, "\x82\x81"), "A");
  const auto page = MakeCodePage("932");
  EXPECT_EQ(SharedFastDictionary(dictionary, *page), fast);
  std::string result;
  ConvertPaneText("\x82\x81\r\n", dictionary, *page, result);
  EXPECT_EQ(result, "A\r\n");
}

}  // namespace
}  // namespace qem
