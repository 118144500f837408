// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/Utf8Chars.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <array>
#include <cstring>

#include "engine/Cp1252.h"
#include "engine/TextEncoding.h"

#if ZEILOMAT_SIMD_X86
#include <emmintrin.h>
#endif

namespace zeilomat {

namespace {

// One bit per code point, from its Grapheme_Cluster_Break value: the BMP looked up once, the rest
// asked of ICU (rare).
class GcbBits {
 public:
  using Predicate = bool (*)(std::int32_t gcb);
  explicit GcbBits(Predicate p) : p_(p) {
    for (UChar32 c = 0; c < 0x10000; ++c)
      if (p_(Gcb(c))) bits_[static_cast<std::size_t>(c) >> 6] |= std::uint64_t{1} << (c & 63);
  }
  bool operator()(char32_t c) const {
    if (c < 0x10000) return (bits_[c >> 6] >> (c & 63)) & 1;
    return p_(Gcb(static_cast<UChar32>(c)));
  }

 private:
  static std::int32_t Gcb(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK); }
  Predicate p_;
  std::array<std::uint64_t, 0x10000 / 64> bits_{};
};

// Code points between which a cluster boundary is certain: two of them side by side are always
// two characters (Other, Control, LF; CR is not, it joins a following LF).
using PlainTable = GcbBits;
const PlainTable& Plain() {
  static const PlainTable table(
      [](std::int32_t gcb) { return gcb == U_GCB_OTHER || gcb == U_GCB_CONTROL || gcb == U_GCB_LF; });
  return table;
}

// Code points that join whatever precedes them but a control, CR or LF (Extend, ZWJ,
// SpacingMark), whatever else surrounds them: no boundary is ever before one.
const GcbBits& Joiner() {
  static const GcbBits table(
      [](std::int32_t gcb) { return gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK; });
  return table;
}
const GcbBits& Breaker() {
  static const GcbBits table(
      [](std::int32_t gcb) { return gcb == U_GCB_CONTROL || gcb == U_GCB_CR || gcb == U_GCB_LF; });
  return table;
}
// Everything else asks ICU, which keeps the break rules in one place.

struct BreakIterator {
  UBreakIterator* it = nullptr;
  ~BreakIterator() {
    if (it) ubrk_close(it);
  }
};

// ICU's next boundary after the start of [p, end); 0 when ICU fails.
std::size_t IcuNext(const char* p, const char* end) {
  thread_local BreakIterator holder;
  UErrorCode status = U_ZERO_ERROR;
  if (!holder.it) holder.it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  if (U_FAILURE(status) || !holder.it) return 0;
  UText ut = UTEXT_INITIALIZER;
  utext_openUTF8(&ut, p, end - p, &status);
  ubrk_setUText(holder.it, &ut, &status);
  const std::int32_t b = U_SUCCESS(status) ? ubrk_following(holder.it, 0) : UBRK_DONE;
  utext_close(&ut);
  return b == UBRK_DONE || b <= 0 ? 0 : static_cast<std::size_t>(b);
}

// True when a boundary at x is certain from the two units beside it alone.
bool CertainBoundary(const char* base, const char* x, const char* end) {
  if (x == base || x == end) return true;
  const Utf8Unit b = NextUtf8Unit(x, end);
  if (!b.valid) return true;
  const char* s = PreviousUtf8Unit(base, x);
  const Utf8Unit a = NextUtf8Unit(s, x);
  return !a.valid || (Plain()(a.code) && Plain()(b.code));
}

}  // namespace

std::size_t NextCharBoundary(std::string_view text, std::size_t pos) {
  const char* const base = text.data();
  const char* const end = base + text.size();
  const char* const p = base + pos;
  const auto b0 = static_cast<unsigned char>(*p);
  // ASCII but CR before ASCII: the common case, two characters.
  if (b0 < 0x80 && b0 != '\r' && (p + 1 == end || static_cast<unsigned char>(p[1]) < 0x80)) return pos + 1;
  const Utf8Unit a = NextUtf8Unit(p, end);
  const char* q = p + a.length;
  if (!a.valid || q == end) return pos + a.length;
  const Utf8Unit b = NextUtf8Unit(q, end);
  if (!b.valid || (Plain()(a.code) && Plain()(b.code))) return pos + a.length;
  const std::size_t icu = IcuNext(p, end);
  if (icu == 0) return pos + a.length;
  // An ill-formed subpart joins nothing: the character ends before it.
  for (const char* u = q; u < p + icu;) {
    const Utf8Unit v = NextUtf8Unit(u, end);
    if (!v.valid) return static_cast<std::size_t>(u - base);
    u += v.length;
  }
  return pos + icu;
}

