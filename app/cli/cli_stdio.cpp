/*
 * Moves raw bytes between memory and the standard streams or an open descriptor, and turns stream
 * failures into thrown errors. On Windows, UseBinaryStandardStreams() has to run first for line
 * breaks to pass unchanged.
 */
#include "app/cli/cli_stdio.h"

#include <cstdio>
#include <string>

#include "platform/errors.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace qem::cli {

void UseBinaryStandardStreams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

std::string ReadStandardInput(std::size_t capacity, bool stopAtNul) {
  std::string bytes;
  char chunk[64 * 1024];
  while (true) {
    const std::size_t count = std::fread(chunk, 1, sizeof chunk, stdin);
    if (count == 0) break;
    const std::size_t before = bytes.size();
    bytes.append(chunk, count);
    // Searches just the new chunk, but keeps it whole, so bytes after the NUL may be returned.
    if (stopAtNul && bytes.find('\0', before) != std::string::npos) break;
    // The result may exceed `capacity` by up to one chunk.
    if (bytes.size() > capacity) break;
  }
  if (std::ferror(stdin)) ThrowStreamReadError();
  return bytes;
}

void WriteStandardOutput(std::string_view bytes) {
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  if (written != bytes.size() || std::fflush(stdout) != 0) {
    ThrowStreamWriteError();
  }
}

void WriteDescriptor(int descriptor, std::string_view bytes) {
  std::fflush(stderr);
  // A write may take fewer bytes than offered, so the loop goes on with the rest.
  while (!bytes.empty()) {
#ifdef _WIN32
    const int written = _write(descriptor, bytes.data(), static_cast<unsigned>(bytes.size()));
#else
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
#endif
    // Zero counts as failure too, or the loop could spin without progress.
    if (written <= 0) ThrowStreamWriteError();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace qem::cli
