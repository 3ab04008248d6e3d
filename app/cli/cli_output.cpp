#include "app/cli/cli_output.h"

namespace qem::cli {
namespace {

#ifdef _WIN32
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
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::string OutputFileInFolder(std::string_view folder, std::string_view input) {
  std::string target(folder);
  if (!target.empty() && kFolderSeparators.find(target.back()) == std::string_view::npos) {
    target += '/';
  }
  target += WithoutExtension(BaseName(input));
  target += ".txt";
  return target;
}

}  // namespace qem::cli