std::size_t PreviousCharBoundary(std::string_view text, std::size_t pos) {
  const char* const base = text.data();
  const char* const end = base + text.size();
  const char* const q = base + pos;
  // Two ASCII bytes but CR LF: the common case, a boundary between them.
  if (pos == 1) return 0;
  const auto b1 = static_cast<unsigned char>(q[-1]), b2 = static_cast<unsigned char>(q[-2]);
  if (b1 < 0x80 && b2 < 0x80 && !(b2 == '\r' && b1 == '\n')) return pos - 1;
  const char* s = PreviousUtf8Unit(base, q);
  if (CertainBoundary(base, s, end)) return static_cast<std::size_t>(s - base);
  // Back to a certain boundary, then forward to the last one before pos.
  while (!CertainBoundary(base, s, end)) s = PreviousUtf8Unit(base, s);
  std::size_t at = static_cast<std::size_t>(s - base);
  while (true) {
    const std::size_t next = NextCharBoundary(text, at);
    if (next >= pos) return at;
    at = next;
  }
}

namespace {

// A unit decoded in place: ASCII and two-byte forms (most text that is not ASCII) without a call.
struct Unit {
  const char* at;
  char32_t code;
  bool valid;
};

inline bool IsTwoByteLead(unsigned char b) { return b >= 0xC2 && b <= 0xDF; }
inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

inline Unit UnitAt(const char* p, const char* end, const char*& next) {
  const auto b0 = static_cast<unsigned char>(*p);
  if (b0 < 0x80) {
    next = p + 1;
    return {p, b0, true};
  }
  if (IsTwoByteLead(b0) && end - p >= 2 && IsContinuation(static_cast<unsigned char>(p[1]))) {
    next = p + 2;
    return {p, (char32_t{b0} & 0x1F) << 6 | (static_cast<unsigned char>(p[1]) & 0x3F), true};
  }
  const Utf8Unit u = NextUtf8Unit(p, end);
  next = p + u.length;
  return {p, u.code, u.valid};
}

inline Unit UnitBefore(const char* base, const char* q) {
  const auto b1 = static_cast<unsigned char>(q[-1]);
  if (b1 < 0x80) return {q - 1, b1, true};
  if (IsContinuation(b1) && q - base >= 2 && IsTwoByteLead(static_cast<unsigned char>(q[-2])))
    return {q - 2, (static_cast<unsigned char>(q[-2]) & char32_t{0x1F}) << 6 | (b1 & 0x3F), true};
  const char* s = PreviousUtf8Unit(base, q);
  const Utf8Unit u = NextUtf8Unit(s, q);
  return {s, u.code, u.valid};
}

}  // namespace

std::size_t SkipChars(std::string_view text, std::size_t pos, std::size_t n) {
  const PlainTable& plain = Plain();
  const char* const base = text.data();
  const char* const end = base + text.size();
  const char* p = base + pos;
  if (n == 0 || p == end) return pos;
  const char* q = nullptr;
  Unit a = UnitAt(p, end, q);
  while (true) {
    if (q == end) return text.size();
    const char* r = nullptr;
    const Unit b = UnitAt(q, end, r);
    if (!a.valid || !b.valid || (plain(a.code) && plain(b.code))) {
      p = q;
      if (--n == 0) return static_cast<std::size_t>(p - base);
      a = b;
      q = r;
      continue;
    }
    p = base + NextCharBoundary(text, static_cast<std::size_t>(p - base));
    if (--n == 0 || p == end) return static_cast<std::size_t>(p - base);
    a = UnitAt(p, end, q);
  }
}

