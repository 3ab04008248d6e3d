#pragma once
// What a file is besides its content: owner, group, mode, access control
// list and extended attributes. A file replaced by a new one must get all of
// them, or it is not replaced that way.

#include <sys/stat.h>

#include <string>

namespace qem::posix {

// Gives the new file open as `to` the owner, group, mode, access ACL and
// extended attributes of the file `from` (described by `info`), and takes
// from it those it has that `from` has not (an ACL inherited from the
// folder). False, with errno set, when any of it cannot be given exactly.
bool CopyAttributes(const std::string& from, const struct stat& info, int to);

}  // namespace qem::posix
