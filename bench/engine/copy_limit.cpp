// The floor a conversion is measured against: read a file, copy its bytes
// into a result buffer of the result's size (the input over and over when
// the result is larger) and write that to standard output, the way
// qem2txt-cli reads and writes, with nothing converted.
//
// usage: qem-bench-copy INPUT RESULT_BYTES

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qem-bench-copy INPUT RESULT_BYTES\n";
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) return 1;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  std::string input(static_cast<std::size_t>(std::max(size, 0L)), '\0');
  const std::size_t read = std::fread(input.data(), 1, input.size(), file);
  std::fclose(file);
  if (read != input.size()) return 1;

  std::string result(std::strtoull(argv[2], nullptr, 10), '\0');
  for (std::size_t at = 0; at < result.size() && !input.empty(); at += input.size()) {
    std::memcpy(result.data() + at, input.data(), std::min(input.size(), result.size() - at));
  }
  return std::fwrite(result.data(), 1, result.size(), stdout) == result.size() &&
                 std::fflush(stdout) == 0
             ? 0
             : 1;
}
