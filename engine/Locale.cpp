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

namespace {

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

}  // namespace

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

struct KeyRef {
  std::uint64_t prefix;  // the first 8 key bytes, big-endian, for a cheap first comparison
  std::uint32_t offset;
  std::uint32_t chunk;
  std::uint32_t length;
  std::uint32_t index;
};

struct KeyChunk {
  std::vector<std::uint8_t> bytes;
};

void MakeKeys(const UCollator* collator, std::span<const std::string_view> lines, std::size_t begin,
              std::size_t end, std::uint32_t chunkIndex, KeyChunk& chunk, std::vector<KeyRef>& refs) {
  std::u16string utf16;
  std::size_t estimate = 0;
  for (std::size_t i = begin; i < end; ++i) estimate += lines[i].size() * 2 + 4;
  chunk.bytes.reserve(estimate);
  for (std::size_t i = begin; i < end; ++i) {
    const std::string_view line = lines[i];
    utf16.resize(line.size());
    Cp1252ToUtf16(line, utf16.data());
    const auto* src = reinterpret_cast<const UChar*>(utf16.data());
    const auto srcLen = static_cast<int32_t>(utf16.size());
    std::size_t at = chunk.bytes.size();
    std::size_t room = line.size() * 2 + 16;
    chunk.bytes.resize(at + room);
    auto n = static_cast<std::size_t>(
        ucol_getSortKey(collator, src, srcLen, chunk.bytes.data() + at, static_cast<int32_t>(room)));
    if (n > room) {
      chunk.bytes.resize(at + n);
      ucol_getSortKey(collator, src, srcLen, chunk.bytes.data() + at, static_cast<int32_t>(n));
    }
    chunk.bytes.resize(at + n);
    KeyRef ref{0, static_cast<std::uint32_t>(at), chunkIndex, static_cast<std::uint32_t>(n),
               static_cast<std::uint32_t>(i)};
    for (std::size_t k = 0; k < 8; ++k) ref.prefix = (ref.prefix << 8) | (k < n ? chunk.bytes[at + k] : 0);
    refs[i] = ref;
  }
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

  // Sort keys dominate the cost; large lists are keyed on several threads.
  const std::size_t hw = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min<std::size_t>({hw, 8, lines.size() / 20000 + 1});
  std::vector<KeyChunk> chunks(threads);
  const std::size_t per = (lines.size() + threads - 1) / threads;
  {
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
      const std::size_t b = t * per, e = std::min(lines.size(), b + per);
      if (b >= e) break;
      workers.emplace_back(MakeKeys, collator, lines, b, e, static_cast<std::uint32_t>(t), std::ref(chunks[t]),
                           std::ref(refs));
    }
    MakeKeys(collator, lines, 0, std::min(lines.size(), per), 0, chunks[0], refs);
    for (auto& w : workers) w.join();
  }

  auto less = [&](const KeyRef& a, const KeyRef& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const std::uint8_t* ka = chunks[a.chunk].bytes.data() + a.offset;
    const std::uint8_t* kb = chunks[b.chunk].bytes.data() + b.offset;
    const std::uint32_t n = std::min(a.length, b.length);
    const int c = n > 8 ? std::memcmp(ka + 8, kb + 8, n - 8) : 0;
    if (c != 0) return c < 0;
    return a.length < b.length;
  };
  std::sort(refs.begin(), refs.end(), less);
  for (std::size_t i = 0; i < refs.size(); ++i) order[i] = refs[i].index;
  return order;
}

}  // namespace zeilomat
