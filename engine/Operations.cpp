#include "Operations.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "ByteSearch.h"
#include "Locale.h"
#include "Parallel.h"
#include "TextPrimitives.h"

namespace zeilomat {

using R = ParamRole;
using K = OperationKind;

// Captions and labels are code page 1252 bytes (\xD6 = Ö, \xDC = Ü, \xF6 = ö, \xFC = ü).
const std::array<OperationInfo, OperationCount> OperationCatalogue = {{
    {K::DeleteCharsAtStart, "DeleteCharsAtStart", "#Zeichen am ANFANG jeder Zeile L\xD6SCHEN", R::Number, R::None,
     false, "Anzahl der zu l\xF6schenden Zeichen:", ""},
    {K::DeleteCharsAtEnd, "DeleteCharsAtEnd", "#Zeichen am ENDE jeder Zeile L\xD6SCHEN", R::Number, R::None, false,
     "Anzahl der zu l\xF6schenden Zeichen:", ""},
    {K::DeleteCharsBeforeChar, "DeleteCharsBeforeChar", " #Zeichen VOR einem bestimmten Zeichen L\xD6SCHEN",
     R::Number, R::OneChar, false, "Anzahl der zu l\xF6schenden Zeichen:", ".. direkt vor diesem Zeichen l\xF6schen:"},
    {K::DeleteCharsAfterChar, "DeleteCharsAfterChar", " #Zeichen NACH einem bestimmten Zeichen L\xD6SCHEN",
     R::Number, R::OneChar, false, "Anzahl der zu l\xF6schenden Zeichen:",
     ".. direkt nach diesem Zeichen l\xF6schen:"},
    {K::InsertAtStart, "InsertAtStart", "Zeichenkette am ANFANG jeder Zeile EINF\xDCGEN", R::Text, R::None, false,
     "einzuf\xFCgende Zeichenkette:", ""},
    {K::InsertAtEnd, "InsertAtEnd", "Zeichenkette am ENDE jeder Zeile EINF\xDCGEN", R::Text, R::None, false,
     "einzuf\xFCgende Zeichenkette:", ""},
    {K::InsertBeforeChar, "InsertBeforeChar", " Zeichenkette VOR einem bestimmten Zeichen EINF\xDCGEN", R::Text,
     R::OneChar, false, "Zeichenkette:", "vor diesen Zeichen einf\xFCgen:"},
    {K::InsertAfterChar, "InsertAfterChar", " Zeichenkette NACH einem bestimmten Zeichen EINF\xDCGEN", R::Text,
     R::OneChar, false, "Zeichenkette:", "nach diesen Zeichen einf\xFCgen:"},
    {K::DeleteAllBeforeChar, "DeleteAllBeforeChar", "Zeichenkette VOR einem bestimmten Zeichen L\xD6SCHEN",
     R::OneChar, R::None, false, "alles vor diesem Zeichen l\xF6schen:", ""},
    {K::DeleteAllAfterChar, "DeleteAllAfterChar", "Zeichenkette NACH einem bestimmten Zeichen L\xD6SCHEN",
     R::OneChar, R::None, false, "alles nach diesem Zeichen l\xF6schen:", ""},
    {K::ReplaceOncePerLine, "ReplaceOncePerLine", " Zeichenkette ersetzen (einmal pro Zeile)", R::Text, R::Text,
     true, "(alte) Zeichenkette:", "ersetzen durch (neue) Zeichenkette:"},
    {K::ReplaceAll, "ReplaceAll", " Zeichenkette ersetzen (immer)", R::Text, R::Text, true,
     "(alte) Zeichenkette:", "ersetzen durch (neue) Zeichenkette:"},
    {K::NumberLines, "NumberLines", "Zeilen nummerieren (1,2,3,...)", R::Text, R::None, false, "Trennzeichen:", ""},
    {K::ToUpperCase, "ToUpperCase", " in GROSSBUCHSTABEN umwandeln", R::None, R::None, false, "", ""},
    {K::ToLowerCase, "ToLowerCase", " in kleinbuchstaben umwandeln", R::None, R::None, false, "", ""},
    {K::CapitalizeWords, "CapitalizeWords", "bei jedem Wort den 1. [B]uchstaben GROSS schreiben", R::None, R::None,
     false, "", ""},
    {K::SortLines, "SortLines", " Zeilen alphabetisch sortieren  (a,b,c,...)", R::None, R::None, false, "", ""},
    {K::DeleteLinesContaining, "DeleteLinesContaining", "Zeilen l\xF6schen, die folgende Zeichenkette BEINHALTEN",
     R::Text, R::None, true, "enthaltene Zeichenkette:", ""},
    {K::DeleteLinesNotContaining, "DeleteLinesNotContaining",
     "Zeilen l\xF6schen, die folgende Zeichenkette NICHT BEINHALTEN", R::Text, R::None, true,
     "enthaltene Zeichenkette:", ""},
}};

namespace {

std::size_t TotalBytes(std::span<const std::string_view> lines) {
  std::size_t total = 0;
  for (auto line : lines) total += line.size();
  return total;
}

inline const char* EndOf(std::string_view s) { return s.data() + s.size(); }

// Position (0-based) of the first `c` in line, or npos.
inline std::size_t FindChar(std::string_view line, char c) {
  if (line.empty()) return std::string_view::npos;
  const void* hit = std::memchr(line.data(), c, line.size());
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - line.data()) : std::string_view::npos;
}

// Writes the output into space made once for a bound of its size: no capacity check per piece.
class Writer {
 public:
  Writer(LineList& out, std::size_t bytes, std::size_t lines)
      : out_(out), space_(out.Prepare(bytes, lines)), q_(space_.text), e_(space_.ends) {}
  void Put(const char* s, std::size_t n) {
    // Most pieces are short: fixed-size moves that overlap beat a call to memcpy.
    if (n >= 8 && n <= 16) {
      std::memcpy(q_, s, 8);
      std::memcpy(q_ + n - 8, s + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(q_, s, 4);
      std::memcpy(q_ + n - 4, s + n - 4, 4);
    } else if (n > 0 && n < 4) {
      q_[0] = s[0];
      q_[n / 2] = s[n / 2];
      q_[n - 1] = s[n - 1];
    } else if (n > 16) {
      std::memcpy(q_, s, n);
    }
    q_ += n;
  }
  void Put(std::string_view s) { Put(s.data(), s.size()); }
  char* Raw(std::size_t n) {
    char* at = q_;
    q_ += n;
    return at;
  }
  void Break() {
    q_[0] = '\r';
    q_[1] = '\n';
    q_ += 2;
  }
  void EndLine() {
    Break();
    *e_++ = Offset();
  }
  // Records the end of a line that was copied as part of a larger block.
  void MarkEnd(std::size_t offset) { *e_++ = offset; }
  std::size_t Offset() const { return static_cast<std::size_t>(q_ - space_.base); }
  void Finish() { out_.Commit(q_, e_); }

 private:
  LineList& out_;
  LineList::Space space_;
  char* q_;
  std::size_t* e_;
};

// Applies rule(line, writer) to every line; each rule writes exactly one line without its break.
// `bytes` bounds the output without the line breaks.
template <typename Rule>
LineList MapLines(std::span<const std::string_view> lines, std::size_t bytes, Rule rule) {
  LineList out;
  Writer w(out, bytes + 2 * lines.size(), lines.size());
  for (auto line : lines) {
    rule(line, w);
    w.EndLine();
  }
  w.Finish();
  return out;
}

// Calls f(a, b) for each run of lines [a, b) that lie back to back in one buffer with CR LF
// between them, as the line model leaves them: a run is searched and copied as one piece, and a
// match cannot reach into the breaks of a pattern that cannot match CR or LF. With join false
// every line is a run of its own.
template <typename F>
void ForEachRun(std::span<const std::string_view> lines, bool join, F f) {
  std::size_t a = 0;
  while (a < lines.size()) {
    std::size_t b = a + 1;
    while (join && b < lines.size()) {
      const char* end = EndOf(lines[b - 1]);
      if (!end || reinterpret_cast<std::uintptr_t>(lines[b].data()) != reinterpret_cast<std::uintptr_t>(end) + 2 ||
          end[0] != '\r' || end[1] != '\n')
        break;
      ++b;
    }
    f(a, b);
    a = b;
  }
}

// Copies lines [a, b) of one run as one block, each followed by its break.
void CopyBlock(std::span<const std::string_view> lines, std::size_t a, std::size_t b, Writer& w) {
  const char* src = lines[a].data();
  const std::size_t at = w.Offset();
  w.Put(src, static_cast<std::size_t>(EndOf(lines[b - 1]) - src));
  for (std::size_t k = a; k < b; ++k) w.MarkEnd(at + static_cast<std::size_t>(EndOf(lines[k]) - src) + 2);
  w.Break();
}

// Byte maps that keep CR and LF and give a line's first byte unchanged can run over whole runs.
template <typename BlockMap>
LineList MapRuns(std::span<const std::string_view> lines, BlockMap map) {
  LineList out;
  Writer w(out, TotalBytes(lines) + 2 * lines.size(), lines.size());
  ForEachRun(lines, true, [&](std::size_t a, std::size_t b) {
    const char* src = lines[a].data();
    const auto len = static_cast<std::size_t>(EndOf(lines[b - 1]) - src);
    const std::size_t at = w.Offset();
    if (len) map(src, len, w.Raw(len));
    for (std::size_t k = a; k < b; ++k) w.MarkEnd(at + static_cast<std::size_t>(EndOf(lines[k]) - src) + 2);
    w.Break();
  });
  w.Finish();
  return out;
}

#if ZEILOMAT_SIMD_X86
// (c - From) < 26 unsigned, as a signed compare after moving the range to the bottom.
template <char From>
__attribute__((target("avx2"))) std::size_t MapAsciiCaseAvx2(const char* src, std::size_t n, char* dst) {
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(128 - From));
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(-128 + 26));
  const __m256i bit = _mm256_set1_epi8(32);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i letter = _mm256_and_si256(_mm256_cmpgt_epi8(limit, _mm256_add_epi8(v, shift)), bit);
    const __m256i r = From == 'a' ? _mm256_sub_epi8(v, letter) : _mm256_add_epi8(v, letter);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
  }
  return i;
}
#endif

