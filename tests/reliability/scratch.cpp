/*
 * Gives the reliability tests real files, folders, a tmpfs mount and environment settings to work
 * on. Constructors change the machine's state and destructors undo it, so declaration order
 * matters: what is declared last is undone first. The plain helpers throw through Fail with the
 * text of errno, while a failed mount is only recorded, which lets a test skip. Fingerprints
 * reduce large contents to short values that can be compared.
 */
#include "tests/reliability/scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace qem::testing {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& name) {
  throw std::runtime_error(what + " " + name + ": " + std::strerror(errno));
}

}  // namespace

ScratchFolder::ScratchFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern =
      std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/qem-reliability-XXXXXX";
  // mkdtemp overwrites the X's in place, so pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp", pattern);
  path_ = pattern;
  // mkdtemp creates the folder with mode 0700; a child without root's rights must be able to pass
  // through it.
  SetMode(path_, 0755);
}

ScratchFolder::~ScratchFolder() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // Give back the rights a test took away, so that everything can go.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Runs before the iterator steps into the folder, so one left at 0555 can be opened and then
    // emptied. Links are skipped because chmod would follow them out of the scratch folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  fs::remove_all(path_, ignored);
}

TmpfsMount::TmpfsMount(const std::string& mountPoint, const std::string& options)
    : mountPoint_(mountPoint) {
  if (mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
    chmod(mountPoint.c_str(), 0777);
  } else {
    reason_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
  }
}

TmpfsMount::~TmpfsMount() {
  // MNT_DETACH takes the mount out of the tree even while something still uses it.
  if (mounted_) umount2(mountPoint_.c_str(), MNT_DETACH);
}

EnvironmentSetting::EnvironmentSetting(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    wasSet_ = true;
    // Copied before setenv, which may invalidate the pointer getenv returned.
    saved_ = old;
  }
  ::setenv(name, value.c_str(), 1);
}

EnvironmentSetting::~EnvironmentSetting() {
  if (wasSet_) {
    ::setenv(name_, saved_.c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

void WriteBytes(const std::string& fileName, std::string_view bytes) {
  const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("open", fileName);
  std::size_t done = 0;
  // write may accept fewer bytes than asked, so the loop goes on from done.
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      Fail("write", fileName);
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

std::string ReadBytes(const std::string& fileName) {
  const int fd = open(fileName.c_str(), O_RDONLY);
  if (fd < 0) Fail("open", fileName);
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      Fail("read", fileName);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

bool Exists(const std::string& name) {
  struct stat info {};
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(name.c_str(), &info) == 0;
}

void MakeFolder(const std::string& name, unsigned mode) {
  if (mkdir(name.c_str(), 0755) != 0) Fail("mkdir", name);
  // The umask can remove bits from mkdir's mode but not from chmod's, so 0777 really becomes 0777.
  SetMode(name, mode);
}

void SetMode(const std::string& name, unsigned mode) {
  if (chmod(name.c_str(), static_cast<mode_t>(mode)) != 0) Fail("chmod", name);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) Fail("opendir", folder);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

void MakeSparseFile(const std::string& fileName, std::string_view head, std::uint64_t size) {
  WriteBytes(fileName, head);
  // Growing the file leaves a hole that reads as NULs; a size below that of head cuts head short.
  if (truncate(fileName.c_str(), static_cast<off_t>(size)) != 0) Fail("truncate", fileName);
}

std::uint64_t Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // FNV-1a. Without the cast, a byte above 127 could be sign-extended and flip the upper bits
    // too.
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return hash;
}

std::string FingerprintLines(const std::vector<std::string>& lines) {
  std::uint64_t hash = 14695981039346656037ull;
  std::size_t bytes = 0;
  for (const std::string& line : lines) {
    // Hashing each line's hash keeps boundaries and order significant: "ab" differs from "a", "b",
    // though both total 2 bytes.
    hash = (hash ^ Fingerprint(line)) * 1099511628211ull;
    bytes += line.size();
  }
  std::ostringstream text;
  text << lines.size() << " lines, " << bytes << " bytes, #" << std::hex << hash;
  return text.str();
}

}  // namespace qem::testing
