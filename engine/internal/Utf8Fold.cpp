// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/internal/Utf8Fold.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "engine/TextEncoding.h"
#include "engine/TextPrimitives.h"

namespace zeilomat::detail {

namespace {

int Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

char32_t FoldOf(char32_t c) {
  const auto upper = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
  return Utf8Length(upper) == Utf8Length(c) ? upper : c;
}

// The fold of every BMP code point, looked up once.
const std::vector<char16_t>& BmpFolds() {
  static const std::vector<char16_t> table = [] {
    std::vector<char16_t> t(0x10000);
    for (char32_t c = 0; c < 0x10000; ++c) t[c] = static_cast<char16_t>(FoldOf(c));
    return t;
  }();
  return table;
}

void Put(char32_t c, int length, char* q) {
  switch (length) {
    case 2:
      q[0] = static_cast<char>(0xC0 | (c >> 6));
      q[1] = static_cast<char>(0x80 | (c & 0x3F));
      break;
    case 3:
      q[0] = static_cast<char>(0xE0 | (c >> 12));
      q[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      q[2] = static_cast<char>(0x80 | (c & 0x3F));
      break;
    default:
      q[0] = static_cast<char>(0xF0 | (c >> 18));
      q[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      q[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      q[3] = static_cast<char>(0x80 | (c & 0x3F));
      break;
  }
}

// Bytes that the fold can turn into one another, each mapped to one of its class: A-Z with a-z,
// lead bytes of capitals with those of their small letters, and the continuation bytes (one class,
// the fold moves them freely). A match under the fold is a match of the classes.
FoldTable MakeByteClasses() {
  std::array<int, 256> parent{};
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int x) {
    while (parent[static_cast<std::size_t>(x)] != x) x = parent[static_cast<std::size_t>(x)];
    return x;
  };
  auto unite = [&](int x, int y) {
    const int rx = find(x), ry = find(y);
    if (rx != ry) parent[static_cast<std::size_t>(rx)] = ry;
  };
  auto join = [&](char32_t a, char32_t b) {
    char x[4], y[4];
    const int length = Utf8Length(a);
    if (length == 1) {
      x[0] = static_cast<char>(a);
      y[0] = static_cast<char>(b);
    } else {
      Put(a, length, x);
      Put(b, length, y);
    }
    for (int j = 0; j < length; ++j) unite(static_cast<unsigned char>(x[j]), static_cast<unsigned char>(y[j]));
  };
  const std::vector<char16_t>& bmp = BmpFolds();
  for (char32_t c = 0; c < 0x10000; ++c)
    if (bmp[c] != c) join(c, bmp[c]);
  // Beyond the BMP only the few cased scripts need a look.
  UErrorCode status = U_ZERO_ERROR;
  USet* cased = uset_openEmpty();
  uset_applyIntPropertyValue(cased, UCHAR_CHANGES_WHEN_UPPERCASED, 1, &status);
  if (U_SUCCESS(status)) {
    for (std::int32_t i = 0, n = uset_getItemCount(cased); i < n; ++i) {
      UChar32 lo = 0, hi = 0;
      uset_getItem(cased, i, &lo, &hi, nullptr, 0, &status);
      for (UChar32 c = std::max<UChar32>(lo, 0x10000); c <= hi; ++c) {
        const char32_t f = FoldOf(static_cast<char32_t>(c));
        if (f != static_cast<char32_t>(c)) join(static_cast<char32_t>(c), f);
      }
    }
  } else {
    // Without the set: the lead bytes of four-byte forms and all continuation bytes in one class
    // each, coarser and still right.
    for (int b = 0xF1; b <= 0xF4; ++b) unite(b, 0xF0);
    for (int b = 0x81; b <= 0xBF; ++b) unite(b, 0x80);
  }
  uset_close(cased);
  FoldTable classes{};
  for (int b = 0; b < 256; ++b) classes[static_cast<std::size_t>(b)] = static_cast<unsigned char>(find(b));
  return classes;
}

const FoldTable& ByteClasses() {
  static const FoldTable table = MakeByteClasses();
  return table;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The folded pattern up to and with the last byte that starts a character.
std::string_view FilterPart(std::string_view folded) {
  std::size_t last = folded.size() - 1;
  while (last > 0 && IsContinuation(folded[last])) --last;
  return folded.substr(0, last + 1);
}

}  // namespace

Utf8FoldSearch::Utf8FoldSearch(std::string_view pattern)
    : pattern_(Utf8UpperFolded(pattern)),
      direct_(!IsContinuation(pattern_.front())),
      filter_(FilterPart(pattern_), &ByteClasses()),
      exact_(pattern_, nullptr) {}

bool Utf8FoldSearch::MatchesAt(const char* c, const char* end) const {
  const std::vector<char16_t>& bmp = BmpFolds();
  const char* const want = pattern_.data();
  const std::size_t m = pattern_.size();
  const char* p = c;
  std::size_t k = 0;
  while (k < m) {
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
      if (UpperAsciiChar(*p) != want[k]) return false;
      ++p;
      ++k;
      continue;
    }
    const Utf8Unit u = NextUtf8Unit(p, end);
    char folded[4];
    if (u.valid)
      Put(u.code < 0x10000 ? bmp[u.code] : FoldOf(u.code), static_cast<int>(u.length), folded);
    else
      std::memcpy(folded, p, u.length);
    // The text's last character may reach past the pattern: only its first bytes count.
    for (std::size_t j = 0; j < u.length && k < m; ++j, ++k)
      if (folded[j] != want[k]) return false;
    p += u.length;
  }
  return true;
}

void Utf8UpperFold(const char* src, std::size_t n, char* dst) {
  const std::vector<char16_t>& bmp = BmpFolds();
  const char* p = src;
  const char* const end = src + n;
  char* q = dst;
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      *q++ = UpperAsciiChar(*p++);
      continue;
    }
    const Utf8Unit u = NextUtf8Unit(p, end);
    if (!u.valid) {
      for (std::size_t k = 0; k < u.length; ++k) *q++ = *p++;
      continue;
    }
    const char32_t folded = u.code < 0x10000 ? bmp[u.code] : FoldOf(u.code);
    Put(folded, static_cast<int>(u.length), q);
    p += u.length;
    q += u.length;
  }
}

std::string Utf8UpperFolded(std::string_view text) {
  std::string out(text.size(), '\0');
  if (!text.empty()) Utf8UpperFold(text.data(), text.size(), out.data());
  return out;
}

}  // namespace zeilomat::detail
