// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/SortOrder.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/Cp1252.h"
#include "engine/Locale.h"
#include "engine/Parallel.h"
#include "engine/Utf8Chars.h"
#include "engine/internal/OutputWriter.h"
#include "engine/internal/SharedCollator.h"

namespace zeilomat {

namespace {

// ---- The collation of code page 1252 text from per-byte weights ------------------------------
//
// At secondary strength ICU orders two texts by their sequences of primary weights and then by
// their sequences of secondary weights. When none of the 256 characters of the code page takes
// part in a contraction or a context, the sequences of a text are those of its characters one
// after another, so a table per byte gives the order without ICU's work per line. The table is
// used only after it has given the same collation elements as ICU for every text of one and two
// characters and the same order for a sample of longer texts; otherwise the sort keeps ICU's keys.

struct ByteWeights {
  // The weights of each byte's collation elements as ranks from 1 among all weights of the code
  // page (0 stands for the end of a text); at most four of each per byte.
  std::array<std::array<std::uint16_t, 4>, 256> primary{}, secondary{};
  std::array<std::uint8_t, 256> primaryCount{}, secondaryCount{};
  int primaryBits = 16;                  // 8 when every primary rank fits a byte
  std::vector<std::uint32_t> primaries;  // the distinct primary weights, ascending: rank - 1
  // Pairs of bytes that ICU takes as one unit (a contraction, such as l with a middle dot in the
  // root collation), as b1 << 8 | b2, ascending; a text holding one is compared by ICU itself.
  std::vector<std::uint16_t> pairs;
  std::vector<unsigned char> pairEnds;  // the distinct second bytes of those pairs

  bool HoldsPair(std::string_view text) const {
    for (const unsigned char second : pairEnds) {
      const char* p = text.data();
      const char* const end = p + text.size();
      while (p < end) {
        const auto* hit = static_cast<const char*>(std::memchr(p, second, static_cast<std::size_t>(end - p)));
        if (!hit) break;
        if (hit > text.data()) {
          const auto key = static_cast<std::uint16_t>(static_cast<unsigned char>(hit[-1]) << 8 | second);
          if (std::binary_search(pairs.begin(), pairs.end(), key)) return true;
        }
        p = hit + 1;
      }
    }
    return false;
  }
};

// The collation elements of a text as ICU's iterator gives them: 32-bit halves, a continuation
// half (low bits 11) carrying the low parts of the weights of the element before it.
struct Element {
  std::uint32_t primary;
  std::uint32_t secondary;
};

bool Elements(UCollationElements* iterator, const UChar* text, int32_t length, std::vector<Element>& out) {
  UErrorCode status = U_ZERO_ERROR;
  ucol_setText(iterator, text, length, &status);
  out.clear();
  for (;;) {
    const int32_t ce = ucol_next(iterator, &status);
    if (U_FAILURE(status)) return false;
    if (ce == UCOL_NULLORDER) return true;
    const auto half = static_cast<std::uint32_t>(ce);
    if ((half & 0xC0) == 0xC0 && !out.empty()) {
      out.back().primary |= half >> 16;
      out.back().secondary |= (half >> 8) & 0xFF;
    } else if (half != 0) {
      out.push_back({half & 0xFFFF0000u, half & 0xFF00u});
    }
  }
}

class WeightCursor {
 public:
  WeightCursor(std::string_view text, const std::array<std::array<std::uint16_t, 4>, 256>& weights,
               const std::array<std::uint8_t, 256>& counts)
      : p_(reinterpret_cast<const unsigned char*>(text.data())),
        end_(p_ + text.size()),
        weights_(weights),
        counts_(counts) {}
  // The next rank, 0 at the end.
  std::uint16_t Next() {
    while (left_ == 0) {
      if (p_ == end_) return 0;
      current_ = weights_[*p_].data();
      left_ = counts_[*p_];
      ++p_;
    }
    --left_;
    return *current_++;
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
  const std::array<std::array<std::uint16_t, 4>, 256>& weights_;
  const std::array<std::uint8_t, 256>& counts_;
  const std::uint16_t* current_ = nullptr;
  int left_ = 0;
};

int CompareLevel(std::string_view a, std::string_view b, const std::array<std::array<std::uint16_t, 4>, 256>& weights,
                 const std::array<std::uint8_t, 256>& counts) {
  WeightCursor x(a, weights, counts), y(b, weights, counts);
  for (;;) {
    const std::uint16_t u = x.Next(), v = y.Next();
    if (u != v) return u < v ? -1 : 1;
    if (u == 0) return 0;
  }
}

int CompareByWeights(const ByteWeights& w, std::string_view a, std::string_view b) {
  if (const int r = CompareLevel(a, b, w.primary, w.primaryCount)) return r;
  return CompareLevel(a, b, w.secondary, w.secondaryCount);
}

// The sample texts of the check: a fixed mix of letters, umlauts, digits, blanks and signs.
std::string SampleText(std::uint64_t& state) {
  static constexpr std::string_view alphabet =
      "aAbBeEsSzZ \xE4\xC4\xF6\xD6\xFC\xDC\xDF\xE9\xE8\xC9\xE0\xE5\xE6\xF8\xF1\xE7\x8A\x9A\x9F\xFF"
      "0123456789-_.,:;'\"()/\t\x01\xAD\x96\x85";
  std::string text;
  state = state * 6364136223846793005u + 1442695040888963407u;
  const std::size_t length = (state >> 33) % 9;
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    text.push_back(alphabet[(state >> 33) % alphabet.size()]);
  }
  return text;
}

// Only the plain secondary-strength order is modelled.
bool IsPlainSecondary(const UCollator* collator) {
  UErrorCode status = U_ZERO_ERROR;
  const bool plain = ucol_getStrength(collator) == UCOL_SECONDARY &&
                     ucol_getAttribute(collator, UCOL_FRENCH_COLLATION, &status) == UCOL_OFF &&
                     ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) == UCOL_NON_IGNORABLE &&
                     ucol_getAttribute(collator, UCOL_CASE_LEVEL, &status) == UCOL_OFF &&
                     ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) == UCOL_OFF;
  return U_SUCCESS(status) && plain;
}

