// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

#if ZEILOMAT_SIMD_X86
#include <emmintrin.h>
#endif

#include "engine/Parallel.h"
#include "engine/Utf8Chars.h"
#include "engine/internal/MemoryAdvice.h"
#include "engine/internal/StringSpace.h"

namespace zeilomat {

namespace {

// The file text ends at the first NUL.
std::string_view BeforeNul(std::string_view bytes) {
  if (bytes.empty()) return bytes;
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
    return bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
  return bytes;
}

// The number of lone CR and lone LF bytes among [from, to) of the n bytes at s, each judged by
// its neighbours in all n: each becomes CR LF, one byte more.
std::size_t CountLoneBreaks(const char* s, std::size_t n, std::size_t from, std::size_t to) {
  auto lone = [&](std::size_t i) {
    if (s[i] == '\r') return i + 1 >= n || s[i + 1] != '\n';
    if (s[i] == '\n') return i == 0 || s[i - 1] != '\r';
    return false;
  };
  std::size_t count = 0;
  std::size_t i = from;
  if (i < to) count += lone(i++);
#if ZEILOMAT_SIMD_X86
  // Position i is tested with its neighbours i - 1 and i + 1, so 16 bytes need 18 in reach.
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (i + 16 <= to && i + 17 <= n) {
    // Byte counters step by one per block; 255 blocks fit before they are summed.
    __m128i acc = _mm_setzero_si128();
    for (int k = 0; k < 255 && i + 16 <= to && i + 17 <= n; ++k, i += 16) {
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
  for (; i < to; ++i) count += lone(i);
  return count;
}

std::size_t CountLoneBreaks(std::string_view text) { return CountLoneBreaks(text.data(), text.size(), 0, text.size()); }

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

// Copies [p, end) to q with every lone CR and LF made CR LF; q has room for what that adds.
void WithCrLfBreaks(const char* p, const char* const end, char* q) {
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
  ResizeForOverwrite(text, bytes.size() + extra);
  WithCrLfBreaks(bytes.data(), bytes.data() + bytes.size(), text.data());
  return text;
}

namespace {

// Slices of a large file worked on side by side; below this a slice is not worth a thread.
constexpr std::size_t FileSliceMin = std::size_t{16} << 20;

std::size_t FileSlices(std::size_t size) {
  return std::clamp<std::size_t>(size / FileSliceMin, 1, std::min<std::size_t>(HardwareThreads(), 8));
}

}  // namespace

std::string TextFromFileBuffer(std::string bytes, bool& cutAtNul) {
  const char* const s = bytes.data();
  const std::size_t n = bytes.size();
  const std::size_t slices = FileSlices(n);
  // Slice edges moved off the inside of a CR LF, so that each slice converts on its own.
  std::vector<std::size_t> edge(slices + 1, n);
  for (std::size_t t = 0; t < slices; ++t) {
    edge[t] = std::max(t == 0 ? 0 : edge[t - 1], n * t / slices);
    if (edge[t] > 0 && edge[t] < n && s[edge[t] - 1] == '\r' && s[edge[t]] == '\n') ++edge[t];
  }
  std::vector<std::size_t> end(slices), lone(slices);
  RunSlices(slices, [&](std::size_t t) {
    const std::size_t from = edge[t], to = edge[t + 1];
    const void* nul = from < to ? std::memchr(s + from, '\0', to - from) : nullptr;
    end[t] = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - s) : to;
    lone[t] = CountLoneBreaks(s, n, from, end[t]);
  });
  // The text ends at the first NUL: the slices after the first that has one are not the text.
  std::size_t used = 0, extra = 0;
  while (used < slices) {
    extra += lone[used];
    const bool nul = end[used] < edge[used + 1];
    ++used;
    if (nul) break;
  }
  const std::size_t length = end[used - 1];
  cutAtNul = length < n;
  if (extra == 0) {
    bytes.resize(length);
    return bytes;
  }
  std::string text;
  ResizeForOverwrite(text, length + extra);
  AdviseHugePages(text.data(), text.size());
  std::vector<std::size_t> at(used + 1, 0);
  for (std::size_t t = 0; t < used; ++t) at[t + 1] = at[t] + (end[t] - edge[t]) + lone[t];
  RunSlices(used, [&](std::size_t t) { WithCrLfBreaks(s + edge[t], s + end[t], text.data() + at[t]); });
  return text;
}

int ReadFileBytes(int fd, std::size_t size, std::string& bytes) {
  bytes.clear();
  ResizeForOverwrite(bytes, size);
  AdviseHugePages(bytes.data(), size);
  const std::size_t slices = FileSlices(size);
  std::vector<std::size_t> got(slices);
  std::vector<int> errors(slices);
  RunSlices(slices, [&](std::size_t t) {
    const std::size_t from = size * t / slices, to = size * (t + 1) / slices;
    std::size_t at = from;
    while (at < to) {
      const ssize_t n = ::pread(fd, bytes.data() + at, to - at, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) errors[t] = errno;
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    got[t] = at - from;
  });
  for (const int error : errors)
    if (error != 0) return error;
  // A slice that came short ends the bytes: what lies after it is not what followed in the file.
  std::size_t total = 0;
  for (std::size_t t = 0; t < slices; ++t) {
    total += got[t];
    if (got[t] < size * (t + 1) / slices - size * t / slices) break;
  }
  bytes.resize(total);
  return 0;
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
