// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// Code page 1252 taken from ICU's windows-1252 converter at every call, as the fuzz targets'
// reference: deliberately not the engine's tables, which are built once and could be built
// wrong. Code page 1252 leaves five bytes undefined, and so do some ICU versions; the product
// gives each the C1 control of the same value, both ways, so that every byte survives a round
// trip.

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"

namespace fuzzref {

inline bool IsUndefinedByte(unsigned char b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

class IcuCp1252 {
 public:
  IcuCp1252() {
    UErrorCode status = U_ZERO_ERROR;
    conv_ = ucnv_open("windows-1252", &status);
    FUZZ_CHECK(U_SUCCESS(status));
    // Only the mappings that go both ways.
    ucnv_setFallback(conv_, false);
  }
  ~IcuCp1252() { ucnv_close(conv_); }
  IcuCp1252(const IcuCp1252&) = delete;
  IcuCp1252& operator=(const IcuCp1252&) = delete;

  // Empty when ICU refuses a byte other than the five undefined ones.
  std::optional<std::u16string> ToUtf16(std::string_view bytes) {
    std::u16string out;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
      if (i < bytes.size() && !IsUndefinedByte(static_cast<unsigned char>(bytes[i]))) continue;
      if (!AppendRun(bytes.substr(from, i - from), out)) return std::nullopt;
      if (i < bytes.size()) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])));
      from = i + 1;
    }
    return out;
  }

  // One byte per character (a surrogate pair is one character, a lone surrogate too); a
  // character without a byte becomes `sub`.
  std::string FromUtf16(std::u16string_view text, char sub) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && !(text[i] <= 0xFF && IsUndefinedByte(static_cast<unsigned char>(text[i])))) continue;
      AppendRun(text.substr(from, i - from), sub, out);
      if (i < text.size()) out.push_back(static_cast<char>(text[i]));
      from = i + 1;
    }
    return out;
  }

  // What ICU itself maps the byte to, or nothing.
  std::optional<char16_t> RawChar(unsigned char b) {
    std::u16string out;
    const char c = static_cast<char>(b);
    if (!AppendRun(std::string_view(&c, 1), out)) return std::nullopt;
    return out[0];
  }

  // The byte of one code point, or -1.
  int Byte(UChar32 c) {
    UChar units[2];
    std::int32_t n = 0;
    UBool error = false;
    U16_APPEND(units, n, 2, c, error);
    FUZZ_CHECK(!error);
    const std::string b = FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(units), n), '\x1A');
    FUZZ_CHECK(b.size() == 1);
    return b[0] == '\x1A' && c != 0x1A ? -1 : static_cast<unsigned char>(b[0]);
  }

 private:
  bool AppendRun(std::string_view run, std::u16string& out) {
    if (run.empty()) return true;
    std::u16string buffer(run.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const std::int32_t n =
        ucnv_toUChars(conv_, reinterpret_cast<UChar*>(buffer.data()), static_cast<std::int32_t>(buffer.size()),
                      run.data(), static_cast<std::int32_t>(run.size()), &status);
    if (U_FAILURE(status)) return false;
    FUZZ_CHECK(static_cast<std::size_t>(n) == run.size());
    out.append(buffer, 0, static_cast<std::size_t>(n));
    return true;
  }

  void AppendRun(std::u16string_view run, char sub, std::string& out) {
    if (run.empty()) return;
    std::string buffer(run.size() + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv_, SubstituteEach, &sub, nullptr, nullptr, &status);
    FUZZ_CHECK(U_SUCCESS(status));
    const std::int32_t n =
        ucnv_fromUChars(conv_, buffer.data(), static_cast<std::int32_t>(buffer.size()),
                        reinterpret_cast<const UChar*>(run.data()), static_cast<std::int32_t>(run.size()), &status);
    FUZZ_CHECK(U_SUCCESS(status));
    out.append(buffer, 0, static_cast<std::size_t>(n));
  }

  // ICU's own substitution skips the default-ignorable characters; here every character the code
  // page lacks, and every lone surrogate, gets its byte.
  static void SubstituteEach(const void* context, UConverterFromUnicodeArgs* args, const UChar*, std::int32_t, UChar32,
                             UConverterCallbackReason reason, UErrorCode* err) {
    if (reason > UCNV_IRREGULAR) return;
    *err = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, static_cast<const char*>(context), 1, 0, err);
  }

  UConverter* conv_ = nullptr;
};

inline IcuCp1252& Icu() {
  static IcuCp1252 icu;
  return icu;
}

// The capital by Unicode's simple upper-case mapping where it is one byte of the code page; the
// byte itself otherwise.
inline std::array<unsigned char, 256> IcuUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto u = Icu().ToUtf16(std::string(1, static_cast<char>(b)));
    FUZZ_CHECK(u && u->size() == 1);
    const UChar32 upper = u_toupper((*u)[0]);
    const int mapped = Icu().Byte(upper);
    table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(mapped >= 0 ? mapped : b);
  }
  return table;
}

}  // namespace fuzzref
