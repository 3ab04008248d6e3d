#pragma once
// Hints about large buffers to the system's memory manager.

#include <cstddef>

namespace qem {

// Asks for large pages behind [data, data + size), a buffer about to be
// filled once from start to end (a whole text), so that filling it costs a
// few page faults rather than one per small page. Only a hint: where the
// system has no such pages, or the buffer is small, nothing changes.
void AdviseLargePages(void* data, std::size_t size) noexcept;

}  // namespace qem