// The collation elements of each of the 256 characters alone; false when ICU fails.
bool SingleElements(UCollationElements* iterator, std::array<std::vector<Element>, 256>& single) {
  for (int b = 0; b < 256; ++b) {
    const UChar ch = Cp1252Char(static_cast<unsigned char>(b));
    if (!Elements(iterator, &ch, 1, single[static_cast<std::size_t>(b)])) return false;
  }
  return true;
}

// A contraction or context of three or more of these characters is not modelled: true when the
// collator has one, or when ICU fails.
bool HasLongContraction(const UCollator* collator) {
  UErrorCode status = U_ZERO_ERROR;
  USet* contractions = uset_openEmpty();
  std::unique_ptr<USet, void (*)(USet*)> setCloser(contractions, uset_close);
  ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
  if (U_FAILURE(status)) return true;
  UChar text[64];
  for (int32_t i = 0, n = uset_getItemCount(contractions); i < n; ++i) {
    UChar32 start = 0, end = 0;
    const int32_t length = uset_getItem(contractions, i, &start, &end, text, 64, &status);
    if (U_FAILURE(status)) return true;
    bool inCodePage = length >= 3;
    for (int32_t k = 0; k < length && inCodePage; ++k) inCodePage = Cp1252Byte(static_cast<char16_t>(text[k])) >= 0;
    if (inCodePage) return true;
  }
  return false;
}

// Two characters in a row give the elements of the one and then of the other, or form a pair:
// the pairs go to w.pairs and w.pairEnds. False when ICU fails.
bool FindPairs(UCollationElements* iterator, const std::array<std::vector<Element>, 256>& single, ByteWeights& w) {
  std::vector<Element> pair;
  for (int b1 = 0; b1 < 256; ++b1) {
    for (int b2 = 0; b2 < 256; ++b2) {
      const UChar text[2] = {Cp1252Char(static_cast<unsigned char>(b1)), Cp1252Char(static_cast<unsigned char>(b2))};
      if (!Elements(iterator, text, 2, pair)) return false;
      const auto& e1 = single[static_cast<std::size_t>(b1)];
      const auto& e2 = single[static_cast<std::size_t>(b2)];
      bool concatenated = pair.size() == e1.size() + e2.size();
      for (std::size_t k = 0; k < pair.size() && concatenated; ++k) {
        const Element& e = k < e1.size() ? e1[k] : e2[k - e1.size()];
        concatenated = pair[k].primary == e.primary && pair[k].secondary == e.secondary;
      }
      if (concatenated) continue;
      w.pairs.push_back(static_cast<std::uint16_t>(b1 << 8 | b2));
      if (std::find(w.pairEnds.begin(), w.pairEnds.end(), b2) == w.pairEnds.end())
        w.pairEnds.push_back(static_cast<unsigned char>(b2));
    }
  }
  return true;
}

