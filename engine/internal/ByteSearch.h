// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Substring search under a byte fold (none, ASCII lower case, locale upper case). The search
// never folds the text it looks at: it filters candidate positions 16 or 32 at a time by the first
// and last byte of the pattern (every byte that folds to them) and folds only at a candidate.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#if ZEILOMAT_SIMD_X86
#include <immintrin.h>
#endif

namespace zeilomat {

using FoldTable = std::array<unsigned char, 256>;

#if ZEILOMAT_SIMD_X86
// AVX2 is chosen at run time: the build targets the x86-64 baseline.
inline bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

class PatternSearch {
 public:
  // fold == nullptr compares bytes exactly; the pattern must not be empty.
  PatternSearch(std::string_view pattern, const FoldTable* fold) : fold_(fold) {
    pattern_.assign(pattern);
    if (fold_)
      for (char& c : pattern_) c = static_cast<char>((*fold_)[static_cast<unsigned char>(c)]);
    simd_ = Preimage(pattern_.front(), first_, firstCount_) && Preimage(pattern_.back(), last_, lastCount_);
  }

  std::size_t size() const { return pattern_.size(); }

  // True when a match can take in the byte c.
  bool CanMatch(char c) const { return pattern_.find(Fold(c)) != std::string::npos; }

  // Calls next = onMatch(hit) for the matches lying wholly inside [from, end), from left to
  // right; the search goes on at next (at least hit + 1, at most end) and stops at nullptr.
  template <typename OnMatch>
  void Scan(const char* from, const char* end, OnMatch onMatch) const {
    const std::size_t m = pattern_.size();
    if (!from || static_cast<std::size_t>(end - from) < m) return;
    const char* const lastStart = end - m;
    const char* p = from;  // the next position to test
#if ZEILOMAT_SIMD_X86
    if (simd_) {
      if (CpuHasAvx2() && !ScanAvx2(p, lastStart, onMatch)) return;
      if (!ScanSse2(p, lastStart, onMatch)) return;
    }
#endif
    while (p <= lastStart) {
      if (Fold(p[0]) == pattern_.front() && Fold(p[m - 1]) == pattern_.back() && Middle(p)) {
        p = onMatch(p);
        if (!p) return;
      } else {
        ++p;
      }
    }
  }

 private:
#if ZEILOMAT_SIMD_X86
  // Candidates are the positions whose first and last pattern byte match, a block of positions
  // at a time; the loads at p and p + m - 1 stay inside the text while p + width - 1 <= lastStart.
  // Returns false when onMatch stopped the search; otherwise p is the next position to test.
  template <typename OnMatch>
  bool ScanSse2(const char*& p, const char* lastStart, OnMatch& onMatch) const {
    const std::size_t m = pattern_.size();
    const __m128i f0 = _mm_set1_epi8(static_cast<char>(first_[0])), f1 = _mm_set1_epi8(static_cast<char>(first_[1])),
                  f2 = _mm_set1_epi8(static_cast<char>(first_[2])), f3 = _mm_set1_epi8(static_cast<char>(first_[3]));
    const __m128i l0 = _mm_set1_epi8(static_cast<char>(last_[0])), l1 = _mm_set1_epi8(static_cast<char>(last_[1])),
                  l2 = _mm_set1_epi8(static_cast<char>(last_[2])), l3 = _mm_set1_epi8(static_cast<char>(last_[3]));
    while (lastStart - p >= 15) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
      const __m128i ea = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)),
                                      _mm_or_si128(_mm_cmpeq_epi8(a, f2), _mm_cmpeq_epi8(a, f3)));
      const __m128i eb = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)),
                                      _mm_or_si128(_mm_cmpeq_epi8(b, l2), _mm_cmpeq_epi8(b, l3)));
      if (!Candidates(p, 16, static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ea, eb))), onMatch)) return false;
    }
    return true;
  }

  template <typename OnMatch>
  bool ScanAvx2(const char*& p, const char* lastStart, OnMatch& onMatch) const {
    // An exact search has one byte per set, a case-folded one usually two.
    if (firstCount_ == 1 && lastCount_ == 1) return ScanAvx2Sets<1>(p, lastStart, onMatch);
    if (firstCount_ <= 2 && lastCount_ <= 2) return ScanAvx2Sets<2>(p, lastStart, onMatch);
    return ScanAvx2Sets<4>(p, lastStart, onMatch);
  }

  template <int N>
  __attribute__((target("avx2"))) static __m256i AnyOf(__m256i v, const __m256i* set) {
    __m256i r = _mm256_cmpeq_epi8(v, set[0]);
    for (int k = 1; k < N; ++k) r = _mm256_or_si256(r, _mm256_cmpeq_epi8(v, set[k]));
    return r;
  }

  template <int N, typename OnMatch>
  __attribute__((target("avx2"))) bool ScanAvx2Sets(const char*& p, const char* lastStart, OnMatch& onMatch) const {
    const std::size_t m = pattern_.size();
    __m256i first[N], last[N];
    for (int k = 0; k < N; ++k) {
      first[k] = _mm256_set1_epi8(static_cast<char>(first_[static_cast<std::size_t>(k)]));
      last[k] = _mm256_set1_epi8(static_cast<char>(last_[static_cast<std::size_t>(k)]));
    }
    while (lastStart - p >= 31) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + m - 1));
      const __m256i both = _mm256_and_si256(AnyOf<N>(a, first), AnyOf<N>(b, last));
      if (!Candidates(p, 32, static_cast<unsigned>(_mm256_movemask_epi8(both)), onMatch)) return false;
    }
    return true;
  }

  // Tests the candidates of the block at p (bit i: position p + i) and moves p past the block,
  // or further when a match sends the search beyond it.
  template <typename OnMatch>
  bool Candidates(const char*& p, std::size_t width, unsigned mask, OnMatch& onMatch) const {
    const char* const blockEnd = p + width;
    const char* resume = p;
    for (; mask; mask &= mask - 1) {
      const char* c = p + __builtin_ctz(mask);
      if (c < resume || !Middle(c)) continue;
      resume = onMatch(c);
      if (!resume) return false;
      if (resume >= blockEnd) break;
    }
    p = resume > blockEnd ? resume : blockEnd;
    return true;
  }
#endif

  char Fold(char c) const { return fold_ ? static_cast<char>((*fold_)[static_cast<unsigned char>(c)]) : c; }

  // Bytes 1 .. m-2 of a candidate whose first and last byte already match.
  bool Middle(const char* c) const {
    const std::size_t m = pattern_.size();
    if (m <= 2) return true;
    if (!fold_) return std::memcmp(c + 1, pattern_.data() + 1, m - 2) == 0;
    for (std::size_t k = 1; k + 1 < m; ++k)
      if (Fold(c[k]) != pattern_[k]) return false;
    return true;
  }

  // Every byte folding to `target` (at most four, repeated to fill the set); false when more.
  bool Preimage(char target, std::array<unsigned char, 4>& set, int& count) const {
    count = 0;
    for (int b = 0; b < 256; ++b) {
      if (Fold(static_cast<char>(b)) != target) continue;
      if (count == 4) return false;
      set[static_cast<std::size_t>(count++)] = static_cast<unsigned char>(b);
    }
    for (int i = count; i < 4; ++i) set[static_cast<std::size_t>(i)] = set[0];
    return count > 0;
  }

  std::string pattern_;  // folded
  const FoldTable* fold_;
  std::array<unsigned char, 4> first_{}, last_{};
  int firstCount_ = 0, lastCount_ = 0;
  bool simd_ = false;
};

}  // namespace zeilomat