// a-z to A-Z (from 'a', by -32) or A-Z to a-z (from 'A', by +32), many bytes at a time.
template <char From>
void MapAsciiCase(const char* src, std::size_t n, char* dst) {
  std::size_t i = 0;
#if ZEILOMAT_SIMD_X86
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
    if (!set.high[u >> 4]) set.high[u >> 4] = static_cast<unsigned char>(1u << bits++);
    set.low[u & 15] = static_cast<unsigned char>(set.low[u & 15] | set.high[u >> 4]);
  }
  return set;
}
constexpr NibbleSet kSeparatorNibbles = SeparatorNibbles();
static_assert(kSeparatorNibbles.high[8] == 0 && kSeparatorNibbles.high[15] == 0, "separators are ASCII");

#if ZEILOMAT_SIMD_X86
__attribute__((target("avx2"))) std::size_t CapitalizeAvx2(const char* src, std::size_t n, char* dst, std::size_t j) {
  const auto& t = kSeparatorNibbles;
  const __m256i high = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.high.data())));
  const __m256i low = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.low.data())));
  const __m256i nibble = _mm256_set1_epi8(15);
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(128 - 'a'));
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(-128 + 26));
  const __m256i bit = _mm256_set1_epi8(32);
  for (; j + 32 <= n; j += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j));
    const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j - 1));
    const __m256i classes =
        _mm256_and_si256(_mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(prev, 4), nibble)),
                         _mm256_shuffle_epi8(low, _mm256_and_si256(prev, nibble)));
    const __m256i notSeparator = _mm256_cmpeq_epi8(classes, _mm256_setzero_si256());
    const __m256i lower = _mm256_and_si256(_mm256_cmpgt_epi8(limit, _mm256_add_epi8(v, shift)), bit);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), _mm256_sub_epi8(v, _mm256_andnot_si256(notSeparator, lower)));
  }
  return j;
}
#endif