// Each byte's weights as ranks among all weights of the code page, into w.primary, w.secondary,
// their counts, w.primaryBits and w.primaries; false when they do not fit the table.
bool RankWeights(const std::array<std::vector<Element>, 256>& single, ByteWeights& w) {
  std::vector<std::uint32_t> primaries, secondaries;
  for (const auto& elements : single) {
    for (const Element& e : elements) {
      if (e.primary) primaries.push_back(e.primary);
      if (e.secondary) secondaries.push_back(e.secondary);
    }
  }
  auto rank = [](std::vector<std::uint32_t>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
  };
  rank(primaries);
  rank(secondaries);
  if (primaries.size() >= 0xFFFF || secondaries.size() >= 0xFFFF) return false;
  auto rankOf = [](const std::vector<std::uint32_t>& values, std::uint32_t v) {
    return static_cast<std::uint16_t>(std::lower_bound(values.begin(), values.end(), v) - values.begin() + 1);
  };
  w.primaryBits = primaries.size() < 0xFF ? 8 : 16;
  for (std::size_t b = 0; b < 256; ++b) {
    for (const Element& e : single[b]) {
      if (e.primary) {
        if (w.primaryCount[b] == 4) return false;
        w.primary[b][w.primaryCount[b]++] = rankOf(primaries, e.primary);
      }
      if (e.secondary) {
        if (w.secondaryCount[b] == 4) return false;
        w.secondary[b][w.secondaryCount[b]++] = rankOf(secondaries, e.secondary);
      }
    }
  }
  w.primaries = primaries;
  return true;
}

// The order of longer texts must agree with ICU's: a fixed sample of them, leaving out those
// that hold a pair.
bool AgreesWithIcu(const UCollator* collator, const ByteWeights& w) {
  std::uint64_t state = 0x5EED;
  for (int i = 0; i < 4000; ++i) {
    const std::string a = SampleText(state), b = SampleText(state);
    if (w.HoldsPair(a) || w.HoldsPair(b)) continue;
    const std::u16string ua = Cp1252ToUtf16(a), ub = Cp1252ToUtf16(b);
    const UCollationResult r =
        ucol_strcoll(collator, reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                     reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()));
    const int expected = r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
    if (CompareByWeights(w, a, b) != expected) return false;
  }
  return true;
}

// The table of `collator`, or empty when it cannot give ICU's order.
std::optional<ByteWeights> BuildByteWeights(const UCollator* collator) {
  if (!IsPlainSecondary(collator)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCollationElements, void (*)(UCollationElements*)> iterator(
      ucol_openElements(collator, nullptr, 0, &status), ucol_closeElements);
  if (U_FAILURE(status)) return std::nullopt;
  std::array<std::vector<Element>, 256> single;
  if (!SingleElements(iterator.get(), single) || HasLongContraction(collator)) return std::nullopt;
  ByteWeights w;
  if (!FindPairs(iterator.get(), single, w) || w.pairEnds.size() > 4) return std::nullopt;
  if (!RankWeights(single, w) || !AgreesWithIcu(collator, w)) return std::nullopt;
  return w;
}

// The byte table of one collator, once asked for; empty when it cannot serve.
struct WeightsCache {
  std::mutex mutex;
  std::optional<std::uint64_t> builtFor;  // the generation of the collator the table was built for
  std::shared_ptr<const ByteWeights> weights;
};

WeightsCache& Cache() {
  static WeightsCache cache;
  return cache;
}

// The table of the shared collator, built on first use; empty when it cannot serve.
std::shared_ptr<const ByteWeights> SharedByteWeights(const detail::SharedCollation& collation) {
  auto& c = Cache();
  std::lock_guard lock(c.mutex);
  if (c.builtFor != collation.generation) {
    c.weights.reset();
    if (auto built = BuildByteWeights(collation.collator)) c.weights = std::make_shared<const ByteWeights>(*built);
    c.builtFor = collation.generation;
  }
  return c.weights;
}

}  // namespace

