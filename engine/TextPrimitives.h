// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Byte-exact text primitives. Texts are code page 1252 bytes; positions are 1-based and count bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeilomat {

// The piece of s from position start, count bytes long, clamped to s: a start below 1 counts as 1
// without shortening count; a start past the end or a negative count gives ''.
std::string SubText(std::string_view s, std::int32_t start, std::int32_t count);

// The same clamping as SubText in 64-bit arithmetic, as a view into s (no copy).
std::string_view SubView(std::string_view s, std::int64_t start, std::int64_t count);

// 1-based position of the leftmost occurrence of needle in s, byte for byte; 0 when absent or
// when needle is empty.
std::int32_t FindText(std::string_view needle, std::string_view s);

// True when sub occurs in s; false for an empty sub.
bool find_str(std::string_view s, std::string_view sub);

// The whole text as one 32-bit integer: leading blanks (32 only), one optional sign, decimal
// digits or a hexadecimal number after "$", "x", "X", "0x" or "0X", then the end. Empty when the
// text has any other form or the value leaves the 32-bit range (hexadecimal: 8 significant
// digits, read as two's complement).
std::optional<std::int32_t> ParseInt(std::string_view text);

// Decimal digits, "-" for negative values, no padding.
std::string IntToText(std::int32_t n);

// a-z to A-Z (UpperAscii) or A-Z to a-z (LowerAscii); every other byte unchanged.
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);

inline char UpperAsciiChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return static_cast<char>(u - (static_cast<unsigned>(u - 'a') < 26u ? 32 : 0));
}
inline char LowerAsciiChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return static_cast<char>(u + (static_cast<unsigned>(u - 'A') < 26u ? 32 : 0));
}

}  // namespace zeilomat
