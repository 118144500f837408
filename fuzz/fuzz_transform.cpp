// TransformLines over arbitrary kinds, parameters and lines, checked against what each kind
// promises about its output lines.
//
// Input layout (FuzzedDataProvider; integers come from the end, strings from the front):
//   end:   kind byte (value % 21 - 1, i.e. -1..19; 252..255 read a full int32 kind next),
//          flags (bit 0 MatchCase; bits 1-2 Text1: 1 a small number, 2 any int32, else a string;
//          bit 3 Text2 is one byte), then the numbers and the Text2 byte the flags ask for;
//   front: Text1 and Text2 when they are strings, then the lines (backslash-terminated strings).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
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

TransformResult Run(std::int32_t kind, const Lines& lines, const OperationParams& params) {
  return TransformLines(kind, std::span<const std::string_view>(lines), params);
}

bool FilterMatches(std::string_view line, const OperationParams& params) {
  return params.MatchCase ? find_str(line, params.Text1) : find_str(LowerAscii(line), LowerAscii(params.Text1));
}

// 17 and 18 split the input between them: walking both outputs alongside the input, every input
// line is the next line of exactly one of them, and of the one its content selects.
void CheckFilterSplit(const Lines& lines, const OperationParams& params) {
  const TransformResult kept = Run(static_cast<std::int32_t>(OperationKind::DeleteLinesContaining), lines, params);
  const TransformResult taken =
      Run(static_cast<std::int32_t>(OperationKind::DeleteLinesNotContaining), lines, params);
  if (params.Text1.empty()) {
    FUZZ_CHECK(!kept.Message && kept.OutputLines.empty());
    FUZZ_CHECK(taken.Message && taken.OutputLines.empty());
    return;
  }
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
  if (r.Message) return;
  if (kind <= static_cast<std::int32_t>(OperationKind::CapitalizeWords)) FUZZ_CHECK(out.size() == lines.size());

  switch (static_cast<OperationKind>(kind)) {
    case OperationKind::DeleteCharsAtStart:
    case OperationKind::DeleteCharsAtEnd:
    case OperationKind::DeleteAllBeforeChar:
    case OperationKind::DeleteAllAfterChar:
      for (std::size_t i = 0; i < lines.size(); ++i) FUZZ_CHECK(out[i].size() <= lines[i].size());
      break;
    case OperationKind::ReplaceOncePerLine:
    case OperationKind::ReplaceAll: {
      // The run's own replace loop against the shared ReplaceText.
      const bool all = kind == static_cast<std::int32_t>(OperationKind::ReplaceAll);
      for (std::size_t i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(out[i] == ReplaceText(lines[i], params.Text1, params.Text2, all, !params.MatchCase));
      break;
    }
    case OperationKind::ToUpperCase:
    case OperationKind::ToLowerCase: {
      const bool upper = kind == static_cast<std::int32_t>(OperationKind::ToUpperCase);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(out[i].size() == lines[i].size());
        FUZZ_CHECK(out[i] == (upper ? UpperAscii(lines[i]) : LowerAscii(lines[i])));
      }
      break;
    }
    case OperationKind::SortLines:
      CheckSorted(lines, out);
      break;
    case OperationKind::DeleteLinesContaining:
    case OperationKind::DeleteLinesNotContaining:
      CheckFilterSplit(lines, params);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetCollationLocale("de_DE");
  // The order checks mean little unless the collation really is the German one.
  const std::vector<std::string> lines{"Zebra", "\xC4pfel", "apfel", "Apfelsine", "Banane"};
  const auto sorted = TransformLines(static_cast<std::int32_t>(OperationKind::SortLines), lines, {}).OutputLines;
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

  std::vector<std::string> storage;
  while (fdp.remaining_bytes() > 0 && storage.size() < MaxLines)
    storage.push_back(fdp.ConsumeRandomLengthString(MaxLineLength));
  const Lines lines(storage.begin(), storage.end());

  CheckKind(kind, lines, params);
  return 0;
}
