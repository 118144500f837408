// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "engine/Operations.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "engine/Locale.h"
#include "engine/Parallel.h"
#include "engine/SortOrder.h"
#include "engine/TextPrimitives.h"
#include "engine/internal/ByteSearch.h"
#include "engine/internal/CaseMaps.h"
#include "engine/internal/OutputWriter.h"
#include "engine/internal/Utf8Fold.h"
#include "engine/internal/Utf8Rules.h"

namespace zeilomat {

using K = OperationKind;
using namespace detail;

namespace {

// Position (0-based) of the first `c` in line, or npos.
inline std::size_t FindChar(std::string_view line, char c) {
  if (line.empty()) return std::string_view::npos;
  const void* hit = std::memchr(line.data(), c, line.size());
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - line.data()) : std::string_view::npos;
}

const FoldTable& LowerAsciiTable() {
  static const FoldTable table = [] {
    FoldTable t{};
    for (int b = 0; b < 256; ++b)
      t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(LowerAsciiChar(static_cast<char>(b)));
    return t;
  }();
  return table;
}

// Runs may be searched whole only when no match can take in a line break.
template <typename Search>
bool MayJoinRuns(const Search& search) {
  return !search.CanMatch('\r') && !search.CanMatch('\n');
}

// The rules, one per kind and in the catalogue's order. Each gets its parameters decoded from
// fields that CheckParams accepted.

LineList DeleteCharsAtStart(std::span<const std::string_view> lines, std::int64_t count) {
  return MapLines(lines, TotalBytes(lines), [&](std::string_view line, Writer& o) {
    const auto len = static_cast<std::int64_t>(line.size());
    o.Put(SubView(line, count + 1, len - count));
  });
}

LineList DeleteCharsAtEnd(std::span<const std::string_view> lines, std::int64_t count) {
  return MapLines(lines, TotalBytes(lines), [&](std::string_view line, Writer& o) {
    const auto len = static_cast<std::int64_t>(line.size());
    o.Put(SubView(line, 1, len - count));
  });
}

// Kinds 2 and 3 evaluated in 64-bit so that no count overflows. A negative count repeats up to
// |n| - 1 bytes of a line, so the bound then is twice the input.
std::size_t AnchorCountBound(std::span<const std::string_view> lines, std::int64_t n) {
  return n < 0 ? 2 * TotalBytes(lines) : TotalBytes(lines);
}

LineList DeleteCharsBeforeChar(std::span<const std::string_view> lines, std::int64_t n, char anchor) {
  return MapLines(lines, AnchorCountBound(lines, n), [&](std::string_view line, Writer& out) {
    const std::size_t at = FindChar(line, anchor);
    if (at == std::string_view::npos) return out.Put(line);
    const auto p = static_cast<std::int64_t>(at) + 1;
    const auto len = static_cast<std::int64_t>(line.size());
    out.Put(SubView(line, 1, p - n - 1));
    out.Put(SubView(line, p, len - p + 1));
  });
}

LineList DeleteCharsAfterChar(std::span<const std::string_view> lines, std::int64_t n, char anchor) {
  return MapLines(lines, AnchorCountBound(lines, n), [&](std::string_view line, Writer& out) {
    const std::size_t at = FindChar(line, anchor);
    if (at == std::string_view::npos) return out.Put(line);
    const auto p = static_cast<std::int64_t>(at) + 1;
    const auto len = static_cast<std::int64_t>(line.size());
    out.Put(SubView(line, 1, p));
    out.Put(SubView(line, p + n + 1, len - n - 1));
  });
}

LineList InsertAtStart(std::span<const std::string_view> lines, std::string_view text) {
  return MapLines(lines, TotalBytes(lines) + lines.size() * text.size(), [&](std::string_view line, Writer& o) {
    o.Put(text);
    o.Put(line);
  });
}

LineList InsertAtEnd(std::span<const std::string_view> lines, std::string_view text) {
  return MapLines(lines, TotalBytes(lines) + lines.size() * text.size(), [&](std::string_view line, Writer& o) {
    o.Put(line);
    o.Put(text);
  });
}

// Inserts text `shift` bytes after the first anchor of each line (0: before it, 1: after it).
LineList InsertAtAnchor(std::span<const std::string_view> lines, std::string_view text, char anchor,
                        std::size_t shift) {
  return MapLines(lines, TotalBytes(lines) + lines.size() * text.size(), [&](std::string_view line, Writer& o) {
    const std::size_t at = FindChar(line, anchor);
    // A line without the anchor gets the text in front (the insert point falls to position 1).
    const std::size_t cut = at == std::string_view::npos ? 0 : at + shift;
    o.Put(line.substr(0, cut));
    o.Put(text);
    o.Put(line.substr(cut));
  });
}

LineList InsertBeforeChar(std::span<const std::string_view> lines, std::string_view text, char anchor) {
  return InsertAtAnchor(lines, text, anchor, 0);
}

LineList InsertAfterChar(std::span<const std::string_view> lines, std::string_view text, char anchor) {
  return InsertAtAnchor(lines, text, anchor, 1);
}

// Keeps of each line the part behind its first anchor (before) or up to and with it; a line
// without the anchor stays whole.
LineList DeleteAllAroundChar(std::span<const std::string_view> lines, char anchor, bool before) {
  return MapLines(lines, TotalBytes(lines), [&](std::string_view line, Writer& o) {
    const std::size_t at = FindChar(line, anchor);
    if (at == std::string_view::npos) return o.Put(line);
    o.Put(before ? line.substr(at + 1) : line.substr(0, at + 1));
  });
}

LineList DeleteAllBeforeChar(std::span<const std::string_view> lines, char anchor) {
  return DeleteAllAroundChar(lines, anchor, true);
}

LineList DeleteAllAfterChar(std::span<const std::string_view> lines, char anchor) {
  return DeleteAllAroundChar(lines, anchor, false);
}

// The number of non-overlapping matches, an upper bound for both replace operations.
template <typename Search>
std::size_t CountMatches(std::span<const std::string_view> lines, const Search& search, bool join) {
  std::size_t count = 0;
  ForEachRun(lines, join, [&](std::size_t a, std::size_t b) {
    search.Scan(lines[a].data(), EndOf(lines[b - 1]), [&](const char* hit) {
      ++count;
      return hit + search.size();
    });
  });
  return count;
}

template <typename Search>
LineList ReplaceWith(std::span<const std::string_view> lines, const Search& search, std::string_view newText,
                     bool all) {
  const std::size_t oldSize = search.size();
  const bool join = MayJoinRuns(search);
  std::size_t bound = TotalBytes(lines);
  if (newText.size() > oldSize) bound += CountMatches(lines, search, join) * (newText.size() - oldSize);

  LineList out;
  Writer w(out, bound + 2 * lines.size(), lines.size());
  ForEachRun(lines, join, [&](std::size_t a, std::size_t b) {
    const char* const end = EndOf(lines[b - 1]);
    const char* copyFrom = lines[a].data();  // the next input byte not yet written
    std::size_t i = a;                       // the first line not yet closed
    // Closes the lines that end before `limit`: they are complete.
    auto closeBefore = [&](const char* limit) {
      std::size_t k = i;
      while (k < b && EndOf(lines[k]) <= limit) ++k;
      if (k == i) return;
      const std::size_t at = w.Offset();
      w.Put(copyFrom, static_cast<std::size_t>(EndOf(lines[k - 1]) - copyFrom));
      for (std::size_t j = i; j < k; ++j) w.MarkEnd(at + static_cast<std::size_t>(EndOf(lines[j]) - copyFrom) + 2);
      w.Break();
      copyFrom = k < b ? lines[k].data() : end;
      i = k;
    };
    search.Scan(copyFrom, end, [&](const char* hit) {
      closeBefore(hit);
      w.Put(copyFrom, static_cast<std::size_t>(hit - copyFrom));
      w.Put(newText);
      copyFrom = hit + oldSize;
      // Once per line: the search goes on behind the line (the break cannot match).
      return all ? copyFrom : EndOf(lines[i]);
    });
    closeBefore(end);
  });
  w.Finish();
  return out;
}

LineList Replace(std::span<const std::string_view> lines, std::string_view oldText, std::string_view newText,
                 bool matchCase, bool all, TextEncoding encoding) {
  // Both folds keep lengths, so a match under the fold is replaced at the same bytes.
  if (!matchCase && encoding == TextEncoding::Utf8) return ReplaceWith(lines, Utf8FoldSearch(oldText), newText, all);
  return ReplaceWith(lines, PatternSearch(oldText, matchCase ? nullptr : &UpperLocaleTable()), newText, all);
}

LineList ReplaceOncePerLine(std::span<const std::string_view> lines, std::string_view oldText, std::string_view newText,
                            bool matchCase, TextEncoding encoding) {
  return Replace(lines, oldText, newText, matchCase, false, encoding);
}

LineList ReplaceAll(std::span<const std::string_view> lines, std::string_view oldText, std::string_view newText,
                    bool matchCase, TextEncoding encoding) {
  return Replace(lines, oldText, newText, matchCase, true, encoding);
}

LineList NumberLines(std::span<const std::string_view> lines, std::string_view separator, std::int64_t firstNumber) {
  std::int64_t number = firstNumber - 1;
  return MapLines(lines, TotalBytes(lines) + lines.size() * (separator.size() + 20),
                  [&](std::string_view line, Writer& out) {
                    ++number;
                    char digits[24];
                    char* p = digits;
                    if (number <= 9) *p++ = '0';
                    p = std::to_chars(p, digits + sizeof digits, number).ptr;
                    out.Put(digits, static_cast<std::size_t>(p - digits));
                    out.Put(separator);
                    out.Put(line);
                  });
}

LineList ToUpperCase(std::span<const std::string_view> lines) { return MapRuns(lines, UpperAsciiBlock); }

LineList ToLowerCase(std::span<const std::string_view> lines) { return MapRuns(lines, LowerAsciiBlock); }

LineList CapitalizeWords(std::span<const std::string_view> lines) { return MapRuns(lines, CapitalizeBlock); }

LineList SortLines(std::span<const std::string_view> lines, TextEncoding encoding) {
  const std::vector<std::uint32_t> order = SortOrder(lines, encoding);
  LineList out;
  Writer w(out, TotalBytes(lines) + 2 * lines.size(), lines.size());
  for (const std::uint32_t i : order) {
    w.Put(lines[i]);
    w.EndLine();
  }
  w.Finish();
  return out;
}

// Keeps the lines that hold text (keepMatching) or those that do not.
LineList FilterLines(std::span<const std::string_view> lines, std::string_view text, bool matchCase,
                     bool keepMatching) {
  // Without matchCase only A-Z are folded, on both sides.
  const PatternSearch search(text, matchCase ? nullptr : &LowerAsciiTable());
  LineList out;
  Writer w(out, TotalBytes(lines) + 2 * lines.size(), lines.size());
  ForEachRun(lines, MayJoinRuns(search), [&](std::size_t a, std::size_t b) {
    const char* const end = EndOf(lines[b - 1]);
    // Kept lines are gathered into blocks of neighbours and copied whole.
    std::size_t blockStart = a, blockEnd = a;
    auto keep = [&](std::size_t k0, std::size_t k1) {
      if (k0 == k1) return;
      if (k0 != blockEnd) {
        if (blockEnd > blockStart) CopyBlock(lines, blockStart, blockEnd, w);
        blockStart = k0;
      }
      blockEnd = k1;
    };
    std::size_t i = a;  // the first line not yet decided
    search.Scan(lines[a].data(), end, [&](const char* hit) {
      std::size_t k = i;
      while (EndOf(lines[k]) <= hit) ++k;
      // Lines i .. k-1 do not match; line k does.
      if (keepMatching)
        keep(k, k + 1);
      else
        keep(i, k);
      i = k + 1;
      return i < b ? lines[i].data() : end;
    });
    if (!keepMatching) keep(i, b);
    if (blockEnd > blockStart) CopyBlock(lines, blockStart, blockEnd, w);
  });
  w.Finish();
  return out;
}

LineList DeleteLinesContaining(std::span<const std::string_view> lines, std::string_view text, bool matchCase) {
  return FilterLines(lines, text, matchCase, false);
}

LineList DeleteLinesNotContaining(std::span<const std::string_view> lines, std::string_view text, bool matchCase) {
  return FilterLines(lines, text, matchCase, true);
}

}  // namespace

