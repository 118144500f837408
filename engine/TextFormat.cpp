// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/TextFormat.h"

#include <cstring>

#if ZEILOMAT_SIMD_X86
#include <emmintrin.h>
#endif

#include "engine/Utf8Chars.h"
#include "engine/internal/MemoryAdvice.h"

namespace zeilomat {

namespace {

// The file text ends at the first NUL.
std::string_view BeforeNul(std::string_view bytes) {
  if (bytes.empty()) return bytes;
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
    return bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
  return bytes;
}

// The number of lone CR and lone LF bytes: each becomes CR LF, one byte more.
std::size_t CountLoneBreaks(std::string_view text) {
  const char* const s = text.data();
  const std::size_t n = text.size();
  auto lone = [&](std::size_t i) {
    if (s[i] == '\r') return i + 1 >= n || s[i + 1] != '\n';
    if (s[i] == '\n') return i == 0 || s[i - 1] != '\r';
    return false;
  };
  std::size_t count = 0;
  std::size_t i = 0;
  if (n > 0) count += lone(i++);
#if ZEILOMAT_SIMD_X86
  // Position i is tested with its neighbours i - 1 and i + 1, so 16 bytes need 18 in reach.
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (n >= 18 && i + 17 <= n) {
    // Byte counters step by one per block; 255 blocks fit before they are summed.
    __m128i acc = _mm_setzero_si128();
    for (int k = 0; k < 255 && i + 17 <= n; ++k, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - 1));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
      const __m128i loneLf = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(v, lf));
      const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(v, cr));
      acc = _mm_sub_epi8(acc, _mm_or_si128(loneLf, loneCr));
    }
    const __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i < n; ++i) count += lone(i);
  return count;
}

// The first CR or LF in [p, end), or end.
const char* FindBreak(const char* p, const char* end) {
#if ZEILOMAT_SIMD_X86
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))))
      return p + __builtin_ctz(mask);
  }
#endif
  for (; p < end; ++p)
    if (*p == '\r' || *p == '\n') return p;
  return end;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  const char* const base = text.data();
  const std::size_t n = text.size();
  if (n == 0) return lines;
  // Rough guess that avoids most regrowth on typical text.
  lines.reserve(n / 48 + 1);
  AdviseHugePages(lines.data(), lines.capacity() * sizeof(std::string_view));
  const char* lineStart = base;
  auto cut = [&](const char* stop) {
    const auto len = static_cast<std::size_t>(stop - lineStart);
    lines.emplace_back(lineStart, len < MaxLineLength ? len : MaxLineLength);
  };
  // A break is an LF at i whose predecessor is a CR; a CR can pair only once.
  std::size_t i = 1;
#if ZEILOMAT_SIMD_X86
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i - 1));
    auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(before, cr))));
    while (mask) {
      const char* at = base + i + static_cast<std::size_t>(__builtin_ctz(mask));
      cut(at - 1);
      lineStart = at + 1;
      mask &= mask - 1;
    }
  }
#endif
  for (; i < n; ++i) {
    if (base[i] == '\n' && base[i - 1] == '\r') {
      cut(base + i - 1);
      lineStart = base + i + 1;
    }
  }
  // The last piece, dropped when empty.
  if (lineStart < base + n) cut(base + n);
  return lines;
}

std::string JoinLines(std::span<const std::string_view> lines) {
  std::size_t total = 0;
  for (auto line : lines) total += line.size() + 2;
  std::string text;
  text.reserve(total);
  for (auto line : lines) {
    text.append(line);
    text.append("\r\n", 2);
  }
  return text;
}

std::optional<std::string_view> FileBytesAsText(std::string_view bytes) {
  const std::string_view text = BeforeNul(bytes);
  if (CountLoneBreaks(text) != 0) return std::nullopt;
  return text;
}

std::string TextFromFileBytes(std::string_view bytes) {
  bytes = BeforeNul(bytes);
  const std::size_t extra = CountLoneBreaks(bytes);
  std::string text;
  text.reserve(bytes.size() + extra);
  AdviseHugePages(text.data(), text.capacity());
  if (extra == 0) {
    text.append(bytes);
    return text;
  }
  text.resize(bytes.size() + extra);
  char* q = text.data();
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    // Copy up to the next break character in one piece.
    const char* brk = FindBreak(p, end);
    std::memcpy(q, p, static_cast<std::size_t>(brk - p));
    q += brk - p;
    if (brk == end) break;
    *q++ = '\r';
    *q++ = '\n';
    p = (*brk == '\r' && brk + 1 < end && brk[1] == '\n') ? brk + 2 : brk + 1;
  }
  return text;
}

BomSplit StripUtf8Bom(std::string_view bytes) {
  if (bytes.starts_with(Utf8Bom)) return {bytes.substr(Utf8Bom.size()), true};
  return {bytes, false};
}

std::string WithUtf8Bom(std::string_view text, bool bom) {
  std::string out;
  out.reserve(text.size() + (bom ? Utf8Bom.size() : 0));
  if (bom) out.append(Utf8Bom);
  out.append(text);
  return out;
}

std::vector<std::string_view> SplitLines(std::string_view text, TextEncoding encoding) {
  std::vector<std::string_view> lines = SplitLines(text);
  if (encoding != TextEncoding::Utf8) return lines;
  // Only a line cut at MaxLineLength bytes can hold more characters than the cut keeps.
  for (std::string_view& line : lines) {
    if (line.size() < MaxLineLength) continue;
    const std::size_t from = static_cast<std::size_t>(line.data() - text.data());
    std::size_t stop = text.find("\r\n", from);
    if (stop == std::string_view::npos) stop = text.size();
    line = FirstChars(text.substr(from, stop - from), MaxLineLength);
  }
  return lines;
}

}  // namespace zeilomat