// Raises a-z after a word separator; the first byte has no predecessor and stays.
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

const FoldTable& LowerAsciiTable() {
  static const FoldTable table = [] {
    FoldTable t{};
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(LowerAsciiChar(static_cast<char>(b)));
    return t;
  }();
  return table;
}

// Runs may be searched whole only when no match can take in a line break.
bool MayJoinRuns(const PatternSearch& search) { return !search.CanMatch('\r') && !search.CanMatch('\n'); }

// Kinds 2 and 3 evaluated in 64-bit so that no count overflows. A negative count repeats up to
// |n| - 1 bytes of a line, so the bound then is twice the input.
std::size_t AnchorCountBound(std::span<const std::string_view> lines, std::int64_t n) {
  return n < 0 ? 2 * TotalBytes(lines) : TotalBytes(lines);
}

LineList DeleteCharsBeforeChar(std::span<const std::string_view> lines, std::int64_t n, char anchor) {
  return MapLines(lines, AnchorCountBound(lines, n), [&](std::string_view line, Writer& out) {
    const std::size_t at = FindChar(line, anchor);
    if (at == std::string_view::npos) return out.Put(line);
    const auto p = static_cast<std::int64_t>(at) + 1;
    const auto len = static_cast<std::int64_t>(line.size());
    out.Put(SubView(line, 1, p - n - 1));
    out.Put(SubView(line, p, len - p + 1));
  });
}

