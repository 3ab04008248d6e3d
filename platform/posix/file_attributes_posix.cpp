#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <string_view>

#include "platform/posix/file_attributes.h"

namespace qem::posix {
namespace {

// The ACL lives in these attributes; it is copied through the ACL calls.
bool IsAclAttribute(std::string_view name) {
  return name == "system.posix_acl_access" || name == "system.posix_acl_default";
}

bool Unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// The attribute names of a file (through `list`), or nothing on a file
// system without them. False on any other failure.
template <typename List>
bool Names(List list, std::set<std::string>& names) {
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) return Unsupported(errno);
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const ssize_t got = list(buffer.data(), buffer.size());
    if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (got < 0) return false;
    buffer.resize(static_cast<std::size_t>(got));
    for (std::size_t start = 0; start < buffer.size();) {
      const std::size_t end = buffer.find('\0', start);
      const std::string name = buffer.substr(start, end - start);
      if (!name.empty() && !IsAclAttribute(name)) names.insert(name);
      start = end == std::string::npos ? buffer.size() : end + 1;
    }
    return true;
  }
}

template <typename Get>
bool Value(Get get, std::string& value) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return false;
    value.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got = get(value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return false;
    value.resize(static_cast<std::size_t>(got));
    return true;
  }
}

bool CopyExtendedAttributes(const std::string& from, int to) {
  std::set<std::string> wanted;
  std::set<std::string> present;
  if (!Names([&](char* b, std::size_t n) { return ::listxattr(from.c_str(), b, n); }, wanted) ||
      !Names([&](char* b, std::size_t n) { return ::flistxattr(to, b, n); }, present)) {
    return false;
  }
  for (const std::string& name : present) {
    if (wanted.count(name) == 0 && ::fremovexattr(to, name.c_str()) != 0) return false;
  }
  for (const std::string& name : wanted) {
    std::string value;
    if (!Value([&](char* b, std::size_t n) { return ::getxattr(from.c_str(), name.c_str(), b, n); },
               value)) {
      return false;
    }
    std::string current;
    // A label the system gave the new file already may be right as it is.
    if (Value([&](char* b, std::size_t n) { return ::fgetxattr(to, name.c_str(), b, n); },
              current) &&
        current == value) {
      continue;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

bool CopyAccessAcl(const std::string& from, int to) {
  const acl_t acl = ::acl_get_file(from.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return Unsupported(errno);
  const bool copied = ::acl_set_fd(to, acl) == 0;
  const int error = errno;
  ::acl_free(acl);
  errno = error;
  return copied;
}

}  // namespace

bool CopyAttributes(const std::string& from, const struct stat& info, int to) {
  struct stat current {};
  if (::fstat(to, &current) != 0) return false;
  if ((current.st_uid != info.st_uid || current.st_gid != info.st_gid) &&
      ::fchown(to, info.st_uid, info.st_gid) != 0) {
    return false;
  }
  // The mode last: a change of owner clears the set-id bits, and an ACL sets
  // the group bits from its mask.
  return CopyExtendedAttributes(from, to) && CopyAccessAcl(from, to) &&
         ::fchmod(to, info.st_mode & 07777) == 0;
}

}  // namespace qem::posix
