#pragma once
// Substring search under a byte fold (none, ASCII lower case, locale upper case). The search
// never folds the text it looks at: it filters candidate positions 16 at a time by the first and
// last byte of the pattern (every byte that folds to them) and folds only at a candidate.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zeilomat {

using FoldTable = std::array<unsigned char, 256>;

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

  // The leftmost match lying wholly inside [from, end), or nullptr.
  const char* Find(const char* from, const char* end) const {
    const std::size_t m = pattern_.size();
    if (static_cast<std::size_t>(end - from) < m) return nullptr;
    const char* const lastStart = end - m;
    const char* p = from;
#if defined(__SSE2__)
    if (simd_) {
      const __m128i f0 = _mm_set1_epi8(static_cast<char>(first_[0])), f1 = _mm_set1_epi8(static_cast<char>(first_[1])),
                    f2 = _mm_set1_epi8(static_cast<char>(first_[2])), f3 = _mm_set1_epi8(static_cast<char>(first_[3]));
      const __m128i l0 = _mm_set1_epi8(static_cast<char>(last_[0])), l1 = _mm_set1_epi8(static_cast<char>(last_[1])),
                    l2 = _mm_set1_epi8(static_cast<char>(last_[2])), l3 = _mm_set1_epi8(static_cast<char>(last_[3]));
      // Loads at p and p + m - 1 stay inside [from, end) while p + 16 <= lastStart + 1.
      while (lastStart - p >= 15) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
        const __m128i ea = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)),
                                        _mm_or_si128(_mm_cmpeq_epi8(a, f2), _mm_cmpeq_epi8(a, f3)));
        const __m128i eb = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)),
                                        _mm_or_si128(_mm_cmpeq_epi8(b, l2), _mm_cmpeq_epi8(b, l3)));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ea, eb)));
        while (mask) {
          const char* c = p + __builtin_ctz(mask);
          if (Middle(c)) return c;
          mask &= mask - 1;
        }
        p += 16;
      }
    }
#endif
    for (; p <= lastStart; ++p) {
      if (Fold(p[0]) == pattern_.front() && Fold(p[m - 1]) == pattern_.back() && Middle(p)) return p;
    }
    return nullptr;
  }

 private:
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