namespace {

// One line's sort key, in one of two forms. From ICU's sort key (KeyAndSort, KeyLess): the first
// 16 bytes inline for cheap comparisons, the whole key in its chunk; keys end in a 00 byte that
// occurs nowhere else, so no key is a prefix of another and zero padding keeps the inline order.
// From the byte table (WeightPrefix, ExactPrefix, WeightLess): the first primary ranks inline,
// and key and length unused.
struct KeyRef {
  std::uint64_t head;  // key bytes 0-7, big-endian
  std::uint64_t next;  // key bytes 8-15
  const std::uint8_t* key;
  std::uint32_t index;        // of the line
  std::uint32_t length : 31;  // of the key, in bytes
  // Table only: the line holds a pair that the collation takes as one unit, so it is compared
  // by ICU. A bit beside length keeps a KeyRef at 32 bytes, which the sort moves.
  std::uint32_t holdsPair : 1;
};
static_assert(sizeof(KeyRef) == 32);

// Ties (equal keys) keep input order, so the result does not depend on the number of threads.
bool KeyLess(const KeyRef& a, const KeyRef& b) {
  if (a.head != b.head) return a.head < b.head;
  if (a.next != b.next) return a.next < b.next;
  const std::uint32_t n = std::min(a.length, b.length);
  if (n > 16) {
    if (const int c = std::memcmp(a.key + 16, b.key + 16, n - 16)) return c < 0;
  }
  if (a.length != b.length) return a.length < b.length;
  return a.index < b.index;
}

std::uint64_t BigEndian(const std::uint8_t* bytes, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t k = 0; k < 8; ++k) v = (v << 8) | (k < n ? bytes[k] : 0);
  return v;
}

// Keys lines [begin, end) into `bytes` and refs[begin, end), then sorts that range of refs.
void KeyAndSort(const UCollator* collator, std::span<const std::string_view> lines, std::size_t begin, std::size_t end,
                std::vector<std::uint8_t>& bytes, std::vector<KeyRef>& refs, bool utf8) {
  std::u16string utf16;
  std::size_t estimate = 0;
  for (std::size_t i = begin; i < end; ++i) estimate += lines[i].size() * 2 + 4;
  bytes.reserve(estimate);
  std::vector<std::uint32_t> offsets(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const std::string_view line = lines[i];
    if (utf8) {
      Utf8ToUtf16(line, utf16);
    } else {
      utf16.resize(line.size());
      Cp1252ToUtf16(line, utf16.data());
    }
    const auto* src = reinterpret_cast<const UChar*>(utf16.data());
    const auto srcLen = static_cast<int32_t>(utf16.size());
    const std::size_t at = bytes.size();
    const std::size_t room = line.size() * 2 + 16;
    bytes.resize(at + room);
    auto n =
        static_cast<std::size_t>(ucol_getSortKey(collator, src, srcLen, bytes.data() + at, static_cast<int32_t>(room)));
    if (n > room) {
      bytes.resize(at + n);
      ucol_getSortKey(collator, src, srcLen, bytes.data() + at, static_cast<int32_t>(n));
    }
    bytes.resize(at + n);
    offsets[i - begin] = static_cast<std::uint32_t>(at);
    refs[i].length = static_cast<std::uint32_t>(n);
    refs[i].index = static_cast<std::uint32_t>(i);
  }
  // The key bytes no longer move: point into them.
  for (std::size_t i = begin; i < end; ++i) {
    KeyRef& r = refs[i];
    r.key = bytes.data() + offsets[i - begin];
    r.head = BigEndian(r.key, r.length);
    r.next = r.length > 8 ? BigEndian(r.key + 8, r.length - 8) : 0;
  }
  std::sort(refs.begin() + static_cast<std::ptrdiff_t>(begin), refs.begin() + static_cast<std::ptrdiff_t>(end),
            KeyLess);
}

