// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/TextEncoding.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/TextFormat.h"

#if ZEILOMAT_SIMD_X86
#include <immintrin.h>
#endif

namespace zeilomat {

namespace {

// Checks bytes for well-formed UTF-8, steps through them unit by unit, and chooses between UTF-8
// and code page 1252 for a text. IsValidUtf8 hands the bytes to the AVX2 validator when the build
// and the processor offer it, and otherwise to a scalar loop built on NextUtf8Unit; the two must
// accept exactly the same texts. DetectEncoding validates only after it has looked for a
// byte-order mark and cut the text at its first NUL. Apart from the remembered processor check,
// nothing is kept between calls.
inline bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Plain loop: eight ASCII bytes at a time, then one sequence at a time.
bool ValidScalar(const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    // The mask picks the top bit of each of the eight bytes, so zero means all are ASCII, whatever
    // the byte order. memcpy allows p to be unaligned.
    if (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if (!(w & 0x8080808080808080u)) {
        p += 8;
        continue;
      }
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const Utf8Unit u = NextUtf8Unit(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end));
    if (!u.valid) return false;
    p += u.length;
  }
  return true;
}

#if ZEILOMAT_SIMD_X86
// The classification of Keiser and Lemire: three nibble look-ups of each byte and the one before
// it flag every error that two bytes show; the 3rd and 4th bytes of a sequence are checked by
// where the leads two and three bytes back say continuations must be.
constexpr std::uint8_t TooShort = 1 << 0, TooLong = 1 << 1, Overlong3 = 1 << 2, TooLarge = 1 << 3, Surrogate = 1 << 4,
                       Overlong2 = 1 << 5, TooLarge1000 = 1 << 6, Overlong4 = 1 << 6, TwoConts = 1 << 7,
                       Carry = TooShort | TooLong | TwoConts;

// The byte shuffle looks up within each 128-bit half separately, so both halves need the same 16
// entries.
__attribute__((target("avx2"))) inline __m256i Table(const std::uint8_t (&t)[16]) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  return _mm256_broadcastsi128_si256(v);
}

// The byte before each byte of `in` (the last of `prev` before the first).
template <int N>
__attribute__((target("avx2"))) inline __m256i Before(__m256i in, __m256i prev) {
  // alignr also works per half. The permute puts the upper half of prev before the lower half of
  // in, so each half is shifted against the 16 bytes that really precede it.
  return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(prev, in, 0x21), 16 - N);
}

struct Avx2State {
  __m256i high1, low1, high2;
  __m256i error, prev, open;  // open: a sequence still open at the end of the last block
};

__attribute__((target("avx2"))) inline void Avx2Block(Avx2State& st, __m256i in) {
  // An all-ASCII block can only be wrong by following an unfinished sequence, so open goes into
  // error here. prev and open must still be set for the next block.
  if (_mm256_movemask_epi8(in) == 0) {
    st.error = _mm256_or_si256(st.error, st.open);
    st.prev = in;
    st.open = _mm256_setzero_si256();
    return;
  }
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i prev1 = Before<1>(in, st.prev);
  // An error bit survives only if all three look-ups carry it. For C0 80 the entries for C, 0 and
  // 8 share just Overlong2. The 16-bit shifts drag in bits of the neighbouring byte, which the
  // nibble mask removes.
  const __m256i special = _mm256_and_si256(
      _mm256_and_si256(_mm256_shuffle_epi8(st.high1, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                       _mm256_shuffle_epi8(st.low1, _mm256_and_si256(prev1, nibble))),
      _mm256_shuffle_epi8(st.high2, _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble)));
  const __m256i prev2 = Before<2>(in, st.prev), prev3 = Before<3>(in, st.prev);
  // The saturating subtractions leave bit 7 set only for a byte from E0 on two back or from F0 on
  // three back. That bit is also TwoConts, so the xor cancels a continuation pair where it belongs
  // and flags one that is missing or misplaced. In E2 82 AC, both sides are 80 at AC and give 0.
  const __m256i must23 = _mm256_and_si256(
      _mm256_or_si256(_mm256_subs_epu8(prev2, _mm256_set1_epi8(0x60)), _mm256_subs_epu8(prev3, _mm256_set1_epi8(0x70))),
      _mm256_set1_epi8(static_cast<char>(0x80)));
  st.error = _mm256_or_si256(st.error, _mm256_xor_si256(must23, special));
  // The lead of a sequence that the block does not finish is in its last three bytes.
  const __m256i openAtEnd =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, static_cast<char>(0xEF), static_cast<char>(0xDF), static_cast<char>(0xBF));
  // Only a last byte from C0 on, a second to last from E0 on or a third to last from F0 on leaves
  // a nonzero result; each of these needs bytes from the next block.
  st.open = _mm256_subs_epu8(in, openAtEnd);
  st.prev = in;
}

