// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextBridge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/Cp1252.h"
#include "engine/Parallel.h"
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

namespace {

struct Utf8Code {
  unsigned char length;
  char units[3];
};

const std::array<Utf8Code, 256>& Utf8Codes() {
  static const std::array<Utf8Code, 256> codes = [] {
    std::array<Utf8Code, 256> table{};
    for (int b = 0; b < 256; ++b) {
      const char16_t c = Cp1252Char(static_cast<unsigned char>(b));
      Utf8Code& code = table[static_cast<std::size_t>(b)];
      if (c < 0x80) {
        code = {1, {static_cast<char>(c), 0, 0}};
      } else if (c < 0x800) {
        code = {2, {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}};
      } else {
        code = {3,
                {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (c & 0x3F))}};
      }
    }
    return table;
  }();
  return codes;
}

std::size_t Utf8Size(std::string_view bytes) {
  const auto& codes = Utf8Codes();
  std::size_t size = 0;
  for (const char c : bytes) size += codes[static_cast<unsigned char>(c)].length;
  return size;
}

void WriteUtf8(std::string_view bytes, char* out) {
  const auto& codes = Utf8Codes();
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  while (in < end) {
    // Most text is ASCII: eight bytes at a time while none has its high bit.
    std::uint64_t word;
    if (end - in >= 8 && (std::memcpy(&word, in, 8), (word & 0x8080808080808080u) == 0)) {
      std::memcpy(out, in, 8);
      in += 8;
      out += 8;
      continue;
    }
    const Utf8Code& code = codes[static_cast<unsigned char>(*in++)];
    for (unsigned char i = 0; i < code.length; ++i) *out++ = code.units[i];
  }
}

}  // namespace

QByteArray Utf8OfEngineBytes(std::string_view bytes) {
  // In slices side by side: a large text's fresh pages are faulted in by the threads that fill them.
  constexpr std::size_t SliceBytes = std::size_t{4} << 20;
  const std::size_t slices = std::clamp<std::size_t>(bytes.size() / SliceBytes, 1, HardwareThreads());
  const std::size_t step = bytes.size() / slices + 1;
  const auto slice = [&](std::size_t t) { return bytes.substr(std::min(bytes.size(), t * step), step); };
  std::vector<std::size_t> offsets(slices + 1, 0);
  RunSlices(slices, [&](std::size_t t) { offsets[t + 1] = Utf8Size(slice(t)); });
  for (std::size_t t = 0; t < slices; ++t) offsets[t + 1] += offsets[t];
  QByteArray utf8(static_cast<qsizetype>(offsets[slices]), Qt::Uninitialized);
  char* const out = utf8.data();
  RunSlices(slices, [&](std::size_t t) { WriteUtf8(slice(t), out + offsets[t]); });
  return utf8;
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
