#include "ui/TextBridge.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Cp1252.h"
#include "engine/MemoryAdvice.h"

namespace zeilomat::ui {

namespace {

constexpr char16_t BlockSeparator = u'\u2029';

// Each character's byte, '?' where the code page has none: one look-up per character.
const std::array<char, 65536>& ByteOf() {
  static const std::array<char, 65536> table = [] {
    std::array<char, 65536> t{};
    for (std::size_t u = 0; u < t.size(); ++u) {
      const int b = Cp1252Byte(static_cast<char16_t>(u));
      t[u] = b < 0 ? '?' : static_cast<char>(b);
    }
    return t;
  }();
  return table;
}

#if defined(__SSE2__)
// A mask, two bits a character, of the 8 characters at s that narrowing alone would not turn into
// their bytes: beyond Latin-1, in the C1 range (where the code page differs from Latin-1), or a
// line break. Most text has few, so the runs between them are narrowed 8 at a time.
inline unsigned Specials(__m128i v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i beyondLatin1 = _mm_xor_si128(
      _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF00))), zero), _mm_set1_epi16(-1));
  // Signed compares: characters from U+8000 on are negative here, and beyond Latin-1 anyway.
  const __m128i c1 = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F)), _mm_cmplt_epi16(v, _mm_set1_epi16(0xA0)));
  const __m128i breaks =
      _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\n')), _mm_cmpeq_epi16(v, _mm_set1_epi16('\r')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(beyondLatin1, _mm_or_si128(c1, breaks))));
}
#endif

}  // namespace

std::string ToEngineText(QStringView text) {
  const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
  const auto n = static_cast<std::size_t>(text.size());
  // The length first: a break of one character becomes two bytes, a surrogate pair one byte.
  std::size_t size = n;
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    if (i + 8 <= n) {
      const unsigned mask = Specials(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
      if (mask == 0) {
        i += 8;
        continue;
      }
      i += static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
    }
#endif
    const char16_t ch = s[i];
    if (ch == u'\n')
      size += i == 0 || s[i - 1] != u'\r';
    else if (ch == u'\r')
      size += i + 1 == n || s[i + 1] != u'\n';
    else if (ch == BlockSeparator)
      ++size;
    else if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
      --size, ++i;
    ++i;
  }

  // Room for one block more, which the narrowing may write beyond the end before it is cut; huge
  // pages spare a pasted million lines tens of thousands of page faults.
  std::string bytes;
  bytes.reserve(size + 8);
  AdviseHugePages(bytes.data(), bytes.capacity());
  bytes.resize(size + 8);
  char* out = bytes.data();
  const std::array<char, 65536>& byteOf = ByteOf();
  i = 0;
  while (i < n) {
#if defined(__SSE2__)
    if (i + 8 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const unsigned mask = Specials(v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
      const std::size_t plain = mask == 0 ? 8 : static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
      out += plain;
      i += plain;
      if (plain == 8) continue;
    }
#endif
    const char16_t ch = s[i];
    if (ch == u'\n' || ch == u'\r' || ch == BlockSeparator) {
      *out++ = '\r';
      *out++ = '\n';
      if (ch == u'\r' && i + 1 < n && s[i + 1] == u'\n') ++i;
    } else {
      if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) ++i;  // one character, one '?'
      *out++ = byteOf[ch];
    }
    ++i;
  }
  bytes.resize(size);
  return bytes;
}

QString FromEngineText(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  auto* out = reinterpret_cast<char16_t*>(text.data());
  char16_t* const begin = out;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
      *out++ = u'\n';
      ++i;
    } else {
      *out++ = Cp1252Char(static_cast<unsigned char>(c));
    }
  }
  text.resize(out - begin);
  return text;
}

QString FromEngineBytes(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  auto* out = reinterpret_cast<char16_t*>(text.data());
  for (const char c : bytes) *out++ = Cp1252Char(static_cast<unsigned char>(c));
  return text;
}

}  // namespace zeilomat::ui
