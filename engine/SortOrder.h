// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The sort of SortLines: the order of a list of lines by the collation of the chosen locale
// (CompareTextLocale, SetCollationLocale in Locale.h, which includes this header).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/TextEncoding.h"

namespace zeilomat {

// The indices of `lines` in ascending CompareTextLocale order (one sort key per line).
std::vector<std::uint32_t> SortOrder(std::span<const std::string_view> lines);

// The same order for lines in `encoding` (CompareTextLocale with that encoding). UTF-8 lines that
// all fit code page 1252 give exactly the order of their code page text.
std::vector<std::uint32_t> SortOrder(std::span<const std::string_view> lines, TextEncoding encoding);

}  // namespace zeilomat
