// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The sort of SortLines: the order of a list of lines by the collation of the chosen locale
// (CompareTextLocale, SetCollationLocale in Locale.h, which includes this header).

#include <cstdint>
#include <memory>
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

// One comparison of the order SortOrder gives code page 1252 lines, for merging lists that were
// sorted apart (the command line sorts a long input in runs): <0, 0 or >0. SortOrder keeps the
// input order of lines that compare 0. Takes the collation of the moment it is made; cheap to copy
// and safe to use from several threads at once.
class SortComparison {
 public:
  SortComparison();
  int operator()(std::string_view a, std::string_view b) const;

  // A line with what the comparison needs of it worked out once, for a line compared often.
  struct Key {
    std::string_view line;
    std::uint64_t head = 0, next = 0;  // the first weights, when byTable
    bool byTable = false;
  };
  Key KeyOf(std::string_view line) const;
  int operator()(const Key& a, const Key& b) const;

 private:
  struct Shared;
  std::shared_ptr<const Shared> shared_;
};

}  // namespace zeilomat
