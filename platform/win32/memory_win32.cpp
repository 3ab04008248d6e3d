#include "platform/memory.h"

namespace qem {

// Large pages on Windows need a privilege ordinary users lack and memory
// allocated for them from the start, so buffers keep the normal pages.
void AdviseLargePages(void*, std::size_t) noexcept {}

}  // namespace qem
