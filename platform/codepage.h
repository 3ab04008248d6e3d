#pragma once
// The system's 8-bit ("ANSI") code page and the case rules of the user's
// locale. Everything else in the program treats text as byte strings; this
// is the one place that knows which bytes form a character and how letters
// change case. One object per code page: the core takes it as a parameter,
// so nothing depends on a global setting.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qem {

class CodePage {
 public:
  enum class Kind {
    SingleByte,  // one byte, one character
    DoubleByte,  // a lead byte and the byte after it form one character
    Utf8,        // a well-formed UTF-8 sequence is one character; any other byte stands alone
  };

  virtual ~CodePage() = default;
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  // The Windows code page number: 1252, 1251, 932, 65001 (UTF-8), 20866
  // (KOI8-R), 866, 28591..28606 (ISO-8859-x).
  int number() const { return number_; }
  // A readable name such as "windows-1251", "shift_jis", "utf-8".
  const std::string& name() const { return name_; }
  // The language of the case rules ("tr", "az", "ru", ...; "" for the root rules).
  const std::string& language() const { return language_; }
  Kind kind() const { return kind_; }

  // Expires exactly when this object goes: what is derived from a code page
  // and kept for the next use is keyed on it, so that another code page
  // made later at the same address never gets what was made for this one.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }

  // True for a byte that starts a multi-byte character: a lead byte of a
  // double-byte code page, or 0xC2..0xF4 in UTF-8.
  bool isLeadByte(unsigned char byte) const { return leadBytes_[byte]; }

  // Length in bytes (at least 1, never past the end) of the character that
  // starts at text[pos]. In a double-byte code page a lead byte takes the
  // byte after it, whatever that is, unless it is the last byte. In UTF-8
  // only a well-formed sequence (shortest form, no surrogates, at most
  // U+10FFFF) is longer than one byte. Inline for the 8-bit pages: the
  // searches walk characters one by one.
  std::size_t charLength(std::string_view text, std::size_t pos) const {
    if (kind_ == Kind::SingleByte) return 1;
    if (kind_ == Kind::DoubleByte) {
      return (leadBytes_[static_cast<unsigned char>(text[pos])] && pos + 1 < text.size()) ? 2 : 1;
    }
    return utf8CharLength(text, pos);
  }

  // True when text[pos] is not the first byte of a character, scanning from
  // the start of `text`.
  bool isTrailByteAt(std::string_view text, std::size_t pos) const;

  // Locale upper-casing in place: every character becomes its upper-case
  // form when that form exists in the code page with the same encoded
  // length; otherwise it stays. The length never changes.
  virtual void upperInPlace(char* data, std::size_t size) const = 0;
  std::string upper(std::string_view text) const;

  // Locale lower-casing in place, a character at a time by the same rules:
  // a character becomes its lower-case form when that form exists in the
  // code page with the same encoded length; a double-byte character is never
  // split. The base lowers ASCII letters only.
  virtual void lowerInPlace(char* data, std::size_t size) const;

  // For single-byte code pages the upper-casing as a table; nullptr otherwise.
  const std::array<unsigned char, 256>* upperTable() const {
    return hasUpperTable_ ? &upperTable_ : nullptr;
  }

  // Locale comparison without case, used to test whether a dictionary line
  // is already present.
  virtual bool equalIgnoreCase(std::string_view a, std::string_view b) const = 0;

  // Lossless conversion for display: FromUtf8(ToUtf8(b)) == b for every
  // byte string b.
  virtual std::string toUtf8(std::string_view bytes) const = 0;
  virtual std::string fromUtf8(std::string_view utf8) const = 0;

 protected:
  CodePage(int number, std::string name, std::string language, Kind kind);
  void setLeadByte(unsigned char byte, bool lead) { leadBytes_[byte] = lead; }
  void setUpperTable(const std::array<unsigned char, 256>& table);

 private:
  static std::size_t utf8CharLength(std::string_view text, std::size_t pos);
  int number_;
  std::string name_;
  std::string language_;
  Kind kind_;
  std::array<bool, 256> leadBytes_{};
  std::array<unsigned char, 256> upperTable_{};
  bool hasUpperTable_ = false;
  std::shared_ptr<const void> lifetime_ = std::make_shared<const char>('\0');
};

// A code page by name or number: "1252", "cp1252", "windows-1252", "65001",
// "utf-8", "utf8", "932", "shift_jis", "sjis", "936", "gbk", "949", "euc-kr",
// "950", "big5", "koi8-r", "866", "iso-8859-5", ... `language` selects the
// case rules ("tr" and "az" have their own dotted and dotless i).
// Throws Error(ErrorKind::UnknownCodePage) for a name it does not know.
std::unique_ptr<CodePage> MakeCodePage(std::string_view name, std::string_view language = {});

// The user's code page and case rules, as the system reports them.
std::unique_ptr<CodePage> UserCodePage();

}  // namespace qem