LineList DeleteCharsAfterChar(std::span<const std::string_view> lines, std::int64_t n, char anchor) {
  return MapLines(lines, AnchorCountBound(lines, n), [&](std::string_view line, Writer& out) {
    const std::size_t at = FindChar(line, anchor);
    if (at == std::string_view::npos) return out.Put(line);
    const auto p = static_cast<std::int64_t>(at) + 1;
    const auto len = static_cast<std::int64_t>(line.size());
    out.Put(SubView(line, 1, p));
    out.Put(SubView(line, p + n + 1, len - n - 1));
  });
}

// The number of non-overlapping matches, an upper bound for both replace operations.
std::size_t CountMatches(std::span<const std::string_view> lines, const PatternSearch& search, bool join) {
  std::size_t count = 0;
  ForEachRun(lines, join, [&](std::size_t a, std::size_t b) {
    search.Scan(lines[a].data(), EndOf(lines[b - 1]), [&](const char* hit) {
      ++count;
      return hit + search.size();
    });
  });
  return count;
}

LineList Replace(std::span<const std::string_view> lines, const OperationParams& params, bool all) {
  const std::string_view newText = params.Text2;
  // With ignoreCase the matching runs on UpperLocale of line and pattern, which keeps lengths.
  const PatternSearch search(params.Text1, params.MatchCase ? nullptr : &UpperLocaleTable());
  const std::size_t oldSize = search.size();
  const bool join = MayJoinRuns(search);
  std::size_t bound = TotalBytes(lines);
  if (newText.size() > oldSize) bound += CountMatches(lines, search, join) * (newText.size() - oldSize);

  LineList out;
  Writer w(out, bound + 2 * lines.size(), lines.size());
  ForEachRun(lines, join, [&](std::size_t a, std::size_t b) {
    const char* const end = EndOf(lines[b - 1]);
    const char* copyFrom = lines[a].data();  // the next input byte not yet written
    std::size_t i = a;                       // the first line not yet closed
    // Closes the lines that end before `limit`: they are complete.
    auto closeBefore = [&](const char* limit) {
      std::size_t k = i;
      while (k < b && EndOf(lines[k]) <= limit) ++k;
      if (k == i) return;
      const std::size_t at = w.Offset();
      w.Put(copyFrom, static_cast<std::size_t>(EndOf(lines[k - 1]) - copyFrom));
      for (std::size_t j = i; j < k; ++j) w.MarkEnd(at + static_cast<std::size_t>(EndOf(lines[j]) - copyFrom) + 2);
      w.Break();
      copyFrom = k < b ? lines[k].data() : end;
      i = k;
    };
    search.Scan(copyFrom, end, [&](const char* hit) {
      closeBefore(hit);
      w.Put(copyFrom, static_cast<std::size_t>(hit - copyFrom));
      w.Put(newText);
      copyFrom = hit + oldSize;
      // Once per line: the search goes on behind the line (the break cannot match).
      return all ? copyFrom : EndOf(lines[i]);
    });
    closeBefore(end);
  });
  w.Finish();
  return out;
}

