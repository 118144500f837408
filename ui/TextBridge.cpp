// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextBridge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/Cp1252.h"
#include "engine/Parallel.h"
#include "engine/TextEncoding.h"
#include "engine/TextFormat.h"
#include "engine/Utf8Chars.h"

namespace zeilomat::ui {

// The view's units are read in place: a QChar is one char16_t.
std::string ToEngineText(QStringView text) {
  return Utf16ToCp1252Lines(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

// Without a NUL, find gives npos and substr the whole text. The result points into `bytes` and
// lives no longer than they do.
std::string_view BeforeNul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

// Cut before converting, so that nothing after the NUL is converted for naught.
std::string ToPastedText(QStringView text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return ToEngineText(nul < 0 ? text : text.left(nul));
}

// Each CRLF becomes one '\n', while a CR alone is converted like any other byte. The string is
// made as long as the bytes, the most it can need, and shortened at the end: "a\r\nb" has 4 bytes
// and gives 3 units.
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

// One unit for each byte, line breaks included, so an index into the string is also an index into
// the bytes.
QString FromEngineBytes(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  Cp1252ToUtf16(bytes, reinterpret_cast<char16_t*>(text.data()));
  return text;
}

namespace {

// Three bytes are enough: a code page character is a single char16_t, which never needs a fourth.
struct Utf8Code {
  unsigned char length;
  char units[3];
};

// Built at the first call. The initialization of a local static is thread-safe, which counts here
// because slices on several threads may ask for the table at once.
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
        // The euro sign, byte 0x80 in the code page, is U+20AC and becomes E2 82 AC.
        code = {3,
                {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (c & 0x3F))}};
      }
    }
    return table;
  }();
  return codes;
}

// Must give exactly the number of bytes WriteUtf8 writes: Utf8OfEngineBytes places its slices by
// it.
std::size_t Utf8Size(std::string_view bytes) {
  const auto& codes = Utf8Codes();
  std::size_t size = 0;
  for (const char c : bytes) size += codes[static_cast<unsigned char>(c)].length;
  return size;
}

// Most text is ASCII: eight bytes are copied at a time while none has its high bit.
bool CopiedAsciiWord(const char*& in, const char* end, char*& out) {
  std::uint64_t word;
  // With fewer than eight bytes left, or one beyond ASCII among them, nothing moves and the caller
  // takes a single character. On success exactly eight bytes are written, so `out` needs room for
  // them.
  if (end - in < 8 || (std::memcpy(&word, in, 8), (word & 0x8080808080808080u) != 0)) return false;
  std::memcpy(out, in, 8);
  in += 8;
  out += 8;
  return true;
}

// `out` must have room for Utf8Size(bytes) bytes; no terminator is written.
void WriteUtf8(std::string_view bytes, char* out) {
  const auto& codes = Utf8Codes();
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  while (in < end) {
    if (CopiedAsciiWord(in, end, out)) continue;
    const Utf8Code& code = codes[static_cast<unsigned char>(*in++)];
    for (unsigned char i = 0; i < code.length; ++i) *out++ = code.units[i];
  }
}

}  // namespace

// Two passes over the same slices: the first measures each one's UTF-8, the sums give each its
// place in the result, and the second writes there. Since one byte is one character in the code
// page, the text may be cut anywhere.
QByteArray Utf8OfEngineBytes(std::string_view bytes) {
  // In slices side by side: a large text's fresh pages are faulted in by the threads that fill them.
  constexpr std::size_t SliceBytes = std::size_t{1} << 20;
  // A text below 2 MiB stays in one slice.
  const std::size_t slices = std::clamp<std::size_t>(bytes.size() / SliceBytes, 1, HardwareThreads());
  // The added 1 makes the slices cover the remainder: 2621440 bytes in two slices give a step of
  // 1310721, and the last slice is 1310719 long. The min below keeps substr from throwing when a
  // start would pass the end.
  const std::size_t step = bytes.size() / slices + 1;
  const auto slice = [&](std::size_t t) { return bytes.substr(std::min(bytes.size(), t * step), step); };
  std::vector<std::size_t> offsets(slices + 1, 0);
  // Each thread writes only its own element, one place up, so that the running sum turns the sizes
  // into starts: 5 and 7 become 0, 5, 12.
  RunSlices(slices, [&](std::size_t t) { offsets[t + 1] = Utf8Size(slice(t)); });
  for (std::size_t t = 0; t < slices; ++t) offsets[t + 1] += offsets[t];
  // Left uninitialized, so the pages are first touched by the writing threads.
  QByteArray utf8(static_cast<qsizetype>(offsets[slices]), Qt::Uninitialized);
  char* const out = utf8.data();
  RunSlices(slices, [&](std::size_t t) { WriteUtf8(slice(t), out + offsets[t]); });
  return utf8;
}

