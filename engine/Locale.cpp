#include "Locale.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Cp1252.h"
#include "TextPrimitives.h"

namespace zeilomat {

const std::array<unsigned char, 256>& UpperLocaleTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const UChar32 upper = u_toupper(Cp1252Char(static_cast<unsigned char>(b)));
      const int mapped = upper <= 0xFFFF ? Cp1252Byte(static_cast<char16_t>(upper)) : -1;
      t[b] = static_cast<unsigned char>(mapped >= 0 ? mapped : b);
    }
    return t;
  }();
  return table;
}

void UpperLocaleInPlace(char* data, std::size_t size) {
  const auto& table = UpperLocaleTable();
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(table[static_cast<unsigned char>(data[i])]);
}

std::string UpperLocale(std::string_view text) {
  std::string r(text);
  UpperLocaleInPlace(r.data(), r.size());
  return r;
}

std::string ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText,
                        bool allOccurrences, bool ignoreCase) {
  if (oldText.empty()) return std::string(text);
  std::string foldedText;
  std::string foldedOld;
  std::string_view searchText = text;
  std::string_view pattern = oldText;
  if (ignoreCase) {
    foldedText = UpperLocale(text);
    foldedOld = UpperLocale(oldText);
    searchText = foldedText;
    pattern = foldedOld;
  }
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t hit = searchText.find(pattern, at);
    if (hit == std::string_view::npos) break;
    result.append(text.substr(at, hit - at));
    result.append(newText);
    at = hit + oldText.size();
    if (!allOccurrences) break;
  }
  if (at < text.size()) result.append(text.substr(at));
  return result;
}

// ---- Collation ------------------------------------------------------------------------------

namespace {

std::string LocaleFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      std::string locale(value);
      // "de_DE.UTF-8@euro" names the collation de_DE.
      locale = locale.substr(0, locale.find_first_of(".@"));
      if (locale == "C" || locale == "POSIX") return {};
      return locale;
    }
  }
  return {};
}

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

struct CollationState {
  std::mutex mutex;
  std::string requested;  // empty: from the environment
  std::string active;
  CollatorPtr collator;
};

CollationState& State() {
  static CollationState state;
  return state;
}

CollatorPtr OpenCollator(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  // The root collation for an empty name: en_US_POSIX's tailoring would sort A-Z before a-z.
  UCollator* c = ucol_open(locale.empty() ? "" : locale.c_str(), &status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    c = ucol_open("", &status);
  }
  if (U_FAILURE(status) || !c) throw std::runtime_error("ICU cannot open a collator");
  ucol_setStrength(c, UCOL_SECONDARY);
  return CollatorPtr(c);
}

// The shared collator, opened on first use. ICU's collators are safe for concurrent const use.
const UCollator* SharedCollator() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.collator) {
    s.active = s.requested.empty() ? LocaleFromEnvironment() : s.requested;
    s.collator = OpenCollator(s.active);
  }
  return s.collator.get();
}

}  // namespace

void SetCollationLocale(std::string_view icuLocale) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.requested = std::string(icuLocale);
  s.collator.reset();
}

std::string CollationLocale() {
  SharedCollator();
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.active;
}

int CompareTextLocale(std::string_view a, std::string_view b) {
  const UCollator* collator = SharedCollator();
  const std::u16string ua = Cp1252ToUtf16(a);
  const std::u16string ub = Cp1252ToUtf16(b);
  const UCollationResult r = ucol_strcoll(collator, reinterpret_cast<const UChar*>(ua.data()),
                                          static_cast<int32_t>(ua.size()), reinterpret_cast<const UChar*>(ub.data()),
                                          static_cast<int32_t>(ub.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

namespace {

// One line's sort key: the first 16 bytes inline for cheap comparisons, the rest in its chunk.
// Keys end in a 00 byte that occurs nowhere else, so no key is a prefix of another and zero
// padding keeps the inline order.
struct KeyRef {
  std::uint64_t head;  // key bytes 0-7, big-endian
  std::uint64_t next;  // key bytes 8-15
  const std::uint8_t* key;
  std::uint32_t length;
  std::uint32_t index;
};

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
void KeyAndSort(const UCollator* collator, std::span<const std::string_view> lines, std::size_t begin,
                std::size_t end, std::vector<std::uint8_t>& bytes, std::vector<KeyRef>& refs) {
  std::u16string utf16;
  std::size_t estimate = 0;
  for (std::size_t i = begin; i < end; ++i) estimate += lines[i].size() * 2 + 4;
  bytes.reserve(estimate);
  std::vector<std::uint32_t> offsets(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const std::string_view line = lines[i];
    utf16.resize(line.size());
    Cp1252ToUtf16(line, utf16.data());
    const auto* src = reinterpret_cast<const UChar*>(utf16.data());
    const auto srcLen = static_cast<int32_t>(utf16.size());
    const std::size_t at = bytes.size();
    const std::size_t room = line.size() * 2 + 16;
    bytes.resize(at + room);
    auto n = static_cast<std::size_t>(ucol_getSortKey(collator, src, srcLen, bytes.data() + at, static_cast<int32_t>(room)));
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
  std::sort(refs.begin() + static_cast<std::ptrdiff_t>(begin), refs.begin() + static_cast<std::ptrdiff_t>(end), KeyLess);
}

template <typename F>
void RunParallel(std::size_t count, F f) {
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < count; ++t) workers.emplace_back(f, t);
  f(std::size_t{0});
  for (auto& w : workers) w.join();
}

}  // namespace

std::vector<std::uint32_t> SortOrder(std::span<const std::string_view> lines) {
  std::vector<std::uint32_t> order(lines.size());
  if (lines.size() < 2) {
    for (std::size_t i = 0; i < lines.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    return order;
  }
  const UCollator* collator = SharedCollator();
  std::vector<KeyRef> refs(lines.size());

  // Keys dominate the cost: large lists are keyed and sorted in slices on several threads, and
  // the sorted slices are merged pairwise, also in parallel.
  const std::size_t hw = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min<std::size_t>({hw, 16, lines.size() / 20000 + 1});
  std::vector<std::size_t> bounds(threads + 1);
  for (std::size_t t = 0; t <= threads; ++t) bounds[t] = lines.size() * t / threads;
  std::vector<std::vector<std::uint8_t>> keyBytes(threads);
  RunParallel(threads, [&](std::size_t t) {
    KeyAndSort(collator, lines, bounds[t], bounds[t + 1], keyBytes[t], refs);
  });

  // The merges move 4-byte positions into refs rather than the refs themselves, which keeps the
  // memory for them small; each slice of refs is already in order.
  std::vector<std::uint32_t> spare(threads > 1 ? lines.size() : 0);
  for (std::size_t i = 0; i < lines.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t>* from = &order;
  std::vector<std::uint32_t>* to = &spare;
  const auto less = [&](std::uint32_t x, std::uint32_t y) { return KeyLess(refs[x], refs[y]); };
  while (bounds.size() > 2) {
    const std::size_t runs = bounds.size() - 1;
    RunParallel((runs + 1) / 2, [&](std::size_t pair) {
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
  for (std::size_t i = 0; i < lines.size(); ++i) order[i] = refs[(*from)[i]].index;
  return order;
}

}  // namespace zeilomat
