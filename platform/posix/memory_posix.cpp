#include <sys/mman.h>

#include <cstdint>

#include "platform/memory.h"

namespace qem {

void AdviseLargePages(void* data, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
  // Transparent huge pages come in 2 MiB; only whole ones inside the buffer
  // can be advised, and a buffer of a few of them gains little.
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (size < 4 * kHugePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) {
    // A refusal (no huge pages configured) leaves the buffer as it was.
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace qem