// `utf8` must be well-formed: room is counted by bytes that are not continuation bytes, but the
// writer puts out one byte for each decoded unit, and the two agree only then. Characters the code
// page lacks become '?'.
std::string EngineBytesOfUtf8(std::string_view utf8) {
  // In slices, each starting at a character: a byte for every character (every byte that is not
  // a continuation byte).
  constexpr std::size_t SliceBytes = std::size_t{1} << 20;
  const std::size_t slices = std::clamp<std::size_t>(utf8.size() / SliceBytes, 1, HardwareThreads());
  // The last element stays at the size and ends the last slice.
  std::vector<std::size_t> starts(slices + 1, utf8.size());
  for (std::size_t t = 0; t < slices; ++t) {
    // A start that falls inside a character moves on to the next one. The slice before ends at the
    // same place, so it gets the whole character.
    std::size_t at = std::min(utf8.size(), utf8.size() / slices * t);
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
    starts[t] = at;
  }
  const auto slice = [&](std::size_t t) { return utf8.substr(starts[t], starts[t + 1] - starts[t]); };
  std::vector<std::size_t> offsets(slices + 1, 0);
  RunSlices(slices, [&](std::size_t t) {
    std::size_t characters = 0;
    // Adds 1 for each byte that begins a character.
    for (const char c : slice(t)) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    offsets[t + 1] = characters;
  });
  for (std::size_t t = 0; t < slices; ++t) offsets[t + 1] += offsets[t];
  std::string bytes(offsets[slices], '\0');
  RunSlices(slices, [&](std::size_t t) {
    const std::string_view part = slice(t);
    const char* in = part.data();
    const char* const end = in + part.size();
    char* out = bytes.data() + offsets[t];
    while (in < end) {
      if (CopiedAsciiWord(in, end, out)) continue;
      // ASCII the eight-byte step refused, near the end of the slice or close to another
      // character.
      if (static_cast<unsigned char>(*in) < 0x80) {
        *out++ = *in++;
        continue;
      }
      const Utf8Unit unit = NextUtf8Unit(in, end);
      // The range is tested before the cast: cut to 16 bits, U+10041 would pass for 'A'.
      const int byte = unit.valid && unit.code < 0x10000 ? Cp1252Byte(static_cast<char16_t>(unit.code)) : -1;
      *out++ = byte < 0 ? '?' : static_cast<char>(byte);
      in += unit.length;
    }
  });
  return bytes;
}

char16_t CharOfByte(unsigned char byte) { return Cp1252Char(byte); }

// Callers here pass a p before `end` and go on by the length returned, for ill-formed bytes too.
Utf8Step NextUtf8(const char* p, const char* end) {
  const Utf8Unit unit = NextUtf8Unit(p, end);
  return {unit.length, unit.code, unit.valid};
}

// Counts without building the string: an ASCII byte or an é is one unit, an emoji such as U+1F600
// two, for its surrogate pair.
std::size_t Utf16Length(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  std::size_t units = 0;
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      ++units;
      continue;
    }
    const Utf8Unit unit = NextUtf8Unit(p, end);
    p += unit.length;
    units += unit.code >= 0x10000 ? 2 : 1;
  }
  return units;
}