ParamVerdict CheckParams(std::int32_t kind, const OperationParams& params) {
  if (kind < 0 || kind >= OperationCount) return {false, std::nullopt};
  const std::string_view t1 = params.Text1;
  const std::string_view t2 = params.Text2;
  const auto refuse = [](std::string_view message) { return ParamVerdict{false, std::string(message)}; };
  // "One character": one byte in the code page, one grapheme cluster in UTF-8.
  const bool utf8 = params.Encoding == TextEncoding::Utf8;
  const auto oneChar = [&](std::string_view t) { return utf8 ? IsOneUtf8Char(t) : t.size() == 1; };
  switch (static_cast<OperationKind>(kind)) {
    case K::DeleteCharsAtStart:
    case K::DeleteCharsAtEnd: {
      const auto n = ParseInt(t1);
      if (!n) return refuse(MsgCountNotInteger);
      if (*n < 1) return refuse(MsgCountTooSmall);
      break;
    }
    case K::DeleteCharsBeforeChar:
    case K::DeleteCharsAfterChar:
      if (t1.empty() || !oneChar(t2)) return refuse(MsgNumberAndCharMissing);
      if (!ParseInt(t1)) return refuse(MsgNumberNotInteger);
      break;
    case K::InsertAtStart:
    case K::InsertAtEnd:
      if (t1.empty()) return refuse(MsgTextMissing);
      break;
    case K::InsertBeforeChar:
    case K::InsertAfterChar:
      if (t1.empty() || !oneChar(t2)) return refuse(MsgTextAndCharMissing);
      break;
    case K::DeleteAllBeforeChar:
    case K::DeleteAllAfterChar:
      if (!oneChar(t1)) return refuse(MsgSingleCharMissing);
      break;
    case K::ReplaceOncePerLine:
    case K::ReplaceAll:
      if (t1.empty()) return refuse(MsgOldTextMissing);
      break;
    case K::DeleteLinesContaining:
      if (t1.empty()) return {false, std::nullopt};
      break;
    case K::DeleteLinesNotContaining:
      if (t1.empty()) return refuse(MsgFilterTextMissing);
      break;
    case K::NumberLines:
    case K::ToUpperCase:
    case K::ToLowerCase:
    case K::CapitalizeWords:
    case K::SortLines:
      break;
  }
  return {};
}

