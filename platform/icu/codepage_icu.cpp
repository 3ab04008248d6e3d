// MakeCodePage and UserCodePage on ICU's conversion data.

#include <stdexcept>

#include "platform/codepage.h"
#include "platform/codepage_names.h"
#include "platform/errors.h"
#include "platform/icu/table_codepage.h"
#include "platform/icu/utf8_codepage.h"
#include "platform/locale.h"

namespace qem {
namespace {

using icu_detail::TableCodePage;

// The lead bytes Windows reports for its double-byte code pages.
std::vector<TableCodePage::ByteRange> LeadBytesOf(int number) {
  // 932 must be tested before the general double-byte case, which it would also match. The gap
  // from 0xA0 to 0xDF stays out because half-width katakana are single bytes there.
  if (number == 932) return {{0x81, 0x9F}, {0xE0, 0xFC}};
  if (IsDoubleByteCodePage(number)) return {{0x81, 0xFE}};
  return {};
}

std::string IcuNameOf(int number) {
  if (number == 20866) return "koi8-r";
  if (number == 21866) return "koi8-u";
  if (number == 866) return "ibm-866";
  // The number less 28590 is the part of the standard: 28595 gives "iso-8859-5".
  if (number > 28590 && number < 28610) return "iso-8859-" + std::to_string(number - 28590);
  return "windows-" + std::to_string(number);
}

}  // namespace

std::unique_ptr<CodePage> MakeCodePage(std::string_view name, std::string_view language) {
  const int number = CodePageNumber(name);
  if (number == 0)
    throw Error(ErrorKind::UnknownCodePage, "Unknown code page: " + std::string(name));
  // Reduced to the bare language because HasTurkicCaseRules compares whole strings: "tr_TR" would
  // not match "tr".
  std::string lang = LanguageOnly(language);
  if (number == kUtf8CodePage) return std::make_unique<icu_detail::Utf8CodePage>(std::move(lang));
  // The string from IcuNameOf lives until this statement ends, so the constructor may read the
  // pointer but must not keep it.
  return std::make_unique<TableCodePage>(number, CodePageName(number), std::move(lang),
                                         IcuNameOf(number).c_str(), LeadBytesOf(number));
}

std::unique_ptr<CodePage> UserCodePage() {
  const LocaleSetting setting = LocaleFromEnvironment();
  return MakeCodePage(setting.codePage, setting.language);
}

}  // namespace qem
