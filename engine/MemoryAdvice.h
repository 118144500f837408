#pragma once
// Large buffers that are written once from start to end: asking the kernel for huge pages turns
// tens of thousands of page faults per 100 MB into a few dozen, which dominates the cost of a
// run over a large text.

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zeilomat {

inline constexpr std::size_t HugePageAdviceMin = std::size_t{4} << 20;

// Advises huge pages for the whole 2 MB pages inside [data, data + size); a hint only.
inline void AdviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size < HugePageAdviceMin) return;
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Faults in the pages of [data, data + size) ahead of writing, split over `threads` threads: the
// kernel clears them in parallel instead of one by one at the first write. A hint only.
void PrefaultParallel(void* data, std::size_t size, std::size_t threads);

}  // namespace zeilomat
