#include "core/engine/case_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace qem {
namespace {

// A single-byte page that upper-cases one letter: two of them with the same
// number and language differ only in their rules.
class OneLetterPage final : public CodePage {
 public:
  explicit OneLetterPage(char letter)
      : CodePage(1252, "one-letter", "", Kind::SingleByte), letter_(letter) {}
  void upperInPlace(char* data, std::size_t size) const override {
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] == letter_) data[i] = static_cast<char>(letter_ - 32);
    }
  }
  bool equalIgnoreCase(std::string_view a, std::string_view b) const override {
    return upper(a) == upper(b);
  }
  std::string toUtf8(std::string_view bytes) const override { return std::string(bytes); }
  std::string fromUtf8(std::string_view utf8) const override { return std::string(utf8); }

 private:
  char letter_;
};

std::string UpperBy(const CaseTable& table, std::string_view text) {
  std::string out(text.size(), '\0');
  table.upper(text, out.data());
  return out;
}

// The kept tables are a code page's own: shared while it lives, and never
// handed to a later code page, even one made in the same place.
TEST(CaseTable, KeptTablesBelongToTheirCodePageAlone) {
  alignas(OneLetterPage) unsigned char place[sizeof(OneLetterPage)];
  auto* first = new (place) OneLetterPage('a');
  const std::shared_ptr<const CaseTable> table = CaseTable::Of(*first);
  EXPECT_EQ(CaseTable::Of(*first), table);
  EXPECT_EQ(UpperBy(*table, "abc"), "Abc");
  const std::weak_ptr<const CaseTable> kept = table;
  first->~OneLetterPage();

  auto* second = new (place) OneLetterPage('b');
  const std::shared_ptr<const CaseTable> other = CaseTable::Of(*second);
  EXPECT_NE(other, table);
  EXPECT_EQ(UpperBy(*other, "abc"), "aBc");
  second->~OneLetterPage();
  EXPECT_EQ(kept.use_count(), 1);  // only `table` holds it: the cache let it go
}

// Random bytes, and runs of what each page's characters look like, upper-cased
// by the tables and by the code page itself, with and without the marks of
// bytes that begin no character. Texts of ASCII and two-byte characters only
// take the look-up by neighbour in UTF-8; long ASCII runs end mid-character;
// the Turkic rules leave i alone (its capital is two bytes in UTF-8).
TEST(CaseTable, UpperCasesAsTheCodePageDoes) {
  struct Page {
    const char* name;
    const char* language;
  };
  for (const Page page :
       {Page{"1252", ""}, Page{"1251", ""}, Page{"932", ""}, Page{"936", ""}, Page{"949", ""},
        Page{"950", ""}, Page{"utf-8", ""}, Page{"utf-8", "tr"}, Page{"1254", "tr"}}) {
    const auto codePage = MakeCodePage(page.name, page.language);
    const CaseTable table(*codePage);
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"a",
                                             "Z",
                                             "i",
                                             "abcdefghijklmnopq",
                                             "\xD0\xB6",
                                             "\xD1\x8F",
                                             "\xC3\xA9",
                                             "\xC4\xB1",
                                             "\x81",
                                             "\xC3",
                                             "\xA9",
                                             "\r\n",
                                             "\x82\x81",
                                             "\x83\xBF",
                                             "\xA3\xE1",
                                             "\xFF",
                                             "\xE2\x82\xAC",
                                             "\xE1\xBA\xA1",
                                             "\xF0\x90\x90\xA8"};
    for (int round = 0; round < 4500; ++round) {
      std::string text;
      const int count = std::uniform_int_distribution<int>(0, 20)(random);
      // Every third round without the pieces of three and four bytes.
      const std::size_t last = round % 3 == 2 ? pieces.size() - 4 : pieces.size() - 1;
      for (int i = 0; i < count; ++i) {
        if (round % 3 == 0) {
          text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        } else {
          text += pieces[std::uniform_int_distribution<std::size_t>(0, last)(random)];
        }
      }
      std::string expected = text;
      codePage->upperInPlace(expected.data(), expected.size());
      std::string actual(text.size(), '\0');
      table.upper(text, actual.data());
      ASSERT_EQ(actual, expected) << page.name << " " << testing::PrintToString(text);
      std::vector<std::uint8_t> notStart(text.size(), 0);
      actual.assign(text.size(), '\0');
      table.upper(text, actual.data(), notStart.data(), 2);
      ASSERT_EQ(actual, expected) << page.name << " " << testing::PrintToString(text);
      for (std::size_t i = 0; i < text.size(); ++i) {
        ASSERT_EQ(notStart[i] == 2, codePage->isTrailByteAt(text, i))
            << page.name << " " << testing::PrintToString(text) << " at " << i;
      }
    }
  }
}

TEST(CaseTable, SelfContained) {
  struct Case {
    const char* codePage;
    std::string text;
    bool selfContained;
  };
  const Case cases[] = {
      {"1251", "\xE0\xC0", true},
      {"932", "\x82\x81", true},
      {"932", "a\x82", false},  // the lead byte pairs with what follows
      {"932", "\x82\x82\x82", false},
      {"932", "\x82\x82", true},  // a lead byte and its trail
      {"932", "`a", true},        // trail-byte values standing alone
      {"utf-8", "\xD0\xB6", true},
      {"utf-8", "\xD0", false},      // a lead byte a continuation would complete
      {"utf-8", "\xE2\x82", false},  // so is a sequence cut short
      {"utf-8", "\xF0\x90", false},
      {"utf-8", "\xA9", false},  // a continuation byte that could complete one before
      {"utf-8", "a\xA9", true},  // ... once something stands before it
      {"utf-8",
       "\xC3"
       "A",
       true},  // a lead byte that nothing can complete any more
      {"utf-8", "", true},
  };
  for (const Case& c : cases) {
    const auto codePage = MakeCodePage(c.codePage);
    EXPECT_EQ(CaseTable(*codePage).selfContained(c.text), c.selfContained)
        << c.codePage << " " << testing::PrintToString(c.text);
  }
}

// Against the definition: with any bytes after it, the text still ends on a
// character boundary (and, in UTF-8, does not begin with a continuation byte).
TEST(CaseTable, SelfContainedAsDefined) {
  for (const char* name : {"932", "949", "utf-8"}) {
    const auto codePage = MakeCodePage(name);
    const CaseTable table(*codePage);
    std::mt19937 random(11);
    const std::string bytes = "a\x81\x82\x9F\xA0\xBF\xC2\xD0\xE0\xED\xEF\xF0\xF4\x90\x8F\xE3";
    for (int round = 0; round < 20000; ++round) {
      std::string text;
      const int count = std::uniform_int_distribution<int>(1, 5)(random);
      for (int i = 0; i < count; ++i) {
        text += bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)];
      }
      bool expected = !(codePage->kind() == CodePage::Kind::Utf8 &&
                        (static_cast<unsigned char>(text[0]) & 0xC0) == 0x80);
      for (int b = 0; b < 256 && expected; ++b) {
        const std::string probe = text + std::string(3, static_cast<char>(b));
        std::size_t at = 0;
        while (at < text.size()) at += codePage->charLength(probe, at);
        expected = at == text.size();
      }
      ASSERT_EQ(table.selfContained(text), expected) << name << " " << testing::PrintToString(text);
    }
  }
}

}  // namespace
}  // namespace qem
