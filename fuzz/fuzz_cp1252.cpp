// Code page 1252 conversions: every byte string survives the trip through UTF-16 and UTF-8, and
// arbitrary UTF-16 (the input read as little-endian units) becomes one byte per character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Cp1252.h"
#include "FuzzCheck.h"

using namespace zeilomat;

namespace {

bool IsLead(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsTrail(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void CheckBytes(std::string_view bytes) {
  const std::u16string utf16 = Cp1252ToUtf16(bytes);
  FUZZ_CHECK(utf16.size() == bytes.size());
  FUZZ_CHECK(Utf16ToCp1252(utf16) == bytes);
  FUZZ_CHECK(Utf16ToCp1252Exact(utf16) == bytes);
  FUZZ_CHECK(Utf8ToCp1252(Cp1252ToUtf8(bytes)) == bytes);
}

void CheckUtf16(std::u16string_view text) {
  constexpr char replacement = '\x1A';
  const std::string bytes = Utf16ToCp1252(text, replacement);
  const std::optional<std::string> exact = Utf16ToCp1252Exact(text);
  bool allMapped = true;
  std::size_t k = 0;
  for (std::size_t i = 0; i < text.size(); ++i, ++k) {
    FUZZ_CHECK(k < bytes.size());
    const char16_t u = text[i];
    if (IsLead(u) && i + 1 < text.size() && IsTrail(text[i + 1])) {
      ++i;
      FUZZ_CHECK(bytes[k] == replacement);
      allMapped = false;
      continue;
    }
    const int b = Cp1252Byte(u);
    if (b < 0) {
      FUZZ_CHECK(bytes[k] == replacement);
      allMapped = false;
    } else {
      FUZZ_CHECK(static_cast<unsigned char>(bytes[k]) == b);
      FUZZ_CHECK(Cp1252Char(static_cast<unsigned char>(b)) == u);
    }
  }
  FUZZ_CHECK(k == bytes.size());
  FUZZ_CHECK(exact.has_value() == allMapped);
  if (exact) FUZZ_CHECK(*exact == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int b = 0; b < 256; ++b) FUZZ_CHECK(Cp1252Byte(Cp1252Char(static_cast<unsigned char>(b))) == b);
  FUZZ_CHECK(Cp1252Char(0x80) == u'\u20AC');
  FUZZ_CHECK(Cp1252Char(0xE4) == u'\u00E4');
  FUZZ_CHECK(Cp1252Char(0x9F) == u'\u0178');
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckBytes(bytes);

  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  CheckUtf16(units);

  // Any byte string is accepted as UTF-8 input; plain ASCII passes through.
  const std::optional<std::string> fromUtf8 = Utf8ToCp1252(bytes);
  bool ascii = true;
  for (const unsigned char c : bytes) ascii = ascii && c < 0x80;
  if (ascii) FUZZ_CHECK(fromUtf8 == bytes);
  return 0;
}