// The first 16 (8-bit ranks) or 8 primary ranks of a line, packed for the inline comparison.
void WeightPrefix(const ByteWeights& w, std::string_view line, KeyRef& ref) {
  WeightCursor cursor(line, w.primary, w.primaryCount);
  const int perWord = 64 / w.primaryBits;
  std::uint64_t words[2] = {0, 0};
  for (int k = 0; k < 2 * perWord; ++k) {
    const std::uint16_t r = cursor.Next();
    if (r == 0) break;
    words[k / perWord] |= static_cast<std::uint64_t>(r) << (64 - w.primaryBits * (k % perWord + 1));
  }
  ref.head = words[0];
  ref.next = words[1];
}

// The same prefix for a line holding a pair, from ICU's own elements of the line; false when a
// primary weight is not one of the table's.
bool ExactPrefix(const ByteWeights& w, UCollationElements* iterator, std::string_view line, KeyRef& ref) {
  const std::u16string utf16 = Cp1252ToUtf16(line);
  std::vector<Element> elements;
  if (!Elements(iterator, reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()), elements))
    return false;
  const int perWord = 64 / w.primaryBits;
  std::uint64_t words[2] = {0, 0};
  int k = 0;
  for (const Element& e : elements) {
    if (!e.primary) continue;
    const auto at = std::lower_bound(w.primaries.begin(), w.primaries.end(), e.primary);
    if (at == w.primaries.end() || *at != e.primary) return false;
    if (k == 2 * perWord) break;
    const auto r = static_cast<std::uint64_t>(at - w.primaries.begin() + 1);
    words[k / perWord] |= r << (64 - w.primaryBits * (k % perWord + 1));
    ++k;
  }
  ref.head = words[0];
  ref.next = words[1];
  return true;
}

// The table's order of two lines; a line holding a pair is compared by ICU.
bool WeightLess(const ByteWeights& w, std::span<const std::string_view> lines, const KeyRef& a, const KeyRef& b) {
  if (a.head != b.head) return a.head < b.head;
  if (a.next != b.next) return a.next < b.next;
  // Equal lines are common (empty ones, repeated short ones) and need no walk.
  const std::string_view x = lines[a.index], y = lines[b.index];
  if (x != y) {
    const int c = a.holdsPair || b.holdsPair ? CompareTextLocale(x, y) : CompareByWeights(w, x, y);
    if (c) return c < 0;
  }
  return a.index < b.index;
}

// The slices that SortOrder keys and sorts side by side: slice t holds lines [bounds[t],
// bounds[t + 1]). Keys dominate the cost, so large lists get several slices.
std::vector<std::size_t> SliceBounds(std::size_t lineCount) {
  const std::size_t threads = std::min<std::size_t>({HardwareThreads(), 16, lineCount / 20000 + 1});
  std::vector<std::size_t> bounds(threads + 1);
  for (std::size_t t = 0; t <= threads; ++t) bounds[t] = lineCount * t / threads;
  return bounds;
}

// Keys every slice of lines into refs by the table and sorts it by WeightLess. False when a line
// holding a pair has a primary weight that the table lacks: then refs are of no use.
bool SortSlicesByTable(const ByteWeights& w, const UCollator* collator, std::span<const std::string_view> lines,
                       const std::vector<std::size_t>& bounds, std::vector<KeyRef>& refs) {
  std::atomic<bool> tableFailed = false;
  RunSlices(bounds.size() - 1, [&](std::size_t t) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollationElements, void (*)(UCollationElements*)> iterator(
        ucol_openElements(collator, nullptr, 0, &status), ucol_closeElements);
    for (std::size_t i = bounds[t]; i < bounds[t + 1]; ++i) {
      KeyRef& ref = refs[i];
      ref.index = static_cast<std::uint32_t>(i);
      ref.holdsPair = w.HoldsPair(lines[i]);
      if (!ref.holdsPair)
        WeightPrefix(w, lines[i], ref);
      else if (U_FAILURE(status) || !ExactPrefix(w, iterator.get(), lines[i], ref))
        tableFailed = true;
    }
    if (tableFailed) return;
    std::sort(refs.begin() + static_cast<std::ptrdiff_t>(bounds[t]),
              refs.begin() + static_cast<std::ptrdiff_t>(bounds[t + 1]),
              [&](const KeyRef& a, const KeyRef& b) { return WeightLess(w, lines, a, b); });
  });
  return !tableFailed;
}

