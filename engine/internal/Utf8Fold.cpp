// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/internal/Utf8Fold.h"

#include <unicode/uchar.h>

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

}  // namespace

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
