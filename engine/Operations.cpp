#include "Operations.h"

#include <charconv>
#include <cstring>

#include "Locale.h"
#include "TextPrimitives.h"

namespace zeilomat {

using R = ParamRole;
using K = OperationKind;

// Captions and labels are code page 1252 bytes (\xD6 = Ö, \xDC = Ü, \xF6 = ö, \xFC = ü).
const std::array<OperationInfo, OperationCount> OperationCatalogue = {{
    {K::DeleteCharsAtStart, "DeleteCharsAtStart", "#Zeichen am ANFANG jeder Zeile L\xD6SCHEN", R::Number, R::None,
     false, "Anzahl der zu l\xF6schenden Zeichen:", ""},
    {K::DeleteCharsAtEnd, "DeleteCharsAtEnd", "#Zeichen am ENDE jeder Zeile L\xD6SCHEN", R::Number, R::None, false,
     "Anzahl der zu l\xF6schenden Zeichen:", ""},
    {K::DeleteCharsBeforeChar, "DeleteCharsBeforeChar", " #Zeichen VOR einem bestimmten Zeichen L\xD6SCHEN",
     R::Number, R::OneChar, false, "Anzahl der zu l\xF6schenden Zeichen:", ".. direkt vor diesem Zeichen l\xF6schen:"},
    {K::DeleteCharsAfterChar, "DeleteCharsAfterChar", " #Zeichen NACH einem bestimmten Zeichen L\xD6SCHEN",
     R::Number, R::OneChar, false, "Anzahl der zu l\xF6schenden Zeichen:",
     ".. direkt nach diesem Zeichen l\xF6schen:"},
    {K::InsertAtStart, "InsertAtStart", "Zeichenkette am ANFANG jeder Zeile EINF\xDCGEN", R::Text, R::None, false,
     "einzuf\xFCgende Zeichenkette:", ""},
    {K::InsertAtEnd, "InsertAtEnd", "Zeichenkette am ENDE jeder Zeile EINF\xDCGEN", R::Text, R::None, false,
     "einzuf\xFCgende Zeichenkette:", ""},
    {K::InsertBeforeChar, "InsertBeforeChar", " Zeichenkette VOR einem bestimmten Zeichen EINF\xDCGEN", R::Text,
     R::OneChar, false, "Zeichenkette:", "vor diesen Zeichen einf\xFCgen:"},
    {K::InsertAfterChar, "InsertAfterChar", " Zeichenkette NACH einem bestimmten Zeichen EINF\xDCGEN", R::Text,
     R::OneChar, false, "Zeichenkette:", "nach diesen Zeichen einf\xFCgen:"},
    {K::DeleteAllBeforeChar, "DeleteAllBeforeChar", "Zeichenkette VOR einem bestimmten Zeichen L\xD6SCHEN",
     R::OneChar, R::None, false, "alles vor diesem Zeichen l\xF6schen:", ""},
    {K::DeleteAllAfterChar, "DeleteAllAfterChar", "Zeichenkette NACH einem bestimmten Zeichen L\xD6SCHEN",
     R::OneChar, R::None, false, "alles nach diesem Zeichen l\xF6schen:", ""},
    {K::ReplaceOncePerLine, "ReplaceOncePerLine", " Zeichenkette ersetzen (einmal pro Zeile)", R::Text, R::Text,
     true, "(alte) Zeichenkette:", "ersetzen durch (neue) Zeichenkette:"},
    {K::ReplaceAll, "ReplaceAll", " Zeichenkette ersetzen (immer)", R::Text, R::Text, true,
     "(alte) Zeichenkette:", "ersetzen durch (neue) Zeichenkette:"},
    {K::NumberLines, "NumberLines", "Zeilen nummerieren (1,2,3,...)", R::Text, R::None, false, "Trennzeichen:", ""},
    {K::ToUpperCase, "ToUpperCase", " in GROSSBUCHSTABEN umwandeln", R::None, R::None, false, "", ""},
    {K::ToLowerCase, "ToLowerCase", " in kleinbuchstaben umwandeln", R::None, R::None, false, "", ""},
    {K::CapitalizeWords, "CapitalizeWords", "bei jedem Wort den 1. [B]uchstaben GROSS schreiben", R::None, R::None,
     false, "", ""},
    {K::SortLines, "SortLines", " Zeilen alphabetisch sortieren  (a,b,c,...)", R::None, R::None, false, "", ""},
    {K::DeleteLinesContaining, "DeleteLinesContaining", "Zeilen l\xF6schen, die folgende Zeichenkette BEINHALTEN",
     R::Text, R::None, true, "enthaltene Zeichenkette:", ""},
    {K::DeleteLinesNotContaining, "DeleteLinesNotContaining",
     "Zeilen l\xF6schen, die folgende Zeichenkette NICHT BEINHALTEN", R::Text, R::None, true,
     "enthaltene Zeichenkette:", ""},
}};

namespace {

std::size_t TotalBytes(std::span<const std::string_view> lines) {
  std::size_t total = 0;
  for (auto line : lines) total += line.size();
  return total;
}

// Position (0-based) of the first `c` in line, or npos.
inline std::size_t FindChar(std::string_view line, char c) {
  const void* hit = std::memchr(line.data(), c, line.size());
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - line.data()) : std::string_view::npos;
}

inline const char* Find(std::string_view hay, std::string_view needle) {
  if (needle.size() == 1) return static_cast<const char*>(std::memchr(hay.data(), needle[0], hay.size()));
  return static_cast<const char*>(memmem(hay.data(), hay.size(), needle.data(), needle.size()));
}

// Applies rule(line, out) to every line; each rule appends exactly one line.
template <typename Rule>
LineList MapLines(std::span<const std::string_view> lines, std::size_t extraPerLine, Rule rule) {
  LineList out;
  out.Reserve(lines.size(), TotalBytes(lines) + extraPerLine * lines.size());
  for (auto line : lines) {
    rule(line, out);
    out.EndLine();
  }
  return out;
}

// Kinds 2 and 3 evaluated in 64-bit so that no count overflows.
LineList DeleteCharsBeforeChar(std::span<const std::string_view> lines, std::int64_t n, char anchor) {
  return MapLines(lines, 0, [&](std::string_view line, LineList& out) {
    const std::size_t at = FindChar(line, anchor);
    if (at == std::string_view::npos) return out.Append(line);
    const auto p = static_cast<std::int64_t>(at) + 1;
    const auto len = static_cast<std::int64_t>(line.size());
    out.Append(SubView(line, 1, p - n - 1));
    out.Append(SubView(line, p, len - p + 1));
  });
}

LineList DeleteCharsAfterChar(std::span<const std::string_view> lines, std::int64_t n, char anchor) {
  return MapLines(lines, 0, [&](std::string_view line, LineList& out) {
    const std::size_t at = FindChar(line, anchor);
    if (at == std::string_view::npos) return out.Append(line);
    const auto p = static_cast<std::int64_t>(at) + 1;
    const auto len = static_cast<std::int64_t>(line.size());
    out.Append(SubView(line, 1, p));
    out.Append(SubView(line, p + n + 1, len - n - 1));
  });
}

LineList Replace(std::span<const std::string_view> lines, const OperationParams& params, bool all) {
  const std::string_view oldText = params.Text1;
  const std::string_view newText = params.Text2;
  const bool ignoreCase = !params.MatchCase;
  const std::string pattern = ignoreCase ? UpperLocale(oldText) : std::string(oldText);
  std::string folded;
  return MapLines(lines, 0, [&](std::string_view line, LineList& out) {
    std::string_view search = line;
    if (ignoreCase) {
      folded.assign(line);
      UpperLocaleInPlace(folded.data(), folded.size());
      search = folded;
    }
    std::size_t at = 0;
    while (at < line.size()) {
      const char* hit = Find(search.substr(at), pattern);
      if (!hit) break;
      const auto pos = static_cast<std::size_t>(hit - search.data());
      out.Append(line.substr(at, pos - at));
      out.Append(newText);
      at = pos + oldText.size();
      if (!all) break;
    }
    if (at < line.size()) out.Append(line.substr(at));
  });
}

LineList NumberLines(std::span<const std::string_view> lines, std::string_view separator) {
  std::int64_t number = 0;
  return MapLines(lines, separator.size() + 8, [&](std::string_view line, LineList& out) {
    ++number;
    char digits[24];
    char* p = digits;
    if (number <= 9) *p++ = '0';
    p = std::to_chars(p, digits + sizeof digits, number).ptr;
    out.Append(std::string_view(digits, static_cast<std::size_t>(p - digits)));
    out.Append(separator);
    out.Append(line);
  });
}

template <typename CharMap>
LineList MapBytes(std::span<const std::string_view> lines, CharMap map) {
  return MapLines(lines, 0, [&](std::string_view line, LineList& out) {
    char* dst = out.AppendRaw(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) dst[i] = map(line[i]);
  });
}

LineList CapitalizeWords(std::span<const std::string_view> lines) {
  static const auto isSeparator = [] {
    std::array<bool, 256> t{};
    for (char c : WordSeparators) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  return MapLines(lines, 0, [&](std::string_view line, LineList& out) {
    if (line.empty()) return;
    char* dst = out.AppendRaw(line.size());
    dst[0] = line[0];
    for (std::size_t j = 1; j < line.size(); ++j) {
      const char c = line[j];
      dst[j] = isSeparator[static_cast<unsigned char>(line[j - 1])] ? UpperAsciiChar(c) : c;
    }
  });
}

LineList SortLines(std::span<const std::string_view> lines) {
  const std::vector<std::uint32_t> order = SortOrder(lines);
  LineList out;
  out.Reserve(lines.size(), TotalBytes(lines));
  for (const std::uint32_t i : order) out.Add(lines[i]);
  return out;
}

LineList FilterLines(std::span<const std::string_view> lines, const OperationParams& params, bool keepMatching) {
  LineList out;
  out.Reserve(0, 0);
  const bool matchCase = params.MatchCase;
  const std::string pattern = matchCase ? params.Text1 : LowerAscii(params.Text1);
  std::string lowered;
  for (auto line : lines) {
    std::string_view hay = line;
    if (!matchCase) {
      lowered.assign(line);
      LowerAsciiInPlace(lowered.data(), lowered.size());
      hay = lowered;
    }
    const bool matches = hay.size() >= pattern.size() && Find(hay, pattern) != nullptr;
    if (matches == keepMatching) out.Add(line);
  }
  return out;
}

TransformResult Refuse(std::string_view message) { return TransformResult{LineList{}, std::string(message)}; }

}  // namespace

TransformResult TransformLines(std::int32_t kind, std::span<const std::string_view> lines,
                               const OperationParams& params) {
  if (kind < 0 || kind >= OperationCount) return {};
  const std::string_view t1 = params.Text1;
  const std::string_view t2 = params.Text2;
  TransformResult result;
  LineList& out = result.OutputLines;

  switch (static_cast<OperationKind>(kind)) {
    case K::DeleteCharsAtStart:
    case K::DeleteCharsAtEnd: {
      const auto n = ParseInt(t1);
      if (!n) return Refuse(MsgCountNotInteger);
      if (*n < 1) return Refuse(MsgCountTooSmall);
      const std::int64_t count = *n;
      const bool atStart = kind == static_cast<std::int32_t>(K::DeleteCharsAtStart);
      out = MapLines(lines, 0, [&](std::string_view line, LineList& o) {
        const auto len = static_cast<std::int64_t>(line.size());
        o.Append(atStart ? SubView(line, count + 1, len - count) : SubView(line, 1, len - count));
      });
      break;
    }
    case K::DeleteCharsBeforeChar:
    case K::DeleteCharsAfterChar: {
      if (t1.empty() || t2.size() != 1) return Refuse(MsgNumberAndCharMissing);
      const auto n = ParseInt(t1);
      if (!n) return Refuse(MsgNumberNotInteger);
      out = kind == static_cast<std::int32_t>(K::DeleteCharsBeforeChar) ? DeleteCharsBeforeChar(lines, *n, t2[0])
                                                                         : DeleteCharsAfterChar(lines, *n, t2[0]);
      break;
    }
    case K::InsertAtStart:
      if (t1.empty()) return Refuse(MsgTextMissing);
      out = MapLines(lines, t1.size(), [&](std::string_view line, LineList& o) {
        o.Append(t1);
        o.Append(line);
      });
      break;
    case K::InsertAtEnd:
      if (t1.empty()) return Refuse(MsgTextMissing);
      out = MapLines(lines, t1.size(), [&](std::string_view line, LineList& o) {
        o.Append(line);
        o.Append(t1);
      });
      break;
    case K::InsertBeforeChar:
    case K::InsertAfterChar: {
      if (t1.empty() || t2.size() != 1) return Refuse(MsgTextAndCharMissing);
      const char anchor = t2[0];
      // A line without the anchor gets the text in front (the insert point falls to position 1).
      const std::size_t shift = kind == static_cast<std::int32_t>(K::InsertAfterChar) ? 1 : 0;
      out = MapLines(lines, t1.size(), [&](std::string_view line, LineList& o) {
        const std::size_t at = FindChar(line, anchor);
        const std::size_t cut = at == std::string_view::npos ? 0 : at + shift;
        o.Append(line.substr(0, cut));
        o.Append(t1);
        o.Append(line.substr(cut));
      });
      break;
    }
    case K::DeleteAllBeforeChar:
    case K::DeleteAllAfterChar: {
      if (t1.size() != 1) return Refuse(MsgSingleCharMissing);
      const char anchor = t1[0];
      const bool before = kind == static_cast<std::int32_t>(K::DeleteAllBeforeChar);
      out = MapLines(lines, 0, [&](std::string_view line, LineList& o) {
        const std::size_t at = FindChar(line, anchor);
        if (at == std::string_view::npos) return o.Append(line);
        o.Append(before ? line.substr(at + 1) : line.substr(0, at + 1));
      });
      break;
    }
    case K::ReplaceOncePerLine:
    case K::ReplaceAll:
      if (t1.empty()) return Refuse(MsgOldTextMissing);
      out = Replace(lines, params, kind == static_cast<std::int32_t>(K::ReplaceAll));
      break;
    case K::NumberLines:
      out = NumberLines(lines, t1);
      break;
    case K::ToUpperCase:
      out = MapBytes(lines, UpperAsciiChar);
      break;
    case K::ToLowerCase:
      out = MapBytes(lines, LowerAsciiChar);
      break;
    case K::CapitalizeWords:
      out = CapitalizeWords(lines);
      break;
    case K::SortLines:
      out = SortLines(lines);
      break;
    case K::DeleteLinesContaining:
      // An empty text is refused without a message.
      if (t1.empty()) return {};
      out = FilterLines(lines, params, false);
      break;
    case K::DeleteLinesNotContaining:
      if (t1.empty()) return Refuse(MsgFilterTextMissing);
      out = FilterLines(lines, params, true);
      break;
  }
  return result;
}

TransformResult TransformLines(std::int32_t kind, const std::vector<std::string>& lines,
                               const OperationParams& params) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  return TransformLines(kind, std::span<const std::string_view>(views), params);
}

}  // namespace zeilomat