// Keys every slice of lines into refs by ICU's sort keys, kept in keyBytes (one per slice), and
// sorts it by KeyLess.
void SortSlicesByIcuKeys(const UCollator* collator, std::span<const std::string_view> lines,
                         const std::vector<std::size_t>& bounds, std::vector<std::vector<std::uint8_t>>& keyBytes,
                         std::vector<KeyRef>& refs, bool utf8 = false) {
  RunSlices(bounds.size() - 1,
            [&](std::size_t t) { KeyAndSort(collator, lines, bounds[t], bounds[t + 1], keyBytes[t], refs, utf8); });
}

// Merges the sorted slices of refs pairwise, also in parallel, into the indices of the lines in
// order. The merges move 4-byte positions into refs rather than the refs themselves, which keeps
// the memory for them small.
template <typename RefLess>
std::vector<std::uint32_t> MergeSlices(const std::vector<KeyRef>& refs, std::vector<std::size_t> bounds,
                                       RefLess refLess) {
  std::vector<std::uint32_t> order(refs.size());
  std::vector<std::uint32_t> spare(bounds.size() > 2 ? refs.size() : 0);
  for (std::size_t i = 0; i < refs.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t>* from = &order;
  std::vector<std::uint32_t>* to = &spare;
  const auto less = [&](std::uint32_t x, std::uint32_t y) { return refLess(refs[x], refs[y]); };
  while (bounds.size() > 2) {
    const std::size_t runs = bounds.size() - 1;
    RunSlices((runs + 1) / 2, [&](std::size_t pair) {
      const auto at = [](std::vector<std::uint32_t>* v, std::size_t i) {
        return v->begin() + static_cast<std::ptrdiff_t>(i);
      };
      const std::size_t b0 = bounds[2 * pair], b1 = bounds[std::min(2 * pair + 1, runs)],
                        b2 = bounds[std::min(2 * pair + 2, runs)];
      std::merge(at(from, b0), at(from, b1), at(from, b1), at(from, b2), at(to, b0), less);
    });
    std::vector<std::size_t> merged;
    for (std::size_t i = 0; i < bounds.size(); i += 2) merged.push_back(bounds[i]);
    if (merged.back() != bounds.back()) merged.push_back(bounds.back());
    bounds = std::move(merged);
    std::swap(from, to);
  }
  for (std::size_t i = 0; i < refs.size(); ++i) order[i] = refs[(*from)[i]].index;
  return order;
}

}  // namespace

