// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/internal/OutputWriter.h"

namespace zeilomat::detail {

// Line breaks are not counted; MapRuns adds two bytes per line for them.
std::size_t TotalBytes(std::span<const std::string_view> lines) {
  std::size_t total = 0;
  for (auto line : lines) total += line.size();
  return total;
}

void CopyBlock(std::span<const std::string_view> lines, std::size_t a, std::size_t b, Writer& w) {
  const char* src = lines[a].data();
  const std::size_t at = w.Offset();
  w.Put(src, static_cast<std::size_t>(EndOf(lines[b - 1]) - src));
  // For "ab" and "cde" copied to offset 10 the ends are 14 and 19; the last already counts the
  // break that is written after the loop.
  for (std::size_t k = a; k < b; ++k) w.MarkEnd(at + static_cast<std::size_t>(EndOf(lines[k]) - src) + 2);
  w.Break();
}

}  // namespace zeilomat::detail
