#include "TextBridge.h"

#include "Cp1252.h"

namespace zeilomat::ui {

namespace {
constexpr char16_t BlockSeparator = u'\u2029';
}

std::string ToEngineText(QStringView text) {
  const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
  const auto n = static_cast<std::size_t>(text.size());
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < n; ++i) breaks += s[i] == BlockSeparator;
  std::string bytes(n + breaks, '\0');
  char* out = bytes.data();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t ch = s[i];
    if (ch == BlockSeparator) {
      *out++ = '\r';
      *out++ = '\n';
      continue;
    }
    if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) ++i;  // one character, one '?'
    const int b = Cp1252Byte(ch);
    *out++ = b < 0 ? '?' : static_cast<char>(b);
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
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