std::vector<std::uint32_t> SortOrder(std::span<const std::string_view> lines) {
  if (lines.size() < 2) {
    std::vector<std::uint32_t> order(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    return order;
  }
  const detail::SharedCollation collation = detail::CurrentCollation();
  const UCollator* collator = collation.collator;
  // The byte table pays for its checks only on longer lists.
  const std::shared_ptr<const ByteWeights> table = lines.size() >= 4096 ? SharedByteWeights(collation) : nullptr;
  const ByteWeights* weights = table.get();

  // Large lists are keyed and sorted in slices on several threads, and the sorted slices merged.
  const std::vector<std::size_t> bounds = SliceBounds(lines.size());
  std::vector<KeyRef> refs(lines.size());
  std::vector<std::vector<std::uint8_t>> keyBytes(bounds.size() - 1);  // ICU's keys, that refs point into
  // A line the table cannot describe: every slice is keyed by ICU after all.
  if (weights && !SortSlicesByTable(*weights, collator, lines, bounds, refs)) weights = nullptr;
  if (!weights) SortSlicesByIcuKeys(collator, lines, bounds, keyBytes, refs);
  return MergeSlices(refs, bounds, [&](const KeyRef& a, const KeyRef& b) {
    return weights ? WeightLess(*weights, lines, a, b) : KeyLess(a, b);
  });
}

namespace {

struct Cp1252Lines {
  std::unique_ptr<char[]> bytes;
  std::vector<std::string_view> lines;
};

// The lines in code page 1252 when every one is valid UTF-8 of that repertoire, converted in
// slices side by side; each slice writes from its input offset on, which its output never passes.
std::optional<Cp1252Lines> AsCp1252(std::span<const std::string_view> lines) {
  const std::size_t slices = std::min<std::size_t>({HardwareThreads(), 16, lines.size() / 16384 + 1});
  std::vector<std::size_t> firstLine(slices + 1), firstByte(slices + 1);
  for (std::size_t t = 0; t <= slices; ++t) firstLine[t] = lines.size() * t / slices;
  for (std::size_t t = 0; t < slices; ++t)
    firstByte[t + 1] = firstByte[t] + detail::TotalBytes(lines.subspan(firstLine[t], firstLine[t + 1] - firstLine[t]));
  Cp1252Lines cp{std::unique_ptr<char[]>(new char[std::max<std::size_t>(firstByte[slices], 1)]),
                 std::vector<std::string_view>(lines.size())};
  std::atomic<bool> fits = true;
  RunSlices(slices, [&](std::size_t t) {
    char* out = cp.bytes.get() + firstByte[t];
    for (std::size_t i = firstLine[t]; i < firstLine[t + 1] && fits.load(std::memory_order_relaxed); ++i) {
      char* const end = CopyAsCp1252(lines[i], out);
      if (!end) {
        fits.store(false, std::memory_order_relaxed);
        return;
      }
      cp.lines[i] = std::string_view(out, static_cast<std::size_t>(end - out));
      out = end;
    }
  });
  if (!fits.load()) return std::nullopt;
  return cp;
}

}  // namespace

std::vector<std::uint32_t> SortOrder(std::span<const std::string_view> lines, TextEncoding encoding) {
  if (encoding == TextEncoding::Cp1252 || lines.size() < 2) return SortOrder(lines);
  // Text of the code page's repertoire (the common case) takes the code page's fast sort.
  if (const auto cp = AsCp1252(lines)) return SortOrder(cp->lines);
  const detail::SharedCollation collation = detail::CurrentCollation();
  const std::vector<std::size_t> bounds = SliceBounds(lines.size());
  std::vector<KeyRef> refs(lines.size());
  std::vector<std::vector<std::uint8_t>> keyBytes(bounds.size() - 1);
  SortSlicesByIcuKeys(collation.normalizing, lines, bounds, keyBytes, refs, true);
  return MergeSlices(refs, bounds, KeyLess);
}

// The byte table where it describes both lines, as the sort compares them; ICU otherwise, whose
// order the table gives where it serves.
struct SortComparison::Shared {
  detail::SharedCollation collation;
  std::shared_ptr<const ByteWeights> weights;
};

SortComparison::SortComparison() {
  auto shared = std::make_shared<Shared>();
  shared->collation = detail::CurrentCollation();
  shared->weights = SharedByteWeights(shared->collation);
  shared_ = std::move(shared);
}

int SortComparison::operator()(std::string_view a, std::string_view b) const {
  if (a == b) return 0;
  const ByteWeights* w = shared_->weights.get();
  if (w && !w->HoldsPair(a) && !w->HoldsPair(b)) return CompareByWeights(*w, a, b);
  return CompareTextLocale(a, b);
}

SortComparison::Key SortComparison::KeyOf(std::string_view line) const {
  Key key;
  key.line = line;
  const ByteWeights* w = shared_->weights.get();
  if (w && !w->HoldsPair(line)) {
    KeyRef ref{};
    WeightPrefix(*w, line, ref);
    key.head = ref.head;
    key.next = ref.next;
    key.byTable = true;
  }
  return key;
}

int SortComparison::operator()(const Key& a, const Key& b) const {
  // The first weights order the lines as the whole of them would, as in the sort itself.
  if (a.byTable && b.byTable) {
    if (a.head != b.head) return a.head < b.head ? -1 : 1;
    if (a.next != b.next) return a.next < b.next ? -1 : 1;
    if (a.line == b.line) return 0;
    return CompareByWeights(*shared_->weights, a.line, b.line);
  }
  if (a.line == b.line) return 0;
  return CompareTextLocale(a.line, b.line);
}

}  // namespace zeilomat
