// TransformLines over arbitrary kinds, parameters and lines, checked against what each kind
// promises: the parameter checks and their messages, a slow per-line rule for kinds 0 to 15 built
// from the primitives, the sort order, the split made by the two filters, and for every kind but
// the sort the same output when the input is run in parts.
//
// Input layout (FuzzedDataProvider; integers come from the end, strings from the front):
//   end:   kind byte (value % 21 - 1, i.e. -1..19; 252..255 read a full int32 kind next),
//          flags (bit 0 MatchCase; bits 1-2 Text1: 1 a small number, 2 any int32, else a string;
//          bit 3 Text2 is one byte; bit 4 lines lie in one CR LF text as the line model leaves
//          them; bit 5 with bit 4: a mask byte follows, and lines whose index % 8 bit is set are
//          copied out of that text; bit 6: a byte follows, and the run is also made in parts of
//          byte % 16 + 1 lines), then the numbers and bytes the flags ask for;
//   front: Text1 and Text2 when they are strings, then the lines (backslash-terminated strings).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "Locale.h"
#include "Operations.h"
#include "TextFormat.h"
#include "TextPrimitives.h"

using namespace zeilomat;

namespace {

constexpr std::size_t MaxLines = 200;
constexpr std::size_t MaxParamLength = 32;

using Lines = std::vector<std::string_view>;
using K = OperationKind;

constexpr std::int32_t Kind(K k) { return static_cast<std::int32_t>(k); }

TransformResult Run(std::int32_t kind, const Lines& lines, const OperationParams& params) {
  return TransformLines(kind, std::span<const std::string_view>(lines), params);
}

// What the checks of a kind decide before any line is read.
struct Refusal {
  bool refused = false;
  std::optional<std::string_view> message;
};

Refusal ExpectedRefusal(std::int32_t kind, const OperationParams& params) {
  const std::string_view t1 = params.Text1;
  const std::string_view t2 = params.Text2;
  const auto refuse = [](std::optional<std::string_view> message) { return Refusal{true, message}; };
  switch (static_cast<K>(kind)) {
    case K::DeleteCharsAtStart:
    case K::DeleteCharsAtEnd: {
      const auto n = ParseInt(t1);
      if (!n) return refuse(MsgCountNotInteger);
      if (*n < 1) return refuse(MsgCountTooSmall);
      return {};
    }
    case K::DeleteCharsBeforeChar:
    case K::DeleteCharsAfterChar:
      if (t1.empty() || t2.empty() || t2.size() != 1) return refuse(MsgNumberAndCharMissing);
      if (!ParseInt(t1)) return refuse(MsgNumberNotInteger);
      return {};
    case K::InsertAtStart:
    case K::InsertAtEnd:
      return t1.empty() ? refuse(MsgTextMissing) : Refusal{};
    case K::InsertBeforeChar:
    case K::InsertAfterChar:
      return t1.empty() || t2.empty() || t2.size() != 1 ? refuse(MsgTextAndCharMissing) : Refusal{};
    case K::DeleteAllBeforeChar:
    case K::DeleteAllAfterChar:
      return t1.empty() || t1.size() != 1 ? refuse(MsgSingleCharMissing) : Refusal{};
    case K::ReplaceOncePerLine:
    case K::ReplaceAll:
      return t1.empty() ? refuse(MsgOldTextMissing) : Refusal{};
    case K::DeleteLinesContaining:
      return t1.empty() ? refuse(std::nullopt) : Refusal{};
    case K::DeleteLinesNotContaining:
      return t1.empty() ? refuse(MsgFilterTextMissing) : Refusal{};
    default:
      return {};
  }
}

// SubText where every start and count fits its 32-bit parameter; empty where the result is left
// open (counts near the ends of the range).
std::optional<std::string> Sub(std::string_view s, std::int64_t start, std::int64_t count) {
  const auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (!fits(start) || !fits(count)) return std::nullopt;
  return SubText(s, static_cast<std::int32_t>(start), static_cast<std::int32_t>(count));
}

std::optional<std::string> Join(std::optional<std::string> a, std::string_view middle, std::optional<std::string> b) {
  if (!a || !b) return std::nullopt;
  return *a + std::string(middle) + *b;
}

// Replace straight from its steps: fold both sides when ignoring case, find, cut, go on behind.
std::string ReferenceReplace(std::string_view text, std::string_view oldText, std::string_view newText, bool all,
                             bool ignoreCase) {
  const std::string searchText = ignoreCase ? UpperLocale(text) : std::string(text);
  const std::string pattern = ignoreCase ? UpperLocale(oldText) : std::string(oldText);
  std::string result;
  std::size_t at = 0;
  while (at < searchText.size()) {
    const std::int32_t p = FindText(pattern, std::string_view(searchText).substr(at));
    if (p == 0) break;
    result.append(text.substr(at, static_cast<std::size_t>(p - 1)));
    result.append(newText);
    at += static_cast<std::size_t>(p - 1) + oldText.size();
    if (!all) break;
  }
  if (at < text.size()) result.append(text.substr(at));
  return result;
}

std::string ReferenceCapitalize(std::string_view line) {
  constexpr std::string_view separators = " (),./:<>[\\]_{}";
  std::string out;
  for (std::size_t j = 0; j < line.size(); ++j) {
    const bool raise = j >= 1 && separators.find(line[j - 1]) != std::string_view::npos;
    out += raise ? UpperAscii(line.substr(j, 1)) : std::string(1, line[j]);
  }
  return out;
}

// The output line of kinds 0 to 15 for input line `line` with number `number`; empty when the
// result is not settled.
std::optional<std::string> ReferenceLine(std::int32_t kind, std::string_view line, std::int64_t number,
                                         const OperationParams& params) {
  const std::string& t1 = params.Text1;
  const std::int64_t len = static_cast<std::int64_t>(line.size());
  const std::int64_t n = ParseInt(t1).value_or(0);
  const std::string_view anchor =
      kind == Kind(K::DeleteAllBeforeChar) || kind == Kind(K::DeleteAllAfterChar) ? std::string_view(t1)
                                                                                   : std::string_view(params.Text2);
  const std::int64_t p = FindText(anchor, line);
  switch (static_cast<K>(kind)) {
    case K::DeleteCharsAtStart:
      return Sub(line, n + 1, len - n);
    case K::DeleteCharsAtEnd:
      return Sub(line, 1, len - n);
    case K::DeleteCharsBeforeChar:
      if (p == 0) return std::string(line);
      return Join(Sub(line, 1, p - n - 1), "", Sub(line, p, len - p + 1));
    case K::DeleteCharsAfterChar:
      if (p == 0) return std::string(line);
      return Join(Sub(line, 1, p), "", Sub(line, p + n + 1, len - n - 1));
    case K::InsertAtStart:
      return t1 + std::string(line);
    case K::InsertAtEnd:
      return std::string(line) + t1;
    case K::InsertBeforeChar:
      return Join(Sub(line, 1, p - 1), t1, Sub(line, p, len - p + 1));
    case K::InsertAfterChar:
      return Join(Sub(line, 1, p), t1, Sub(line, p + 1, len - p));
    case K::DeleteAllBeforeChar:
      return Sub(line, p + 1, len - p + 1);
    case K::DeleteAllAfterChar:
      if (p == 0) return std::string(line);
      return Sub(line, 1, p);
    case K::ReplaceOncePerLine:
    case K::ReplaceAll:
      return ReferenceReplace(line, t1, params.Text2, kind == Kind(K::ReplaceAll), !params.MatchCase);
    case K::NumberLines:
      return (number <= 9 ? "0" : "") + IntToText(static_cast<std::int32_t>(number)) + t1 + std::string(line);
    case K::ToUpperCase:
      return UpperAscii(line);
    case K::ToLowerCase:
      return LowerAscii(line);
    case K::CapitalizeWords:
      return ReferenceCapitalize(line);
    default:
      return std::nullopt;
  }
}

void CheckPerLine(std::int32_t kind, const Lines& lines, const OperationParams& params, const LineList& out) {
  FUZZ_CHECK(out.size() == lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (const auto expected = ReferenceLine(kind, line, static_cast<std::int64_t>(i) + 1, params))
      FUZZ_CHECK(out[i] == *expected);
    switch (static_cast<K>(kind)) {
      case K::DeleteCharsAtStart:
      case K::DeleteCharsAtEnd:
      case K::DeleteAllBeforeChar:
      case K::DeleteAllAfterChar:
        FUZZ_CHECK(out[i].size() <= line.size());
        break;
      case K::ReplaceOncePerLine:
      case K::ReplaceAll:
        // The shared ReplaceText must agree with the run's own loop.
        FUZZ_CHECK(out[i] == ReplaceText(line, params.Text1, params.Text2, kind == Kind(K::ReplaceAll),
                                         !params.MatchCase));
        break;
      case K::ToUpperCase:
      case K::ToLowerCase:
        FUZZ_CHECK(out[i].size() == line.size());
        break;
      default:
        break;
    }
  }
}

bool FilterMatches(std::string_view line, const OperationParams& params) {
  return params.MatchCase ? find_str(line, params.Text1) : find_str(LowerAscii(line), LowerAscii(params.Text1));
}

// 17 and 18 split the input between them: walking both outputs alongside the input, every input
// line is the next line of exactly one of them, and of the one its content selects.
void CheckFilterSplit(const Lines& lines, const OperationParams& params) {
  const TransformResult kept = Run(Kind(K::DeleteLinesContaining), lines, params);
  const TransformResult taken = Run(Kind(K::DeleteLinesNotContaining), lines, params);
  FUZZ_CHECK(!kept.Message && !taken.Message);
  FUZZ_CHECK(kept.OutputLines.size() + taken.OutputLines.size() == lines.size());
  std::size_t a = 0;
  std::size_t b = 0;
  for (const std::string_view line : lines) {
    const bool inKept = a < kept.OutputLines.size() && kept.OutputLines[a] == line;
    const bool inTaken = b < taken.OutputLines.size() && taken.OutputLines[b] == line;
    FUZZ_CHECK(inKept != inTaken);
    FUZZ_CHECK(inTaken == FilterMatches(line, params));
    ++(inKept ? a : b);
  }
}

void CheckSorted(const Lines& lines, const LineList& out) {
  std::vector<std::string> in(lines.begin(), lines.end());
  std::vector<std::string> sorted = out.ToVector();
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    const int c = CompareTextLocale(sorted[i], sorted[i + 1]);
    FUZZ_CHECK(c <= 0);
    FUZZ_CHECK(CompareTextLocale(sorted[i + 1], sorted[i]) == -c);
  }
  std::sort(in.begin(), in.end());
  std::sort(sorted.begin(), sorted.end());
  FUZZ_CHECK(in == sorted);
}