LineList NumberLines(std::span<const std::string_view> lines, std::string_view separator, std::int64_t firstNumber) {
  std::int64_t number = firstNumber - 1;
  return MapLines(lines, TotalBytes(lines) + lines.size() * (separator.size() + 20),
                  [&](std::string_view line, Writer& out) {
                    ++number;
                    char digits[24];
                    char* p = digits;
                    if (number <= 9) *p++ = '0';
                    p = std::to_chars(p, digits + sizeof digits, number).ptr;
                    out.Put(digits, static_cast<std::size_t>(p - digits));
                    out.Put(separator);
                    out.Put(line);
                  });
}

LineList SortLines(std::span<const std::string_view> lines) {
  const std::vector<std::uint32_t> order = SortOrder(lines);
  LineList out;
  Writer w(out, TotalBytes(lines) + 2 * lines.size(), lines.size());
  for (const std::uint32_t i : order) {
    w.Put(lines[i]);
    w.EndLine();
  }
  w.Finish();
  return out;
}

LineList FilterLines(std::span<const std::string_view> lines, const OperationParams& params, bool keepMatching) {
  // Without MatchCase only A-Z are folded, on both sides.
  const PatternSearch search(params.Text1, params.MatchCase ? nullptr : &LowerAsciiTable());
  LineList out;
  Writer w(out, TotalBytes(lines) + 2 * lines.size(), lines.size());
  ForEachRun(lines, MayJoinRuns(search), [&](std::size_t a, std::size_t b) {
    const char* const end = EndOf(lines[b - 1]);
    // Kept lines are gathered into blocks of neighbours and copied whole.
    std::size_t blockStart = a, blockEnd = a;
    auto keep = [&](std::size_t k0, std::size_t k1) {
      if (k0 == k1) return;
      if (k0 != blockEnd) {
        if (blockEnd > blockStart) CopyBlock(lines, blockStart, blockEnd, w);
        blockStart = k0;
      }
      blockEnd = k1;
    };
    std::size_t i = a;  // the first line not yet decided
    search.Scan(lines[a].data(), end, [&](const char* hit) {
      std::size_t k = i;
      while (EndOf(lines[k]) <= hit) ++k;
      // Lines i .. k-1 do not match; line k does.
      if (keepMatching) keep(k, k + 1);
      else keep(i, k);
      i = k + 1;
      return i < b ? lines[i].data() : end;
    });
    if (!keepMatching) keep(i, b);
    if (blockEnd > blockStart) CopyBlock(lines, blockStart, blockEnd, w);
  });
  w.Finish();
  return out;
}

}  // namespace

