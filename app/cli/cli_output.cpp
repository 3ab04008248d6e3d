/*
 * Works out from names alone where a result goes; no file is opened here. For an output folder the
 * result's name is built from the input's, and any output name is then sorted into standard
 * output, a descriptor that is already open, or an ordinary file.
 */
#include "app/cli/cli_output.h"

#include <charconv>

namespace qem::cli {
namespace {

#ifdef _WIN32
// The colon cuts off a drive as well: "C:a.qem" has the base name "a.qem".
constexpr std::string_view kFolderSeparators = "\\/:";
#else
constexpr std::string_view kFolderSeparators = "/";
#endif

std::string_view BaseName(std::string_view path) {
  const std::size_t cut = path.find_last_of(kFolderSeparators);
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view WithoutExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // Only the last extension goes, so "a.b.qem" becomes "a.b"; ".qem" is kept whole.
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

#ifndef _WIN32
std::optional<int> NumberAfter(std::string_view prefix, std::string_view name) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars accepts a minus sign for int, hence the test for negative numbers. "/dev/fd/3"
  // gives 3, "/dev/fd/3x" nothing.
  if (error != std::errc() || end != digits.data() + digits.size() || number < 0) {
    return std::nullopt;
  }
  return number;
}
#endif

}  // namespace

std::string OutputFileInFolder(std::string_view folder, std::string_view input) {
  std::string target(folder);
  // "out" and "out/" both lead to "out/a.txt". An empty folder gets no slash, which would turn the
  // name into one at the root.
  if (!target.empty() && kFolderSeparators.find(target.back()) == std::string_view::npos) {
    target += '/';
  }
  target += WithoutExtension(BaseName(input));
  target += ".txt";
  return target;
}

std::optional<int> DescriptorNamedBy(std::string_view fileName) {
#ifdef _WIN32
  (void)fileName;
  return std::nullopt;
#else
  if (fileName == "/dev/stdout") return 1;
  if (fileName == "/dev/stderr") return 2;
  if (const auto number = NumberAfter("/dev/fd/", fileName)) return number;
  return NumberAfter("/proc/self/fd/", fileName);
#endif
}

ResultTarget TargetNamed(const std::string& fileName) {
  if (fileName == "-") return {ResultTarget::Kind::StandardOutput, 1, fileName};
  if (const auto descriptor = DescriptorNamedBy(fileName)) {
    // Standard output goes through the same buffer as results without -o.
    if (*descriptor == 1) return {ResultTarget::Kind::StandardOutput, 1, fileName};
    return {ResultTarget::Kind::Descriptor, *descriptor, fileName};
  }
  return {ResultTarget::Kind::File, -1, fileName};
}

}  // namespace qem::cli