void CheckKind(std::int32_t kind, const Lines& lines, const OperationParams& params) {
  const TransformResult r = Run(kind, lines, params);
  const LineList& out = r.OutputLines;
  FUZZ_CHECK(!(r.Message && !out.empty()));
  if (kind < 0 || kind >= OperationCount) {
    FUZZ_CHECK(!r.Message && out.empty());
    return;
  }
  const Refusal expected = ExpectedRefusal(kind, params);
  if (expected.refused) {
    FUZZ_CHECK(out.empty());
    FUZZ_CHECK(r.Message.has_value() == expected.message.has_value());
    if (r.Message) FUZZ_CHECK(*r.Message == *expected.message);
    return;
  }
  FUZZ_CHECK(!r.Message);
  if (kind <= Kind(K::CapitalizeWords)) {
    CheckPerLine(kind, lines, params, out);
  } else if (kind == Kind(K::SortLines)) {
    CheckSorted(lines, out);
  } else {
    CheckFilterSplit(lines, params);
  }
}

// Running consecutive parts, each told the number of its first line, and joining the outputs
// gives the run over the whole input; a refused run is refused the same way in every part.
void CheckParts(std::int32_t kind, const Lines& lines, const OperationParams& params, std::size_t partSize) {
  if (kind == Kind(K::SortLines)) return;
  const TransformResult whole = Run(kind, lines, params);
  const std::span<const std::string_view> all(lines);
  std::vector<std::string> joined;
  for (std::size_t at = 0; at < lines.size(); at += partSize) {
    const auto part = all.subspan(at, std::min(partSize, lines.size() - at));
    const TransformResult r = TransformLines(kind, part, params, static_cast<std::int64_t>(at) + 1);
    FUZZ_CHECK(r.Message == whole.Message);
    for (const std::string_view line : r.OutputLines) joined.emplace_back(line);
  }
  FUZZ_CHECK(joined == whole.OutputLines.ToVector());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetCollationLocale("de_DE");
  // The order checks mean little unless the collation really is the German one.
  const std::vector<std::string> lines{"Zebra", "\xC4pfel", "apfel", "Apfelsine", "Banane"};
  const auto sorted = TransformLines(Kind(K::SortLines), lines, {}).OutputLines;
  FUZZ_CHECK(sorted == LineList({"apfel", "\xC4pfel", "Apfelsine", "Banane", "Zebra"}));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const auto kindByte = fdp.ConsumeIntegral<std::uint8_t>();
  const auto flags = fdp.ConsumeIntegral<std::uint8_t>();
  std::int32_t kind = kindByte % 21 - 1;
  if (kindByte >= 252) kind = fdp.ConsumeIntegral<std::int32_t>();

  OperationParams params;
  params.MatchCase = (flags & 1) != 0;
  switch ((flags >> 1) & 3) {
    case 1:
      params.Text1 = IntToText(fdp.ConsumeIntegralInRange<std::int32_t>(-64, 4095));
      break;
    case 2:
      params.Text1 = IntToText(fdp.ConsumeIntegral<std::int32_t>());
      break;
    default:
      params.Text1 = fdp.ConsumeRandomLengthString(MaxParamLength);
      break;
  }
  if (flags & 8) {
    params.Text2 = std::string(1, static_cast<char>(fdp.ConsumeIntegral<std::uint8_t>()));
  } else {
    params.Text2 = fdp.ConsumeRandomLengthString(MaxParamLength);
  }
  const bool lineModel = (flags & 16) != 0;
  const std::uint8_t copyMask = lineModel && (flags & 32) ? fdp.ConsumeIntegral<std::uint8_t>() : 0;
  const std::size_t partSize = flags & 64 ? fdp.ConsumeIntegral<std::uint8_t>() % 16 + 1 : 0;

  std::vector<std::string> storage;
  while (fdp.remaining_bytes() > 0 && storage.size() < MaxLines)
    storage.push_back(fdp.ConsumeRandomLengthString(MaxLineLength));

  // The engine may treat lines that lie back to back in one text specially, so inputs come both
  // as separate strings and as the views the line model makes of one text.
  Lines lines(storage.begin(), storage.end());
  std::string text;
  std::vector<std::string> copies;
  if (lineModel) {
    for (const auto& line : storage) text += line + "\r\n";
    lines = SplitLines(text);
    copies.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (copyMask & (1u << (i % 8))) lines[i] = copies.emplace_back(lines[i]);
    }
  }

  CheckKind(kind, lines, params);
  if (partSize) CheckParts(kind, lines, params, partSize);
  return 0;
}