ParamVerdict CheckParams(std::int32_t kind, const OperationParams& params) {
  if (kind < 0 || kind >= OperationCount) return {false, std::nullopt};
  const std::string_view t1 = params.Text1;
  const std::string_view t2 = params.Text2;
  const auto refuse = [](std::string_view message) { return ParamVerdict{false, std::string(message)}; };
  switch (static_cast<OperationKind>(kind)) {
    case K::DeleteCharsAtStart:
    case K::DeleteCharsAtEnd: {
      const auto n = ParseInt(t1);
      if (!n) return refuse(MsgCountNotInteger);
      if (*n < 1) return refuse(MsgCountTooSmall);
      break;
    }
    case K::DeleteCharsBeforeChar:
    case K::DeleteCharsAfterChar:
      if (t1.empty() || t2.size() != 1) return refuse(MsgNumberAndCharMissing);
      if (!ParseInt(t1)) return refuse(MsgNumberNotInteger);
      break;
    case K::InsertAtStart:
    case K::InsertAtEnd:
      if (t1.empty()) return refuse(MsgTextMissing);
      break;
    case K::InsertBeforeChar:
    case K::InsertAfterChar:
      if (t1.empty() || t2.size() != 1) return refuse(MsgTextAndCharMissing);
      break;
    case K::DeleteAllBeforeChar:
    case K::DeleteAllAfterChar:
      if (t1.size() != 1) return refuse(MsgSingleCharMissing);
      break;
    case K::ReplaceOncePerLine:
    case K::ReplaceAll:
      if (t1.empty()) return refuse(MsgOldTextMissing);
      break;
    case K::DeleteLinesContaining:
      if (t1.empty()) return {false, std::nullopt};
      break;
    case K::DeleteLinesNotContaining:
      if (t1.empty()) return refuse(MsgFilterTextMissing);
      break;
    case K::NumberLines:
    case K::ToUpperCase:
    case K::ToLowerCase:
    case K::CapitalizeWords:
    case K::SortLines:
      break;
  }
  return {};
}

TransformResult TransformLines(std::int32_t kind, std::span<const std::string_view> lines,
                               const OperationParams& params) {
  return TransformLines(kind, lines, params, 1);
}

