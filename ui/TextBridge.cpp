#include "TextBridge.h"

#include <array>

#include "Cp1252.h"

namespace zeilomat::ui {

namespace {

constexpr char16_t BlockSeparator = u'\u2029';

// Each character's byte, '?' where the code page has none: one look-up per character.
const std::array<char, 65536>& ByteOf() {
  static const std::array<char, 65536> table = [] {
    std::array<char, 65536> t{};
    for (std::size_t u = 0; u < t.size(); ++u) {
      const int b = Cp1252Byte(static_cast<char16_t>(u));
      t[u] = b < 0 ? '?' : static_cast<char>(b);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string ToEngineText(QStringView text) {
  const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
  const auto n = static_cast<std::size_t>(text.size());
  // The length first: a break of one character becomes two bytes, a surrogate pair one byte.
  std::size_t size = n;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t ch = s[i];
    if (ch < 0x0E) {
      if (ch == u'\n') size += i == 0 || s[i - 1] != u'\r';
      else if (ch == u'\r') size += i + 1 == n || s[i + 1] != u'\n';
    } else if (ch == BlockSeparator) {
      ++size;
    } else if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
      --size;
      ++i;
    }
  }
  std::string bytes(size, '\0');
  char* out = bytes.data();
  const std::array<char, 65536>& byteOf = ByteOf();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t ch = s[i];
    if (ch == u'\n' || ch == u'\r' || ch == BlockSeparator) {
      *out++ = '\r';
      *out++ = '\n';
      if (ch == u'\r' && i + 1 < n && s[i + 1] == u'\n') ++i;
      continue;
    }
    if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) ++i;  // one character, one '?'
    *out++ = byteOf[ch];
  }
  return bytes;
}

QString FromEngineText(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  auto* out = reinterpret_cast<char16_t*>(text.data());
  char16_t* const begin = out;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
      *out++ = u'\n';
      ++i;
    } else {
      *out++ = Cp1252Char(static_cast<unsigned char>(c));
    }
  }
  text.resize(out - begin);
  return text;
}

QString FromEngineBytes(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  auto* out = reinterpret_cast<char16_t*>(text.data());
  for (const char c : bytes) *out++ = Cp1252Char(static_cast<unsigned char>(c));
  return text;
}

}  // namespace zeilomat::ui
