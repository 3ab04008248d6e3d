#include "app/cli/cli_stream_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/cli/cli_options.h"
#include "app/cli/cli_stdio.h"
#include "platform/errors.h"
#include "platform/pending_files.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qem::cli {

StandardInputSource::StandardInputSource() {
#ifdef _WIN32
  struct _stat64 info {};
  if (_fstat64(0, &info) == 0 && (info.st_mode & _S_IFREG) != 0) {
#else
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
#endif
    regular_ = true;
    sizeHint_ = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  }
#ifdef F_SETPIPE_SZ
  // A larger pipe takes a fast writer's bytes in fewer reads; the system may
  // refuse, which changes nothing else.
  if (S_ISFIFO(info.st_mode)) ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
}

std::size_t StandardInputSource::read(char* buffer, std::size_t size) {
  for (;;) {
    // A signal noted while a file is written in place ends the reading.
    if (QuitSignal() != 0) {
      errno = EINTR;
      ThrowStreamReadError();
    }
#ifdef _WIN32
    const int got = _read(0, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
#else
    const ssize_t got = ::read(STDIN_FILENO, buffer, size);
#endif
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowStreamReadError();
  }
}

bool StandardInputSource::moreAtOnce() {
  if (regular_) return true;
#ifdef _WIN32
  return false;
#else
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  return ::poll(&ready, 1, 0) > 0;
#endif
}

std::unique_ptr<ByteSource> OpenSource(const std::string& input) {
  if (input == kStandardInputName) return std::make_unique<StandardInputSource>();
  return std::make_unique<FileSource>(input);
}

void StandardOutputSink::write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    ThrowStreamWriteError();
  }
}

void DescriptorSink::write(std::string_view bytes) { WriteDescriptor(descriptor_, bytes); }

void StandardOutputSink::flush() {
  if (std::fflush(stdout) != 0) ThrowStreamWriteError();
}

}  // namespace qem::cli
