// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/Locale.h"

#include "engine/internal/SharedCollator.h"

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

#include "engine/Cp1252.h"
#include "engine/TextPrimitives.h"
#include "engine/Utf8Chars.h"

namespace zeilomat {

// Upper-cases, replaces and compares text. Case folding rests on one 256-entry table, built at
// first use and the same for whichever locale is chosen; replacement searches folded copies but
// assembles its result from the original bytes. Comparison converts both texts to UTF-16 and asks
// an ICU collator held in a single mutex-guarded state. Setting a locale only stores its name and
// drops the collators; the next comparison opens new ones.
const std::array<unsigned char, 256>& UpperLocaleTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const UChar32 upper = u_toupper(Cp1252Char(static_cast<unsigned char>(b)));
      // Byte 0xFF (ÿ) becomes 0x9F, as U+0178 is in the code page; 0xB5 (µ) stays, as its capital
      // U+039C is not.
      const int mapped = upper <= 0xFFFF ? Cp1252Byte(static_cast<char16_t>(upper)) : -1;
      t[b] = static_cast<unsigned char>(mapped >= 0 ? mapped : b);
    }
    return t;
  }();
  return table;
}

void UpperLocaleInPlace(char* data, std::size_t size) {
  const auto& table = UpperLocaleTable();
  // Without the cast to unsigned char, bytes from 0x80 up would give negative indexes where char
  // is signed.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(table[static_cast<unsigned char>(data[i])]);
}

std::string UpperLocale(std::string_view text) {
  std::string r(text);
  UpperLocaleInPlace(r.data(), r.size());
  return r;
}

std::string ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText, bool allOccurrences,
                        bool ignoreCase) {
  // An empty pattern would match without moving `at` forward, so replacing all would never end.
  if (oldText.empty()) return std::string(text);
  std::string foldedText;
  std::string foldedOld;
  std::string_view searchText = text;
  std::string_view pattern = oldText;
  if (ignoreCase) {
    // Folding keeps lengths, so a hit's offset in the folded copy is also valid in `text`.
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
    // The search resumes behind the match, so inserted text is not searched again: "aa" to "x" in
    // "aaa" gives "xa".
    at = hit + oldText.size();
    if (!allOccurrences) break;
  }
  if (at < text.size()) result.append(text.substr(at));
  return result;
}

// ---- Collation ------------------------------------------------------------------------------

namespace {

// The first variable that is set and not empty decides, even if it says "C": LC_ALL=C with
// LANG=de_DE gives the empty name, hence the root collation.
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

// The mutex guards all the fields. A null `collator` means that `active` is out of date and must
// be settled again.
struct CollationState {
  std::mutex mutex;
  std::string requested;  // empty: from the environment
  std::string active;
  CollatorPtr collator;
  CollatorPtr normalizing;
  std::uint64_t generation = 0;  // SetCollationLocale's calls so far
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
    // ICU calls return at once when handed a failed status, so it is cleared before the root
    // collation is tried.
    status = U_ZERO_ERROR;
    c = ucol_open("", &status);
  }
  if (U_FAILURE(status) || !c) throw std::runtime_error("ICU cannot open a collator");
  // Secondary strength ignores the case difference: "a" equals "A" but not "ä".
  ucol_setStrength(c, UCOL_SECONDARY);
  return CollatorPtr(c);
}

// The clone takes over locale and strength, and differs only in normalizing its input while
// comparing.
CollatorPtr Normalizing(const UCollator* c) {
  UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
  UCollator* n = ucol_clone(c, &status);
#else
  UCollator* n = ucol_safeClone(c, nullptr, nullptr, &status);
#endif
  if (U_FAILURE(status) || !n) throw std::runtime_error("ICU cannot open a collator");
  ucol_setAttribute(n, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  return CollatorPtr(n);
}

}  // namespace

// ICU's collators are safe for concurrent const use.
detail::SharedCollation detail::CurrentCollation() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.collator) {
    s.active = s.requested.empty() ? LocaleFromEnvironment() : s.requested;
    s.collator = OpenCollator(s.active);
    s.normalizing = Normalizing(s.collator.get());
  }
  return {s.collator.get(), s.normalizing.get(), s.generation};
}

// Destroys the collators whose raw pointers CurrentCollation handed out, so no comparison may be
// running and no such pointer may be used afterwards.
void SetCollationLocale(std::string_view icuLocale) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.requested = std::string(icuLocale);
  s.collator.reset();
  s.normalizing.reset();
  ++s.generation;
}

std::string CollationLocale() {
  // Settles `active` first. It must come before the lock below, since it takes the same
  // non-recursive mutex.
  detail::CurrentCollation();
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.active;
}

int CompareTextLocale(std::string_view a, std::string_view b) {
  const UCollator* collator = detail::CurrentCollation().collator;
  const std::u16string ua = Cp1252ToUtf16(a);
  const std::u16string ub = Cp1252ToUtf16(b);
  const UCollationResult r =
      ucol_strcoll(collator, reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                   reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

int CompareTextLocale(std::string_view a, std::string_view b, TextEncoding encoding) {
  if (encoding == TextEncoding::Cp1252) return CompareTextLocale(a, b);
  // UTF-8 can spell é as one character or as e plus U+0301; the normalizing collator treats both
  // as equal.
  const UCollator* collator = detail::CurrentCollation().normalizing;
  std::u16string ua, ub;
  Utf8ToUtf16(a, ua);
  Utf8ToUtf16(b, ub);
  const UCollationResult r =
      ucol_strcoll(collator, reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                   reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

}  // namespace zeilomat
