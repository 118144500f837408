// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// Code page 1252 conversions: every byte string survives the trip through UTF-16 and UTF-8, and
// arbitrary UTF-16 (the input read as little-endian units) becomes one byte per character, each line
// break CR LF for the line encoder. Every conversion and both table look-ups are also compared with
// what ICU's own windows-1252 converter makes of the same input, the five bytes it leaves undefined
// mapped to their C1 controls.

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "IcuCp1252.h"
#include "engine/Cp1252.h"

using namespace zeilomat;
using fuzzref::Icu;

namespace {

constexpr char Replacement = '\x1A';

bool IsLead(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsTrail(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::optional<std::string> IcuUtf16ToUtf8(std::u16string_view text) {
  std::string out(text.size() * 3, '\0');
  std::int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &n, reinterpret_cast<const UChar*>(text.data()),
              static_cast<std::int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::u16string> IcuUtf8ToUtf16(std::string_view utf8) {
  std::u16string out(utf8.size(), u'\0');
  std::int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), static_cast<std::int32_t>(out.size()), &n, utf8.data(),
                static_cast<std::int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

void CheckBytes(std::string_view bytes) {
  const std::u16string utf16 = Cp1252ToUtf16(bytes);
  FUZZ_CHECK(utf16.size() == bytes.size());
  FUZZ_CHECK(Utf16ToCp1252(utf16) == bytes);
  FUZZ_CHECK(Utf16ToCp1252Exact(utf16) == bytes);
  FUZZ_CHECK(Utf8ToCp1252(Cp1252ToUtf8(bytes)) == bytes);

  const std::optional<std::u16string> icu = Icu().ToUtf16(bytes);
  FUZZ_CHECK(icu.has_value());
  FUZZ_CHECK(utf16 == *icu);
  std::u16string direct(bytes.size(), u'\0');
  Cp1252ToUtf16(bytes, direct.data());
  FUZZ_CHECK(direct == *icu);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    FUZZ_CHECK(Cp1252Char(static_cast<unsigned char>(bytes[i])) == (*icu)[i]);
  FUZZ_CHECK(Cp1252ToUtf8(bytes) == IcuUtf16ToUtf8(*icu));
}

void CheckUtf16(std::u16string_view text) {
  const std::string bytes = Utf16ToCp1252(text, Replacement);
  const std::optional<std::string> exact = Utf16ToCp1252Exact(text);
  bool allMapped = true;
  std::size_t k = 0;
  for (std::size_t i = 0; i < text.size(); ++i, ++k) {
    FUZZ_CHECK(k < bytes.size());
    const char16_t u = text[i];
    if (IsLead(u) && i + 1 < text.size() && IsTrail(text[i + 1])) {
      ++i;
      FUZZ_CHECK(bytes[k] == Replacement);
      allMapped = false;
      continue;
    }
    const int b = Cp1252Byte(u);
    if (b < 0) {
      FUZZ_CHECK(bytes[k] == Replacement);
      allMapped = false;
    } else {
      FUZZ_CHECK(static_cast<unsigned char>(bytes[k]) == b);
      FUZZ_CHECK(Cp1252Char(static_cast<unsigned char>(b)) == u);
    }
  }
  FUZZ_CHECK(k == bytes.size());
  FUZZ_CHECK(exact.has_value() == allMapped);
  if (exact) FUZZ_CHECK(*exact == bytes);

  // ICU gives one byte per character as well, so its output lines up with the walk above.
  const std::string icu = Icu().FromUtf16(text, Replacement);
  FUZZ_CHECK(bytes == icu);
  FUZZ_CHECK(Utf16ToCp1252(text) == Icu().FromUtf16(text, '?'));
  bool icuMapped = true;
  k = 0;
  for (std::size_t i = 0; i < text.size(); ++i, ++k) {
    const char16_t u = text[i];
    if (IsLead(u) && i + 1 < text.size() && IsTrail(text[i + 1])) {
      ++i;
      icuMapped = false;
      continue;
    }
    const bool mapped = icu[k] != Replacement || u == Replacement;
    icuMapped = icuMapped && mapped;
    FUZZ_CHECK(Cp1252Byte(u) == (mapped ? static_cast<unsigned char>(icu[k]) : -1));
  }
  FUZZ_CHECK(exact.has_value() == icuMapped);

  // With every break written as CR LF first, ICU's bytes are what the line encoder gives.
  std::u16string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == u'\r' || u == u'\n' || u == u'\u2029') {
      lines += u"\r\n";
      if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      lines += u;
    }
  }
  FUZZ_CHECK(Utf16ToCp1252Lines(text) == Icu().FromUtf16(lines, '?'));
}

// Valid UTF-8 is converted, or refused when a character lacks a byte; anything else is kept.
void CheckUtf8(std::string_view bytes) {
  const std::optional<std::string> converted = Utf8ToCp1252(bytes);
  const std::optional<std::u16string> utf16 = IcuUtf8ToUtf16(bytes);
  if (!utf16) {
    FUZZ_CHECK(converted == bytes);
    return;
  }
  const std::string icu = Icu().FromUtf16(*utf16, Replacement);
  bool mapped = icu.size() == utf16->size();  // fewer bytes: a character beyond the 16-bit range
  for (std::size_t i = 0; mapped && i < icu.size(); ++i) mapped = icu[i] != Replacement || (*utf16)[i] == Replacement;
  FUZZ_CHECK(converted == (mapped ? std::optional<std::string>(icu) : std::nullopt));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int b = 0; b < 256; ++b) FUZZ_CHECK(Cp1252Byte(Cp1252Char(static_cast<unsigned char>(b))) == b);
  FUZZ_CHECK(Cp1252Char(0x80) == u'\u20AC');
  FUZZ_CHECK(Cp1252Char(0xE4) == u'\u00E4');
  FUZZ_CHECK(Cp1252Char(0x9F) == u'\u0178');
  // The reference rests on ICU mapping every other byte, and the five, where it maps them at
  // all, to their C1 controls too.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const std::optional<char16_t> raw = Icu().RawChar(byte);
    FUZZ_CHECK(raw || fuzzref::IsUndefinedByte(byte));
    if (raw && fuzzref::IsUndefinedByte(byte)) FUZZ_CHECK(*raw == byte);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckBytes(bytes);

  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  CheckUtf16(units);

  // Any byte string is accepted as UTF-8 input; plain ASCII passes through.
  const std::optional<std::string> fromUtf8 = Utf8ToCp1252(bytes);
  bool ascii = true;
  for (const unsigned char c : bytes) ascii = ascii && c < 0x80;
  if (ascii) FUZZ_CHECK(fromUtf8 == bytes);
  CheckUtf8(bytes);
  return 0;
}