TransformResult TransformLines(std::int32_t kind, std::span<const std::string_view> lines,
                               const OperationParams& params) {
  return TransformLines(kind, lines, params, 1);
}

namespace {

// The rules that count or anchor on characters, for UTF-8 lines; the others are the same in both
// encodings.
LineList RunUtf8Rule(std::int32_t kind, std::span<const std::string_view> lines, const OperationParams& params,
                     std::int64_t firstLineNumber);

// Runs the rule of `kind` on parameters that CheckParams accepted.
LineList RunRule(std::int32_t kind, std::span<const std::string_view> lines, const OperationParams& params,
                 std::int64_t firstLineNumber) {
  const std::string_view t1 = params.Text1;
  const std::string_view t2 = params.Text2;
  if (params.Encoding == TextEncoding::Utf8 && kind <= static_cast<std::int32_t>(K::DeleteAllAfterChar) &&
      kind != static_cast<std::int32_t>(K::InsertAtStart) && kind != static_cast<std::int32_t>(K::InsertAtEnd))
    return RunUtf8Rule(kind, lines, params, firstLineNumber);
  switch (static_cast<OperationKind>(kind)) {
    case K::DeleteCharsAtStart:
      return DeleteCharsAtStart(lines, *ParseInt(t1));
    case K::DeleteCharsAtEnd:
      return DeleteCharsAtEnd(lines, *ParseInt(t1));
    case K::DeleteCharsBeforeChar:
      return DeleteCharsBeforeChar(lines, *ParseInt(t1), t2[0]);
    case K::DeleteCharsAfterChar:
      return DeleteCharsAfterChar(lines, *ParseInt(t1), t2[0]);
    case K::InsertAtStart:
      return InsertAtStart(lines, t1);
    case K::InsertAtEnd:
      return InsertAtEnd(lines, t1);
    case K::InsertBeforeChar:
      return InsertBeforeChar(lines, t1, t2[0]);
    case K::InsertAfterChar:
      return InsertAfterChar(lines, t1, t2[0]);
    case K::DeleteAllBeforeChar:
      return DeleteAllBeforeChar(lines, t1[0]);
    case K::DeleteAllAfterChar:
      return DeleteAllAfterChar(lines, t1[0]);
    case K::ReplaceOncePerLine:
      return ReplaceOncePerLine(lines, t1, t2, params.MatchCase, params.Encoding);
    case K::ReplaceAll:
      return ReplaceAll(lines, t1, t2, params.MatchCase, params.Encoding);
    case K::NumberLines:
      return NumberLines(lines, t1, firstLineNumber);
    case K::ToUpperCase:
      return ToUpperCase(lines);
    case K::ToLowerCase:
      return ToLowerCase(lines);
    case K::CapitalizeWords:
      return CapitalizeWords(lines);
    case K::SortLines:
      return SortLines(lines, params.Encoding);
    case K::DeleteLinesContaining:
      return DeleteLinesContaining(lines, t1, params.MatchCase);
    case K::DeleteLinesNotContaining:
      return DeleteLinesNotContaining(lines, t1, params.MatchCase);
  }
  return {};
}

LineList RunUtf8Rule(std::int32_t kind, std::span<const std::string_view> lines, const OperationParams& params,
                     std::int64_t firstLineNumber) {
  const std::string_view t1 = params.Text1;
  const std::string_view t2 = params.Text2;
  switch (static_cast<OperationKind>(kind)) {
    case K::DeleteCharsAtStart:
      return Utf8DeleteCharsAtStart(lines, *ParseInt(t1));
    case K::DeleteCharsAtEnd:
      return Utf8DeleteCharsAtEnd(lines, *ParseInt(t1));
    case K::DeleteCharsBeforeChar:
      return Utf8DeleteCharsAroundChar(lines, *ParseInt(t1), t2, true);
    case K::DeleteCharsAfterChar:
      return Utf8DeleteCharsAroundChar(lines, *ParseInt(t1), t2, false);
    case K::InsertBeforeChar:
      return Utf8InsertAtAnchor(lines, t1, t2, false);
    case K::InsertAfterChar:
      return Utf8InsertAtAnchor(lines, t1, t2, true);
    case K::DeleteAllBeforeChar:
      return Utf8DeleteAllAroundChar(lines, t1, true);
    case K::DeleteAllAfterChar:
      return Utf8DeleteAllAroundChar(lines, t1, false);
    default:
      break;
  }
  OperationParams bytes = params;
  bytes.Encoding = TextEncoding::Cp1252;
  return RunRule(kind, lines, bytes, firstLineNumber);
}

// Below this many lines a run stays on the calling thread.
constexpr std::size_t ParallelMinLines = std::size_t{1} << 16;

// The number of slices to cut a run of `kind` over `lineCount` lines into; 1 keeps it whole.
// Every rule but the sort treats each line on its own, so a long list can be cut into slices that
// run side by side and are joined in order; the catalogue says for which rules that pays.
std::size_t SliceCount(std::int32_t kind, std::size_t lineCount) {
  if (!OperationCatalogue[static_cast<std::size_t>(kind)].RunsInSlices) return 1;
  return std::max<std::size_t>(1, std::min<std::size_t>({HardwareThreads(), 8, lineCount / (ParallelMinLines / 2)}));
}

// RunRule over `slices` slices of lines side by side, the outputs joined in order.
LineList RunRuleInSlices(std::int32_t kind, std::span<const std::string_view> lines, const OperationParams& params,
                         std::int64_t firstLineNumber, std::size_t slices) {
  std::vector<LineList> parts(slices);
  RunSlices(slices, [&](std::size_t t) {
    const std::size_t begin = lines.size() * t / slices, end = lines.size() * (t + 1) / slices;
    parts[t] =
        RunRule(kind, lines.subspan(begin, end - begin), params, firstLineNumber + static_cast<std::int64_t>(begin));
  });
  return LineList::Join(parts);
}

}  // namespace

TransformResult TransformLines(std::int32_t kind, std::span<const std::string_view> lines,
                               const OperationParams& params, std::int64_t firstLineNumber) {
  const ParamVerdict verdict = CheckParams(kind, params);
  if (!verdict.Accepted) return TransformResult{LineList{}, verdict.Message};
  const std::size_t slices = SliceCount(kind, lines.size());
  if (slices < 2) return TransformResult{RunRule(kind, lines, params, firstLineNumber), std::nullopt};
  return TransformResult{RunRuleInSlices(kind, lines, params, firstLineNumber, slices), std::nullopt};
}

TransformResult TransformLines(std::int32_t kind, const std::vector<std::string>& lines,
                               const OperationParams& params) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  return TransformLines(kind, std::span<const std::string_view>(views), params);
}

}  // namespace zeilomat
