// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/internal/CaseMaps.h"

#include <array>

#include "engine/Locale.h"
#include "engine/TextPrimitives.h"
#include "engine/internal/ByteSearch.h"

namespace zeilomat::detail {

namespace {

#if ZEILOMAT_SIMD_X86
// (c - From) < 26 unsigned, as a signed compare after moving the range to the bottom.
template <char From>
__attribute__((target("avx2"))) std::size_t MapAsciiCaseAvx2(const char* src, std::size_t n, char* dst) {
  // Adding 128 - From wraps the 26 letters to the lowest signed values. With From 'a' the shift is
  // 31: 'a' (97) becomes -128, 'z' (122) becomes -103, and '{' becomes -102, which is no longer
  // below the limit. No other byte lands in that range, bytes from 0x80 on included.
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(128 - From));
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(-128 + 26));
  const __m256i bit = _mm256_set1_epi8(32);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    // AVX2 has no signed byte less-than, so the operands of greater-than are swapped. The mask is
    // cut down to 32 for a letter and 0 for the rest, so one add or subtract serves the whole
    // block.
    const __m256i letter = _mm256_and_si256(_mm256_cmpgt_epi8(limit, _mm256_add_epi8(v, shift)), bit);
    const __m256i r = From == 'a' ? _mm256_sub_epi8(v, letter) : _mm256_add_epi8(v, letter);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
  }
  // The number of bytes done, a multiple of 32; the caller maps what remains.
  return i;
}
#endif

// a-z to A-Z (from 'a', by -32) or A-Z to a-z (from 'A', by +32), many bytes at a time.
template <char From>
void MapAsciiCase(const char* src, std::size_t n, char* dst) {
  std::size_t i = 0;
#if ZEILOMAT_SIMD_X86
  // Each stage goes on at the i the one before it left. For n = 55 with AVX2, 32 bytes go here, 16
  // in the SSE2 loop and 7 one by one.
  if (CpuHasAvx2()) i = MapAsciiCaseAvx2<From>(src, n, dst);
  const __m128i shift = _mm_set1_epi8(static_cast<char>(128 - From));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i bit = _mm_set1_epi8(32);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i letter = _mm_and_si128(_mm_cmplt_epi8(_mm_add_epi8(v, shift), limit), bit);
    const __m128i r = From == 'a' ? _mm_sub_epi8(v, letter) : _mm_add_epi8(v, letter);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
#endif
  for (; i < n; ++i) dst[i] = From == 'a' ? UpperAsciiChar(src[i]) : LowerAsciiChar(src[i]);
}

// Built once, on the first call. The index must be an unsigned char, since a plain char from 0x80
// on may be negative.
const std::array<bool, 256>& SeparatorTable() {
  static const auto table = [] {
    std::array<bool, 256> t{};
    for (char c : WordSeparators) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  return table;
}

// The separator set as two 16-entry tables for a nibble lookup: each distinct high nibble of a
// separator gets a bit, and a byte is a separator exactly when the bit of its high nibble is set
// in the entry of its low nibble.
struct NibbleSet {
  std::array<unsigned char, 16> high{}, low{};
};
constexpr NibbleSet SeparatorNibbles() {
  NibbleSet set;
  int bits = 0;
  for (char c : WordSeparators) {
    const auto u = static_cast<unsigned char>(c);
    // A high nibble seen before keeps its bit. Separators 0x20 and 0x2D, for instance, would share
    // one, set in low[0] and in low[13]. ASCII has eight high nibbles, so the bits fit a byte.
    if (!set.high[u >> 4]) set.high[u >> 4] = static_cast<unsigned char>(1u << bits++);
    set.low[u & 15] = static_cast<unsigned char>(set.low[u & 15] | set.high[u >> 4]);
  }
  return set;
}
constexpr NibbleSet kSeparatorNibbles = SeparatorNibbles();
static_assert(kSeparatorNibbles.high[8] == 0 && kSeparatorNibbles.high[15] == 0, "separators are ASCII");

#if ZEILOMAT_SIMD_X86
// j must be at least 1, because each block also loads the bytes from src + j - 1.
__attribute__((target("avx2"))) std::size_t CapitalizeAvx2(const char* src, std::size_t n, char* dst, std::size_t j) {
  const auto& t = kSeparatorNibbles;
  // The byte shuffle looks up within each 128-bit half, so both halves need the whole table.
  const __m256i high = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.high.data())));
  const __m256i low = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.low.data())));
  const __m256i nibble = _mm256_set1_epi8(15);
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(128 - 'a'));
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(-128 + 26));
  const __m256i bit = _mm256_set1_epi8(32);
  for (; j + 32 <= n; j += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j));
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j - 1));
    // The shift works on 16-bit units and drags in bits of the neighbouring byte; the mask removes
    // them. It also clears the top bit of each index, which would make the shuffle return zero.
    const __m256i classes =
        _mm256_and_si256(_mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(prev, 4), nibble)),
                         _mm256_shuffle_epi8(low, _mm256_and_si256(prev, nibble)));
    const __m256i notSeparator = _mm256_cmpeq_epi8(classes, _mm256_setzero_si256());
    const __m256i lower = _mm256_and_si256(_mm256_cmpgt_epi8(limit, _mm256_add_epi8(v, shift)), bit);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j),
                        _mm256_sub_epi8(v, _mm256_andnot_si256(notSeparator, lower)));
  }
  return j;
}
#endif

}  // namespace

void UpperAsciiBlock(const char* src, std::size_t n, char* dst) { MapAsciiCase<'a'>(src, n, dst); }

void LowerAsciiBlock(const char* src, std::size_t n, char* dst) { MapAsciiCase<'A'>(src, n, dst); }

// Raises a lower-case ASCII letter right after a separator and copies all else. n must be at least
// 1: the first byte has no predecessor here and is copied unchanged.
void CapitalizeBlock(const char* src, std::size_t n, char* dst) {
  const auto& isSeparator = SeparatorTable();
  dst[0] = src[0];
  std::size_t j = 1;
#if ZEILOMAT_SIMD_X86
  if (CpuHasAvx2()) j = CapitalizeAvx2(src, n, dst, j);
  const __m128i shift = _mm_set1_epi8(static_cast<char>(128 - 'a'));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i bit = _mm_set1_epi8(32);
  for (; j + 16 <= n; j += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j - 1));
    // SSE2 has no byte shuffle, so prev is compared with each separator in turn; the set must not
    // be empty.
    __m128i sep = _mm_cmpeq_epi8(prev, _mm_set1_epi8(WordSeparators[0]));
    for (std::size_t s = 1; s < WordSeparators.size(); ++s)
      sep = _mm_or_si128(sep, _mm_cmpeq_epi8(prev, _mm_set1_epi8(WordSeparators[s])));
    const __m128i lower = _mm_cmplt_epi8(_mm_add_epi8(v, shift), limit);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j),
                     _mm_sub_epi8(v, _mm_and_si128(_mm_and_si128(sep, lower), bit)));
  }
#endif
  for (; j < n; ++j) dst[j] = isSeparator[static_cast<unsigned char>(src[j - 1])] ? UpperAsciiChar(src[j]) : src[j];
}

}  // namespace zeilomat::detail
