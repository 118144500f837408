// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextBridge.h"

#include "engine/Cp1252.h"
#include "engine/TextFormat.h"

namespace zeilomat::ui {

std::string ToEngineText(QStringView text) {
  return Utf16ToCp1252Lines(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

std::string_view BeforeNul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

std::string ToPastedText(QStringView text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return ToEngineText(nul < 0 ? text : text.left(nul));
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
  Cp1252ToUtf16(bytes, reinterpret_cast<char16_t*>(text.data()));
  return text;
}

char16_t CharOfByte(unsigned char byte) { return Cp1252Char(byte); }

std::vector<std::string_view> ModelLines(const TextStore& store, std::string_view text) {
  std::size_t count = store.LineCount();
  if (count > 0 && store.LineLength(count - 1) == 0) --count;
  std::vector<std::string_view> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    lines.emplace_back(text.data() + store.LineStart(i), std::min(store.LineLength(i), MaxLineLength));
  return lines;
}

}  // namespace zeilomat::ui
