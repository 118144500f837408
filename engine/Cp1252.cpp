#include "engine/Cp1252.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <stdexcept>

namespace zeilomat {

namespace {

struct Tables {
  std::array<char16_t, 256> toUnicode{};
  std::array<std::int16_t, 65536> toByte{};
};

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t;
    t.toByte.fill(-1);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("windows-1252", &status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU has no windows-1252 converter");
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      UChar out[4];
      status = U_ZERO_ERROR;
      ucnv_reset(conv);
      ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
      const int32_t n = ucnv_toUChars(conv, out, 4, &byte, 1, &status);
      // Bytes the code page leaves undefined become the C1 control of the same value.
      t.toUnicode[b] = (U_SUCCESS(status) && n == 1) ? static_cast<char16_t>(out[0]) : static_cast<char16_t>(b);
    }
    ucnv_close(conv);
    for (int b = 0; b < 256; ++b) t.toByte[t.toUnicode[b]] = static_cast<std::int16_t>(b);
    return t;
  }();
  return tables;
}

}  // namespace

char16_t Cp1252Char(unsigned char byte) { return GetTables().toUnicode[byte]; }

int Cp1252Byte(char16_t ch) { return GetTables().toByte[ch]; }

void Cp1252ToUtf16(std::string_view bytes, char16_t* out) {
  const auto& table = GetTables().toUnicode;
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = table[static_cast<unsigned char>(bytes[i])];
}

std::u16string Cp1252ToUtf16(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  Cp1252ToUtf16(bytes, text.data());
  return text;
}

namespace {
// Calls emit(byte) for each character, or emit(-1) for one the code page lacks.
template <typename Emit>
void EncodeUtf16(std::u16string_view text, Emit emit) {
  const auto& table = GetTables().toByte;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (U16_IS_LEAD(ch) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      ++i;
      emit(-1);
    } else {
      emit(table[ch]);
    }
  }
}
}  // namespace

std::string Utf16ToCp1252(std::u16string_view text, char replacement) {
  std::string bytes;
  bytes.reserve(text.size());
  EncodeUtf16(text, [&](int b) { bytes.push_back(b < 0 ? replacement : static_cast<char>(b)); });
  return bytes;
}

std::optional<std::string> Utf16ToCp1252Exact(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  bool ok = true;
  EncodeUtf16(text, [&](int b) {
    if (b < 0) ok = false;
    bytes.push_back(static_cast<char>(b));
  });
  if (!ok) return std::nullopt;
  return bytes;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size() + bytes.size() / 4);
  for (unsigned char b : bytes) {
    const char16_t ch = Cp1252Char(b);
    char buffer[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buffer), n, ch);
    utf8.append(buffer, static_cast<std::size_t>(n));
  }
  return utf8;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
  std::u16string text;
  text.reserve(utf8.size());
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  // Whether it is UTF-8 at all is known only at its end: a character the code page lacks must not
  // decide before that.
  bool beyondBmp = false;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return std::string(utf8);  // not UTF-8: the bytes as they are
    if (c > 0xFFFF)
      beyondBmp = true;
    else
      text.push_back(static_cast<char16_t>(c));
  }
  if (beyondBmp) return std::nullopt;
  return Utf16ToCp1252Exact(text);
}

}  // namespace zeilomat
