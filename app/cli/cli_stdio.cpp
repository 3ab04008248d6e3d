#include "app/cli/cli_stdio.h"

#include <cstdio>
#include <string>

#include "platform/errors.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace qem::cli {

void UseBinaryStandardStreams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

std::string ReadStandardInput(std::size_t capacity) {
  std::string bytes;
  char chunk[64 * 1024];
  while (true) {
    const std::size_t count = std::fread(chunk, 1, sizeof chunk, stdin);
    if (count == 0) break;
    const std::size_t before = bytes.size();
    bytes.append(chunk, count);
    if (bytes.find('\0', before) != std::string::npos || bytes.size() > capacity) break;
  }
  if (std::ferror(stdin)) throw Error(std::string(kStreamReadError));
  return bytes;
}

void WriteStandardOutput(std::string_view bytes) {
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  if (written != bytes.size() || std::fflush(stdout) != 0) {
    throw Error(std::string(kStreamWriteError));
  }
}

}  // namespace qem::cli
