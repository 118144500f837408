// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/Cp1252.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <stdexcept>

#if ZEILOMAT_SIMD_X86
#include <emmintrin.h>
#endif

#include "engine/internal/MemoryAdvice.h"

namespace zeilomat {

namespace {

struct Tables {
  std::array<char16_t, 256> toUnicode{};
  std::array<std::int16_t, 65536> toByte{};
};

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t;
    t.toByte.fill(-1);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("windows-1252", &status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU has no windows-1252 converter");
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      UChar out[4];
      status = U_ZERO_ERROR;
      ucnv_reset(conv);
      ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
      const int32_t n = ucnv_toUChars(conv, out, 4, &byte, 1, &status);
      // Bytes the code page leaves undefined become the C1 control of the same value.
      t.toUnicode[b] = (U_SUCCESS(status) && n == 1) ? static_cast<char16_t>(out[0]) : static_cast<char16_t>(b);
    }
    ucnv_close(conv);
    for (int b = 0; b < 256; ++b) t.toByte[t.toUnicode[b]] = static_cast<std::int16_t>(b);
    return t;
  }();
  return tables;
}

}  // namespace

char16_t Cp1252Char(unsigned char byte) { return GetTables().toUnicode[byte]; }

int Cp1252Byte(char16_t ch) { return GetTables().toByte[ch]; }

void Cp1252ToUtf16(std::string_view bytes, char16_t* out) {
  const auto& table = GetTables().toUnicode;
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = table[static_cast<unsigned char>(bytes[i])];
}

std::u16string Cp1252ToUtf16(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  Cp1252ToUtf16(bytes, text.data());
  return text;
}

namespace {

constexpr char16_t ParagraphSeparator = u'\u2029';

#if ZEILOMAT_SIMD_X86
// A mask, two bits a character, of the 8 characters at s that narrowing alone would not turn into
// their bytes: beyond Latin-1, in the C1 range (where the code page differs from Latin-1) and,
// when breaks are rewritten, CR and LF. Most text has few, so the runs between them are narrowed
// 8 at a time.
template <bool Breaks>
unsigned Specials(__m128i v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i beyondLatin1 = _mm_xor_si128(
      _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF00))), zero), _mm_set1_epi16(-1));
  // Signed compares: characters from U+8000 on are negative here, and beyond Latin-1 anyway.
  const __m128i c1 = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F)), _mm_cmplt_epi16(v, _mm_set1_epi16(0xA0)));
  __m128i special = _mm_or_si128(beyondLatin1, c1);
  if constexpr (Breaks)
    special = _mm_or_si128(
        special, _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\n')), _mm_cmpeq_epi16(v, _mm_set1_epi16('\r'))));
  return static_cast<unsigned>(_mm_movemask_epi8(special));
}

__m128i Load(const char16_t* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }
#endif

// The one encoder behind every UTF-16 to code page conversion. A character the code page lacks
// becomes `replacement` and sets *missing; a surrogate pair is one character. With Breaks, CR LF,
// a lone CR, a lone LF and U+2029 each become CR LF.
template <bool Breaks>
std::string Encode(std::u16string_view text, char replacement, bool* missing) {
  const char16_t* const s = text.data();
  const std::size_t n = text.size();
  // The length first, so that a pasted million lines is written once into its own buffer: a
  // rewritten break of one character is two bytes, a surrogate pair one byte.
  std::size_t size = n;
  std::size_t i = 0;
  while (i < n) {
#if ZEILOMAT_SIMD_X86
    if (i + 8 <= n) {
      const unsigned mask = Specials<Breaks>(Load(s + i));
      if (mask == 0) {
        i += 8;
        continue;
      }
      i += static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
    }
#endif
    const char16_t ch = s[i];
    if (U16_IS_LEAD(ch) && i + 1 < n && U16_IS_TRAIL(s[i + 1])) {
      --size;
      ++i;
    } else if constexpr (Breaks) {
      if (ch == u'\n')
        size += i == 0 || s[i - 1] != u'\r';
      else if (ch == u'\r')
        size += i + 1 == n || s[i + 1] != u'\n';
      else if (ch == ParagraphSeparator)
        ++size;
    }
    ++i;
  }

  // Room for one block more, which the narrowing may write beyond the end before it is cut.
  std::string bytes;
  bytes.reserve(size + 8);
  AdviseHugePages(bytes.data(), bytes.capacity());
  bytes.resize(size + 8);
  char* out = bytes.data();
  const auto& byteOf = GetTables().toByte;
  bool lacking = false;
  i = 0;
  while (i < n) {
#if ZEILOMAT_SIMD_X86
    if (i + 8 <= n) {
      const __m128i v = Load(s + i);
      const unsigned mask = Specials<Breaks>(v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
      const std::size_t plain = mask == 0 ? 8 : static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
      out += plain;
      i += plain;
      if (plain == 8) continue;
    }
#endif
    const char16_t ch = s[i];
    if (Breaks && (ch == u'\n' || ch == u'\r' || ch == ParagraphSeparator)) {
      *out++ = '\r';
      *out++ = '\n';
      if (ch == u'\r' && i + 1 < n && s[i + 1] == u'\n') ++i;
    } else if (U16_IS_LEAD(ch) && i + 1 < n && U16_IS_TRAIL(s[i + 1])) {
      *out++ = replacement;
      lacking = true;
      ++i;
    } else {
      const int b = byteOf[ch];
      lacking |= b < 0;
      *out++ = b < 0 ? replacement : static_cast<char>(b);
    }
    ++i;
  }
  bytes.resize(size);
  if (missing) *missing = lacking;
  return bytes;
}

}  // namespace

std::string Utf16ToCp1252(std::u16string_view text, char replacement) {
  return Encode<false>(text, replacement, nullptr);
}

std::optional<std::string> Utf16ToCp1252Exact(std::u16string_view text) {
  bool missing = false;
  std::string bytes = Encode<false>(text, '?', &missing);
  if (missing) return std::nullopt;
  return bytes;
}

std::string Utf16ToCp1252Lines(std::u16string_view text) { return Encode<true>(text, '?', nullptr); }

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size() + bytes.size() / 4);
  for (unsigned char b : bytes) {
    const char16_t ch = Cp1252Char(b);
    char buffer[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buffer), n, ch);
    utf8.append(buffer, static_cast<std::size_t>(n));
  }
  return utf8;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
  std::u16string text;
  text.reserve(utf8.size());
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  // Whether it is UTF-8 at all is known only at its end: a character the code page lacks must not
  // decide before that.
  bool beyondBmp = false;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return std::string(utf8);  // not UTF-8: the bytes as they are
    if (c > 0xFFFF)
      beyondBmp = true;
    else
      text.push_back(static_cast<char16_t>(c));
  }
  if (beyondBmp) return std::nullopt;
  return Utf16ToCp1252Exact(text);
}

}  // namespace zeilomat