namespace {

// Runs the rule of `kind` on parameters that CheckParams accepted.
LineList RunRule(std::int32_t kind, std::span<const std::string_view> lines, const OperationParams& params,
                 std::int64_t firstLineNumber) {
  const std::string_view t1 = params.Text1;
  const std::string_view t2 = params.Text2;
  switch (static_cast<OperationKind>(kind)) {
    case K::DeleteCharsAtStart:
    case K::DeleteCharsAtEnd: {
      const std::int64_t count = *ParseInt(t1);
      const bool atStart = kind == static_cast<std::int32_t>(K::DeleteCharsAtStart);
      return MapLines(lines, TotalBytes(lines), [&](std::string_view line, Writer& o) {
        const auto len = static_cast<std::int64_t>(line.size());
        o.Put(atStart ? SubView(line, count + 1, len - count) : SubView(line, 1, len - count));
      });
    }
    case K::DeleteCharsBeforeChar:
      return DeleteCharsBeforeChar(lines, *ParseInt(t1), t2[0]);
    case K::DeleteCharsAfterChar:
      return DeleteCharsAfterChar(lines, *ParseInt(t1), t2[0]);
    case K::InsertAtStart:
      return MapLines(lines, TotalBytes(lines) + lines.size() * t1.size(), [&](std::string_view line, Writer& o) {
        o.Put(t1);
        o.Put(line);
      });
    case K::InsertAtEnd:
      return MapLines(lines, TotalBytes(lines) + lines.size() * t1.size(), [&](std::string_view line, Writer& o) {
        o.Put(line);
        o.Put(t1);
      });
    case K::InsertBeforeChar:
    case K::InsertAfterChar: {
      const char anchor = t2[0];
      // A line without the anchor gets the text in front (the insert point falls to position 1).
      const std::size_t shift = kind == static_cast<std::int32_t>(K::InsertAfterChar) ? 1 : 0;
      return MapLines(lines, TotalBytes(lines) + lines.size() * t1.size(), [&](std::string_view line, Writer& o) {
        const std::size_t at = FindChar(line, anchor);
        const std::size_t cut = at == std::string_view::npos ? 0 : at + shift;
        o.Put(line.substr(0, cut));
        o.Put(t1);
        o.Put(line.substr(cut));
      });
    }
    case K::DeleteAllBeforeChar:
    case K::DeleteAllAfterChar: {
      const char anchor = t1[0];
      const bool before = kind == static_cast<std::int32_t>(K::DeleteAllBeforeChar);
      return MapLines(lines, TotalBytes(lines), [&](std::string_view line, Writer& o) {
        const std::size_t at = FindChar(line, anchor);
        if (at == std::string_view::npos) return o.Put(line);
        o.Put(before ? line.substr(at + 1) : line.substr(0, at + 1));
      });
    }
    case K::ReplaceOncePerLine:
    case K::ReplaceAll:
      return Replace(lines, params, kind == static_cast<std::int32_t>(K::ReplaceAll));
    case K::NumberLines:
      return NumberLines(lines, t1, firstLineNumber);
    case K::ToUpperCase:
      return MapRuns(lines, MapAsciiCase<'a'>);
    case K::ToLowerCase:
      return MapRuns(lines, MapAsciiCase<'A'>);
    case K::CapitalizeWords:
      return MapRuns(lines, CapitalizeBlock);
    case K::SortLines:
      return SortLines(lines);
    case K::DeleteLinesContaining:
      return FilterLines(lines, params, false);
    case K::DeleteLinesNotContaining:
      return FilterLines(lines, params, true);
  }
  return {};
}

// Below this many lines a run stays on the calling thread.
constexpr std::size_t ParallelMinLines = std::size_t{1} << 16;

}  // namespace

TransformResult TransformLines(std::int32_t kind, std::span<const std::string_view> lines,
                               const OperationParams& params, std::int64_t firstLineNumber) {
  const ParamVerdict verdict = CheckParams(kind, params);
  if (!verdict.Accepted) return TransformResult{LineList{}, verdict.Message};
  // Every rule but the sort treats each line on its own, so a long list can be cut into slices
  // that run side by side and are joined in order. That pays only for the rules that search each
  // line: the others cost little more than writing the output, which a join would do twice. The
  // sort parallelises its keys itself.
  const bool searches = (kind >= static_cast<std::int32_t>(K::DeleteCharsBeforeChar) &&
                         kind <= static_cast<std::int32_t>(K::DeleteCharsAfterChar)) ||
                        (kind >= static_cast<std::int32_t>(K::InsertBeforeChar) &&
                         kind <= static_cast<std::int32_t>(K::ReplaceAll)) ||
                        kind == static_cast<std::int32_t>(K::DeleteLinesContaining) ||
                        kind == static_cast<std::int32_t>(K::DeleteLinesNotContaining);
  const std::size_t slices = std::min<std::size_t>({HardwareThreads(), 8, lines.size() / (ParallelMinLines / 2)});
  if (!searches || slices < 2) return TransformResult{RunRule(kind, lines, params, firstLineNumber), std::nullopt};

  std::vector<LineList> parts(slices);
  RunSlices(slices, [&](std::size_t t) {
    const std::size_t begin = lines.size() * t / slices, end = lines.size() * (t + 1) / slices;
    parts[t] = RunRule(kind, lines.subspan(begin, end - begin), params,
                       firstLineNumber + static_cast<std::int64_t>(begin));
  });
  return TransformResult{LineList::Join(parts), std::nullopt};
}

TransformResult TransformLines(std::int32_t kind, const std::vector<std::string>& lines,
                               const OperationParams& params) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  return TransformLines(kind, std::span<const std::string_view>(views), params);
}

}  // namespace zeilomat