namespace {

// Does not check c: a surrogate would be written as three bytes that are not valid UTF-8, so the
// caller replaces it first. U+1F600 becomes F0 9F 98 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// With joinBreaks the CR of each CRLF is dropped, and a lone CR stays. The units are moved down in
// place, which works because `out` never passes i.
QString FromUtf8(std::string_view bytes, bool joinBreaks) {
  std::u16string text;
  Utf8ToUtf16(bytes, text);
  if (joinBreaks) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
      text[out++] = text[i];
    }
    text.resize(out);
  }
  // This constructor copies the units, so the local buffer may go.
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Each line break, be it CR, LF, CRLF or U+2029, comes out as CRLF: "a\nb" gives "a\r\nb".
std::string ToUtf8AreaText(QStringView text) {
  std::string out;
  // Only a first guess; breaks and characters beyond ASCII make the string grow.
  out.reserve(static_cast<std::size_t>(text.size()) + 8);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'\r') {
      // The LF of a pair is taken together with its CR, or one break would become two.
      if (i + 1 < n && text[i + 1] == u'\n') ++i;
      out += "\r\n";
    } else if (c == u'\n' || c == u'\u2029') {
      out += "\r\n";
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
      AppendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
      ++i;
    } else {
      // Half a surrogate pair has no form in UTF-8 and becomes the replacement character.
      AppendUtf8(out, QChar::isSurrogate(c) ? char32_t{0xFFFD} : char32_t{c});
    }
  }
  return out;
}

// The UTF-8 counterpart of ToPastedText, cut at the NUL in the same way.
std::string ToUtf8PastedText(QStringView text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return ToUtf8AreaText(nul < 0 ? text : text.left(nul));
}

// For text whose breaks are to be one unit; FromUtf8Bytes keeps both characters of a CRLF.
QString FromUtf8Text(std::string_view bytes) { return FromUtf8(bytes, true); }
QString FromUtf8Bytes(std::string_view bytes) { return FromUtf8(bytes, false); }

bool IsWellFormedUtf8(std::string_view bytes) { return IsValidUtf8(bytes); }

// Well-formed text is copied as it is. Otherwise each ill-formed unit becomes U+FFFD, three bytes,
// so the result can be longer than the input and the bytes cannot be got back from it.
QByteArray WellFormedUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  std::string out;
  out.reserve(bytes.size() + 16);
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const Utf8Unit unit = NextUtf8Unit(p, end);
    if (unit.valid)
      out.append(p, unit.length);
    else
      out += "\xEF\xBF\xBD";
    p += unit.length;
  }
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

std::string Cp1252ToUtf8Bytes(std::string_view bytes) { return Cp1252ToUtf8(bytes); }

// Unlike EngineBytesOfUtf8 it takes ill-formed input: those bytes pass through unchanged, and '?'
// stands only for valid characters the code page lacks.
std::string Utf8ToCp1252Bytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      out.push_back(*p++);
      continue;
    }
    const Utf8Unit unit = NextUtf8Unit(p, end);
    if (!unit.valid) {
      // Appended as they are, so the result can hold bytes that were never code page text.
      out.append(p, unit.length);
    } else {
      const int b = unit.code < 0x10000 ? Cp1252Byte(static_cast<char16_t>(unit.code)) : -1;
      out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    p += unit.length;
  }
  return out;
}

// The views point into `text`, which must be the text the store's line starts refer to and must
// outlive the result.
std::vector<std::string_view> ModelLines(const TextStore& store, std::string_view text) {
  std::size_t count = store.LineCount();
  // The empty line after a final break is not a line of the model, so a store with a single empty
  // line gives none.
  if (count > 0 && store.LineLength(count - 1) == 0) --count;
  std::vector<std::string_view> lines;
  lines.reserve(count);
  // A line longer than MaxLineLength is cut there; its rest does not move into the next entry, so
  // entry i is still line i.
  for (std::size_t i = 0; i < count; ++i)
    lines.emplace_back(text.data() + store.LineStart(i), std::min(store.LineLength(i), MaxLineLength));
  return lines;
}

}  // namespace zeilomat::ui
