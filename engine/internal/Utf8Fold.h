// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Internal to the engine, not part of its interface (cli/ and ui/ do not include it): the letter
// case fold of replace ignoring case in UTF-8 text, and the search under it.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/internal/ByteSearch.h"

namespace zeilomat::detail {

// Each code point to its simple upper case where that capital has the same UTF-8 length, else
// itself; ill-formed bytes stay. The length and every character's place are kept, so a match in
// the folded bytes is a match at the same offsets in the original.
void Utf8UpperFold(const char* src, std::size_t n, char* dst);
std::string Utf8UpperFolded(std::string_view text);

// Finds the pattern where the folded text holds the folded pattern, without folding the text
// first: bytes that a fold can turn into one another form a class, a PatternSearch over classes
// picks the candidates and only they are folded and compared. A pattern that starts inside a
// character (a continuation byte) cannot tell where the text's characters start and is searched
// in a folded copy instead.
class Utf8FoldSearch {
 public:
  explicit Utf8FoldSearch(std::string_view pattern);  // not empty

  std::size_t size() const { return pattern_.size(); }
  bool CanMatch(char c) const { return pattern_.find(c) != std::string::npos; }

  // PatternSearch::Scan's contract, for matches under the fold.
  template <typename OnMatch>
  void Scan(const char* from, const char* end, OnMatch onMatch) const {
    if (!direct_) return ScanFoldedCopy(from, end, onMatch);
    const std::size_t m = pattern_.size();
    filter_.Scan(from, end, [&](const char* hit) -> const char* {
      if (static_cast<std::size_t>(end - hit) < m || !MatchesAt(hit, end)) return hit + 1;
      return onMatch(hit);
    });
  }

 private:
  // True when the fold of the text from c (a character start) begins with the folded pattern.
  bool MatchesAt(const char* c, const char* end) const;

  template <typename OnMatch>
  void ScanFoldedCopy(const char* from, const char* end, OnMatch& onMatch) const {
    const auto n = static_cast<std::size_t>(end - from);
    copy_.resize(n);
    if (n) Utf8UpperFold(from, n, copy_.data());
    const char* const base = copy_.data();
    exact_.Scan(base, base + n, [&](const char* hit) -> const char* {
      const char* next = onMatch(from + (hit - base));
      return next ? base + (next - from) : nullptr;
    });
  }

  std::string pattern_;  // folded
  bool direct_;
  PatternSearch filter_;  // the folded pattern up to its last character start, over byte classes
  PatternSearch exact_;   // the folded pattern, for the folded copy
  mutable std::string copy_;
};

}  // namespace zeilomat::detail