__attribute__((target("avx2"))) bool ValidAvx2(const unsigned char* p, const unsigned char* end) {
  // Indexed by the high nibble of the previous byte; kLow1 takes its low nibble and kHigh2 the
  // high nibble of the current byte. TooLarge1000 and Overlong4 can share a bit because either one
  // makes the text invalid.
  static constexpr std::uint8_t kHigh1[16] = {TooLong,
                                              TooLong,
                                              TooLong,
                                              TooLong,
                                              TooLong,
                                              TooLong,
                                              TooLong,
                                              TooLong,
                                              TwoConts,
                                              TwoConts,
                                              TwoConts,
                                              TwoConts,
                                              TooShort | Overlong2,
                                              TooShort,
                                              TooShort | Overlong3 | Surrogate,
                                              TooShort | TooLarge | TooLarge1000 | Overlong4};
  // Carry stands in each entry because those three errors do not depend on the low nibble; without
  // it the AND would lose them.
  static constexpr std::uint8_t kLow1[16] = {Carry | Overlong3 | Overlong2 | Overlong4,
                                             Carry | Overlong2,
                                             Carry,
                                             Carry,
                                             Carry | TooLarge,
                                             Carry | TooLarge | TooLarge1000,
                                             Carry | TooLarge | TooLarge1000,
                                             Carry | TooLarge | TooLarge1000,
                                             Carry | TooLarge | TooLarge1000,
                                             Carry | TooLarge | TooLarge1000,
                                             Carry | TooLarge | TooLarge1000,
                                             Carry | TooLarge | TooLarge1000,
                                             Carry | TooLarge | TooLarge1000,
                                             Carry | TooLarge | TooLarge1000 | Surrogate,
                                             Carry | TooLarge | TooLarge1000,
                                             Carry | TooLarge | TooLarge1000};
  static constexpr std::uint8_t kHigh2[16] = {TooShort,
                                              TooShort,
                                              TooShort,
                                              TooShort,
                                              TooShort,
                                              TooShort,
                                              TooShort,
                                              TooShort,
                                              TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge1000 | Overlong4,
                                              TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge,
                                              TooLong | Overlong2 | TwoConts | Surrogate | TooLarge,
                                              TooLong | Overlong2 | TwoConts | Surrogate | TooLarge,
                                              TooShort,
                                              TooShort,
                                              TooShort,
                                              TooShort};
  Avx2State st{Table(kHigh1),          Table(kLow1),           Table(kHigh2),
               _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  // k starts at 1, so the first early check comes after 128 blocks, or 4096 bytes.
  for (std::size_t k = 1; end - p >= 32; p += 32, ++k) {
    Avx2Block(st, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    // An error stays; stopping early only saves time on invalid text.
    if (k % 128 == 0 && !_mm256_testz_si256(st.error, st.error)) return false;
  }
  // The zero padding counts as ASCII, so a sequence cut off by the end of the text is flagged at
  // the first padding byte. When the length is a multiple of 32 there is no padding, and st.open
  // reports the cut below.
  if (p < end) {
    alignas(32) unsigned char tail[32] = {};
    std::memcpy(tail, p, static_cast<std::size_t>(end - p));
    Avx2Block(st, _mm256_load_si256(reinterpret_cast<const __m256i*>(tail)));
  }
  const __m256i error = _mm256_or_si256(st.error, st.open);
  return _mm256_testz_si256(error, error);
}

bool CpuHasAvx2Here() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

// Needs s < e, since the first byte is read unchecked. The length returned is at least 1, so a
// caller's loop always advances.
Utf8Unit NextUtf8Unit(const char* s, const char* e) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  const auto* end = reinterpret_cast<const unsigned char*>(e);
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {1, b0, true};
  const std::size_t avail = static_cast<std::size_t>(end - p);
  std::size_t need;
  char32_t code;
  // Narrowing the second byte is enough to rule out bad values: E0 9F BF would be U+07FF, which
  // fits two bytes, ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would pass U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  // C0 and C1 are left out because they could only encode values below 80 in overlong form. They,
  // stray continuations and bytes from F5 on become units of one byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    code = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    code = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {1, 0xFFFD, false};
  }
  // On failure k counts the bytes that fitted, and the offending byte starts the next unit: E2 82
  // 41 gives a unit of length 2, then 41.
  for (std::size_t k = 1; k <= need; ++k) {
    if (k >= avail) return {k, 0xFFFD, false};
    const unsigned char b = p[k];
    if (k == 1 ? (b < lo || b > hi) : !IsCont(b)) return {k, 0xFFFD, false};
    // Each continuation adds six bits: E2 82 AC goes from 2 to 82 to 20AC.
    code = (code << 6) | (b & 0x3F);
  }
  return {need + 1, code, true};
}

