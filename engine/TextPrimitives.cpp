// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/TextPrimitives.h"

#include <charconv>
#include <cstring>

namespace zeilomat {

// Cuts, searches, parses and formats short texts byte by byte, without regard to the locale.
// Positions are 1-based, which leaves 0 free to mean not found, and SubText and find_str merely
// wrap SubView and FindText.
std::string_view SubView(std::string_view s, std::int64_t start, std::int64_t count) {
  const auto len = static_cast<std::int64_t>(s.size());
  if (len == 0) return {};
  if (start < 1) start = 1;
  if (start > len || count < 0) return {};
  // Comparing count with what remains avoids adding it to start, which could overflow. With length
  // 5, start 4 and count 9, two bytes remain.
  if (count > len - start + 1) count = len - start + 1;
  return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

std::string SubText(std::string_view s, std::int32_t start, std::int32_t count) {
  return std::string(SubView(s, start, count));
}

std::int32_t FindText(std::string_view needle, std::string_view s) {
  if (needle.empty() || s.empty() || needle.size() > s.size()) return 0;
  const auto* hit = static_cast<const char*>(memmem(s.data(), s.size(), needle.data(), needle.size()));
  return hit ? static_cast<std::int32_t>(hit - s.data()) + 1 : 0;
}

bool find_str(std::string_view s, std::string_view sub) { return FindText(sub, s) != 0; }

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::int32_t> ParseInt(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Nothing is left after the blanks, sign or prefix, so an empty text, "-" and "0x" are all
  // rejected.
  if (i == n) return std::nullopt;

  if (hex) {
    std::uint32_t value = 0;
    for (; i < n; ++i) {
      const int d = HexDigit(text[i]);
      // A value above 0FFFFFFF already has eight significant digits, and another would overflow.
      // Leading zeros do not count.
      if (d < 0 || value > 0x0FFFFFFFu) return std::nullopt;
      value = value * 16u + static_cast<std::uint32_t>(d);
    }
    // Unsigned negation wraps without undefined behaviour: "-$1" becomes FFFFFFFF, which is -1.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }

  std::uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10u + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps magnitude far from 64-bit overflow. 2147483648 passes here
    // because it is valid with a minus sign; the check after the loop refuses it without one.
    if (magnitude > 2147483648u) return std::nullopt;
  }
  if (!negative && magnitude > 2147483647u) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                            : static_cast<std::int64_t>(magnitude));
}

std::string IntToText(std::int32_t n) {
  // The longest result, -2147483648, has 11 characters. to_chars writes no terminator, so end sets
  // the length.
  char buffer[16];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  (void)ec;
  return std::string(buffer, end);
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperAsciiChar(c);
  return r;
}

std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerAsciiChar(c);
  return r;
}

}  // namespace zeilomat