std::size_t BackChars(std::string_view text, std::size_t pos, std::size_t n) {
  const PlainTable& plain = Plain();
  const GcbBits& joiner = Joiner();
  const GcbBits& breaker = Breaker();
  const char* const base = text.data();
  const char* q = base + pos;
  if (n == 0 || q == base) return pos;
  // a walks back from q, the end of the character being counted, over units that certainly join.
  Unit a = UnitBefore(base, q);
  while (true) {
    if (a.at == base) return 0;
    const Unit z = UnitBefore(base, a.at);
    if (!a.valid || !z.valid || (plain(a.code) && plain(z.code))) {
      q = a.at;
      if (--n == 0) return static_cast<std::size_t>(q - base);
      a = z;
      continue;
    }
    // A mark after a letter (and the like): the character goes on before it.
    if (joiner(a.code) && !breaker(z.code)) {
      a = z;
      continue;
    }
    q = base + PreviousCharBoundary(text, static_cast<std::size_t>(q - base));
    if (--n == 0 || q == base) return static_cast<std::size_t>(q - base);
    a = UnitBefore(base, q);
  }
}

bool IsCharBoundary(std::string_view text, std::size_t pos) {
  if (pos == 0 || pos >= text.size()) return pos == 0 || pos == text.size();
  const char* const base = text.data();
  const char* const end = base + text.size();
  const char* const x = base + pos;
  const char* s = PreviousUtf8Unit(base, x);
  if (s + NextUtf8Unit(s, end).length != x) return false;  // inside a unit
  if (CertainBoundary(base, x, end)) return true;
  while (!CertainBoundary(base, s, end)) s = PreviousUtf8Unit(base, s);
  std::size_t at = static_cast<std::size_t>(s - base);
  while (at < pos) at = NextCharBoundary(text, at);
  return at == pos;
}

std::size_t FindChar(std::string_view text, std::string_view ch, std::size_t from) {
  if (ch.empty()) return std::string_view::npos;
  for (std::size_t h = text.find(ch, from); h != std::string_view::npos; h = text.find(ch, h + 1))
    if (IsCharBoundary(text, h) && IsCharBoundary(text, h + ch.size())) return h;
  return std::string_view::npos;
}

void CharBoundaries(std::string_view text, std::vector<std::uint32_t>& out) {
  out.clear();
  out.push_back(0);
  std::size_t at = 0;
  while (at < text.size()) {
    at = NextCharBoundary(text, at);
    out.push_back(static_cast<std::uint32_t>(at));
  }
}

std::size_t CharCount(std::string_view text, std::size_t limit) {
  std::size_t n = 0, at = 0;
  while (at < text.size() && n < limit) {
    at = NextCharBoundary(text, at);
    ++n;
  }
  return n;
}

std::string_view FirstChars(std::string_view text, std::size_t n) {
  if (text.size() <= n) return text;
  return text.substr(0, SkipChars(text, 0, n));
}

bool IsPlainAscii(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
#if ZEILOMAT_SIMD_X86
  const __m128i cr = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, cr)))) return false;
  }
#endif
  for (; end - p >= 8; p += 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t x = w ^ 0x0D0D0D0D0D0D0D0Du;  // a zero byte where a CR was
    if ((w | ((x - 0x0101010101010101u) & ~x)) & 0x8080808080808080u) return false;
  }
  for (; p < end; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80 || *p == '\r') return false;
  return true;
}

void Utf8ToUtf16(std::string_view text, std::u16string& out) {
  out.clear();
  out.reserve(text.size());
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const Utf8Unit u = NextUtf8Unit(p, end);
    p += u.length;
    if (u.code < 0x10000) {
      out.push_back(static_cast<char16_t>(u.code));
    } else {
      out.push_back(static_cast<char16_t>(0xD7C0 + (u.code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (u.code & 0x3FF)));
    }
  }
}

char* CopyAsCp1252(std::string_view text, char* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // ASCII runs go across in one copy.
    const char* r = p;
    for (std::uint64_t w; end - r >= 8; r += 8) {
      std::memcpy(&w, r, 8);
      if (w & 0x8080808080808080u) break;
    }
    while (r < end && static_cast<unsigned char>(*r) < 0x80) ++r;
    std::memcpy(out, p, static_cast<std::size_t>(r - p));
    out += r - p;
    p = r;
    if (p == end) break;
    const Utf8Unit u = NextUtf8Unit(p, end);
    if (!u.valid || u.code > 0xFFFF) return nullptr;
    const int b = Cp1252Byte(static_cast<char16_t>(u.code));
    if (b < 0) return nullptr;
    *out++ = static_cast<char>(b);
    p += u.length;
  }
  return out;
}

bool AppendAsCp1252(std::string_view text, std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + text.size());
  char* const end = CopyAsCp1252(text, out.data() + at);
  if (!end) return false;
  out.resize(static_cast<std::size_t>(end - out.data()));
  return true;
}

}  // namespace zeilomat
