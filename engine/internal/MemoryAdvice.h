// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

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
  constexpr std::size_t huge = std::size_t{2} << 20;
  const std::size_t lead = (huge - reinterpret_cast<std::uintptr_t>(data) % huge) % huge;
  if (size <= lead) return;
  const std::size_t length = (size - lead) / huge * huge;
  if (length > 0) ::madvise(static_cast<char*>(data) + lead, length, MADV_HUGEPAGE);
#endif
}

// Faults in the pages of [data, data + size) ahead of writing, split over `threads` threads: the
// kernel clears them in parallel instead of one by one at the first write. A hint only.
void PrefaultParallel(void* data, std::size_t size, std::size_t threads);

}  // namespace zeilomat
