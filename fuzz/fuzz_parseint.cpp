// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// ParseInt against a slow reference written straight from the accepted forms, plus the round trip
// through IntToText. The input is the text itself; its first four bytes also give a value to write.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/TextPrimitives.h"

using namespace zeilomat;

namespace {

bool IsDec(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

template <typename Pred>
bool NonEmptyAllOf(std::string_view s, Pred pred) {
  return !s.empty() && std::all_of(s.begin(), s.end(), pred);
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
}

// Blanks, one sign, then a decimal number or a prefixed hexadecimal one, and nothing after it.
// Ranges are checked on the significant digits, so no accumulator can overflow.
std::optional<std::int32_t> ReferenceParseInt(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }

  if (NonEmptyAllOf(text, IsDec)) {
    const std::string_view digits = WithoutLeadingZeros(text);
    if (digits.size() > 10) return std::nullopt;
    __int128 value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }

  std::string_view hex;
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    hex = text.substr(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    hex = text.substr(2);
  } else {
    return std::nullopt;
  }
  if (!NonEmptyAllOf(hex, IsHex)) return std::nullopt;
  const std::string_view digits = WithoutLeadingZeros(hex);
  if (digits.size() > 8) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) {
    const int d = IsDec(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + d;
  }
  // Two's complement of the 32-bit pattern; the minus sign negates modulo 2^32.
  if (negative) value = (0x100000000LL - value) % 0x100000000LL;
  if (value >= 0x80000000LL) value -= 0x100000000LL;
  return static_cast<std::int32_t>(value);
}

void CheckRoundTrip(std::int32_t n) {
  const std::string text = IntToText(n);
  FUZZ_CHECK(text == std::to_string(n));
  FUZZ_CHECK(ParseInt(text) == n);
  char hex[16];
  std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(n));
  FUZZ_CHECK(ParseInt(hex) == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> parsed = ParseInt(text);
  FUZZ_CHECK(parsed == ReferenceParseInt(text));
  // Leading blanks never change the outcome.
  FUZZ_CHECK(ParseInt(" " + std::string(text)) == parsed);
  if (parsed) {
    FUZZ_CHECK(text.back() != ' ');
    CheckRoundTrip(*parsed);
  }
  if (size >= 4) {
    std::int32_t n;
    std::memcpy(&n, data, sizeof n);
    CheckRoundTrip(n);
  }
  return 0;
}