// Needs q > lineStart, because the byte before q is read.
const char* PreviousUtf8Unit(const char* lineStart, const char* q) {
  // A unit holds at most three continuation bytes after its first byte; a first byte (anything
  // but a continuation) or the line's start begins units, so reading on from there finds it.
  const char* s = q - 1;
  while (s > lineStart && q - s < 4 && IsCont(static_cast<unsigned char>(*s))) --s;
  const char* at = s;
  // Passing q as the end keeps a unit from reaching past it. After 41 82 the walk back stops at
  // 41, whose unit ends before q, so the lone 82 is the answer.
  while (true) {
    const char* next = at + NextUtf8Unit(at, q).length;
    if (next >= q) return at;
    at = next;
  }
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
#if ZEILOMAT_SIMD_X86
  // Without AVX2 the plain loop, which takes ASCII eight bytes at a time.
  if (CpuHasAvx2Here()) return ValidAvx2(p, end);
#endif
  return ValidScalar(p, end);
}

// The mark decides before any validation, so ill-formed bytes after it do not change the result.
DetectedEncoding DetectEncoding(std::string_view bytes, bool localeSaysUtf8) {
  if (bytes.starts_with(Utf8Bom)) return {TextEncoding::Utf8, true};
  if (const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), '\0', bytes.size()))
    bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
  // A lone E9 before ASCII fails here and gives code page 1252, while C3 A9 passes as UTF-8.
  if (!IsValidUtf8(bytes)) return {TextEncoding::Cp1252, false};
  bool ascii = true;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  return {ascii && !localeSaysUtf8 ? TextEncoding::Cp1252 : TextEncoding::Utf8, false};
}

bool LocaleNamesUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  const char* name = nullptr;
  // The first value that is set hides the later ones even if it names no code set: LC_ALL=C with
  // LANG=de_DE.UTF-8 gives false.
  for (const char* v : {lcAll, lcCtype, lang}) {
    if (v && *v) {
      name = v;
      break;
    }
  }
  if (!name) return false;
  // The code set follows the dot and ends at a modifier: de_DE.UTF-8@euro, C.utf8.
  const char* dot = std::strchr(name, '.');
  if (!dot) return false;
  std::string_view codeset(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  // Dropping hyphens and underscores and lowering A-Z makes UTF-8, utf8 and UTF_8 compare equal.
  std::string folded;
  for (const char c : codeset)
    if (c != '-' && c != '_') folded.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  return folded == "utf8";
}

// An unset variable arrives as null, which the loop above skips.
bool LocaleNamesUtf8() { return LocaleNamesUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")); }

}  // namespace zeilomat
