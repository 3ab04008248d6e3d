#pragma once
// Shared fixtures of the core tests: code pages built for a test, and a
// scratch folder removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "platform/codepage.h"

namespace qem::test {

// A double-byte code page with the lead-byte ranges of 932 and upper-casing
// of plain Latin letters only: enough to test the structure rules without
// depending on locale data.
class FakeDoubleByte final : public CodePage {
 public:
  FakeDoubleByte() : CodePage(932, "fake-dbcs", "", Kind::DoubleByte) {
    for (int b = 0x81; b <= 0x9F; ++b) setLeadByte(static_cast<unsigned char>(b), true);
    for (int b = 0xE0; b <= 0xFC; ++b) setLeadByte(static_cast<unsigned char>(b), true);
  }
  void upperInPlace(char* data, std::size_t size) const override {
    for (std::size_t i = 0; i < size;) {
      const std::size_t length = charLength(std::string_view(data, size), i);
      if (length == 1 && data[i] >= 'a' && data[i] <= 'z')
        data[i] = static_cast<char>(data[i] - 32);
      i += length;
    }
  }
  bool equalIgnoreCase(std::string_view a, std::string_view b) const override {
    return upper(a) == upper(b);
  }
  std::string toUtf8(std::string_view bytes) const override { return std::string(bytes); }
  std::string fromUtf8(std::string_view utf8) const override { return std::string(utf8); }
};

inline std::unique_ptr<CodePage> CodePageOrSkip(const char* name) {
  try {
    return MakeCodePage(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("qem-core-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& fileName, const std::string& bytes) {
  std::ofstream out(fileName, std::ios::binary);
  out << bytes;
}

inline std::string ReadBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qem::test
