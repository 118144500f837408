// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// TransformLines over arbitrary kinds, parameters and lines, checked against what each kind
// promises: the parameter checks and their messages (in the run and in CheckParams), a slow
// per-line rule for kinds 0 to 15, the sort order, the split made by the two filters, and for
// every kind but the sort the same output when the input is run in parts. The references are
// plain byte loops written from the rules, and ICU for the locale upper case; none of them calls
// the engine's helpers, so a fault that a helper shares with the run cannot hide.
//
// Input layout (FuzzedDataProvider; integers come from the end, strings from the front):
//   end:   kind byte (value % 21 - 1, i.e. -1..19; 252..255 read a full int32 kind next),
//          flags (bit 0 MatchCase; bits 1-2 Text1: 1 a small number, 2 any int32, 3 a form byte
//          and a uint32 that write a number in one of the accepted or nearly accepted forms, 0 a
//          string; bit 3 Text2 is one byte; bit 4 lines lie in one CR LF text as the line model
//          leaves them; bit 5 with bit 4: a mask byte follows, and lines whose index % 8 bit is set
//          are copied out of that text; bit 6: a byte follows, and the run is also made in parts of
//          byte % 16 + 1 lines; bit 7: a byte r follows, and when the input's hash (Sampled)
//          picks it, the lines, cut to 32 bytes and each led by the number of its repetition, are
//          repeated to 65535 + 300 r lines (the sort: 20000 + 75 r), which takes the run onto its
//          threads), then the numbers and bytes the flags ask for;
//   front: Text1 and Text2 when they are strings, then the lines (backslash-terminated strings).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "IcuCp1252.h"
#include "engine/Locale.h"
#include "engine/Operations.h"
#include "engine/TextFormat.h"
#include "engine/TextPrimitives.h"

using namespace zeilomat;

namespace {

constexpr std::size_t MaxLines = 200;
constexpr std::size_t MaxParamLength = 32;
// From this many lines on, TransformLines cuts the searching rules into slices on threads.
constexpr std::size_t ParallelLines = 65536;
constexpr std::size_t RepeatedLineBytes = 32;
constexpr std::size_t SortThreadLines = 20000;

using Lines = std::vector<std::string_view>;
using K = OperationKind;

constexpr std::int32_t Kind(K k) { return static_cast<std::int32_t>(k); }

TransformResult Run(std::int32_t kind, const Lines& lines, const OperationParams& params) {
  return TransformLines(kind, std::span<const std::string_view>(lines), params);
}

// ---- References, from the rules alone ---------------------------------------------------------

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Blanks, a sign, decimal digits or a prefixed hexadecimal number, the end. Hexadecimal digits
// gather in 32 unsigned bits and fail when one more arrives above 0FFFFFFF.
std::optional<std::int32_t> RefParseInt(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  bool hex = false;
  if (i < t.size() && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == t.size()) return std::nullopt;
  if (hex) {
    std::uint32_t value = 0;
    for (; i < t.size(); ++i) {
      const int d = HexValue(t[i]);
      if (d < 0 || value > 0x0FFFFFFFu) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(d);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }
  std::int64_t magnitude = 0;
  for (; i < t.size(); ++i) {
    if (!IsDigit(t[i])) return std::nullopt;
    magnitude = magnitude * 10 + (t[i] - '0');
    if (magnitude > 2147483648LL) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The piece from 1-based position start, count bytes long, clamped step by step as the rule says.
std::string RefSub(std::string_view s, std::int64_t start, std::int64_t count) {
  const auto len = static_cast<std::int64_t>(s.size());
  if (len == 0) return {};
  if (start < 1) start = 1;
  if (start > len) return {};
  if (count < 0) return {};
  if (count > len - start + 1) count = len - start + 1;
  std::string piece;
  for (std::int64_t pos = start; pos < start + count; ++pos) piece += s[static_cast<std::size_t>(pos - 1)];
  return piece;
}

// The smallest 1-based p where needle lies in s, byte for byte; 0 when none or needle is empty.
std::int64_t RefFind(std::string_view needle, std::string_view s) {
  const auto m = static_cast<std::int64_t>(needle.size());
  const auto len = static_cast<std::int64_t>(s.size());
  if (m == 0 || len == 0 || m > len) return 0;
  for (std::int64_t p = 1; p <= len - m + 1; ++p) {
    bool same = true;
    for (std::int64_t k = 0; k < m && same; ++k)
      same = s[static_cast<std::size_t>(p - 1 + k)] == needle[static_cast<std::size_t>(k)];
    if (same) return p;
  }
  return 0;
}

std::string RefUpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string RefLowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

const std::array<unsigned char, 256>& RefUpperTable() {
  static const std::array<unsigned char, 256> table = fuzzref::IcuUpperTable();
  return table;
}

std::string RefUpperLocale(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(RefUpperTable()[static_cast<unsigned char>(c)]);
  return r;
}

std::string RefReplace(std::string_view text, std::string_view oldText, std::string_view newText, bool all,
                       bool ignoreCase) {
  const std::string folded = ignoreCase ? RefUpperLocale(text) : std::string(text);
  const std::string pattern = ignoreCase ? RefUpperLocale(oldText) : std::string(oldText);
  std::string_view searchText = folded;
  std::string_view rest = text;
  std::string result;
  while (!searchText.empty()) {
    const std::int64_t p = RefFind(pattern, searchText);
    if (p == 0) break;
    result.append(rest.substr(0, static_cast<std::size_t>(p - 1)));
    result.append(newText);
    const auto cut = static_cast<std::size_t>(p - 1) + oldText.size();
    rest.remove_prefix(cut);
    searchText.remove_prefix(cut);
    if (!all) break;
  }
  return result.append(rest);
}

std::string RefCapitalize(std::string_view line) {
  constexpr std::string_view separators = " (),./:<>[\\]_{}";
  std::string out;
  for (std::size_t j = 1; j <= line.size(); ++j) {
    const char c = line[j - 1];
    const bool raise = j >= 2 && separators.find(line[j - 2]) != std::string_view::npos;
    out += raise && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  return out;
}

bool RefFilterMatches(std::string_view line, const OperationParams& params) {
  return params.MatchCase ? RefFind(params.Text1, line) != 0
                          : RefFind(RefLowerAscii(params.Text1), RefLowerAscii(line)) != 0;
}

// ---- Checks -------------------------------------------------------------------------------------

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
      const auto n = RefParseInt(t1);
      if (!n) return refuse(MsgCountNotInteger);
      if (*n < 1) return refuse(MsgCountTooSmall);
      return {};
    }
    case K::DeleteCharsBeforeChar:
    case K::DeleteCharsAfterChar:
      if (t1.empty() || t2.empty() || t2.size() != 1) return refuse(MsgNumberAndCharMissing);
      if (!RefParseInt(t1)) return refuse(MsgNumberNotInteger);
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

// The output line of kinds 0 to 15 for input line `line` with number `number`. The rules' start
// and count expressions are evaluated in 64 bits, where the 32 bits they are written in overflow.
std::string ReferenceLine(std::int32_t kind, std::string_view line, std::int64_t number,
                          const OperationParams& params) {
  const std::string& t1 = params.Text1;
  const auto len = static_cast<std::int64_t>(line.size());
  const std::int64_t n = RefParseInt(t1).value_or(0);
  const std::string_view anchor = kind == Kind(K::DeleteAllBeforeChar) || kind == Kind(K::DeleteAllAfterChar)
                                      ? std::string_view(t1)
                                      : std::string_view(params.Text2);
  const std::int64_t p = RefFind(anchor, line);
  const std::string whole(line);
  switch (static_cast<K>(kind)) {
    case K::DeleteCharsAtStart:
      return RefSub(line, n + 1, len - n);
    case K::DeleteCharsAtEnd:
      return RefSub(line, 1, len - n);
    case K::DeleteCharsBeforeChar:
      return p == 0 ? whole : RefSub(line, 1, p - n - 1) + RefSub(line, p, len - p + 1);
    case K::DeleteCharsAfterChar:
      return p == 0 ? whole : RefSub(line, 1, p) + RefSub(line, p + n + 1, len - n - 1);
    case K::InsertAtStart:
      return t1 + whole;
    case K::InsertAtEnd:
      return whole + t1;
    case K::InsertBeforeChar:
      return RefSub(line, 1, p - 1) + t1 + RefSub(line, p, len - p + 1);
    case K::InsertAfterChar:
      return RefSub(line, 1, p) + t1 + RefSub(line, p + 1, len - p);
    case K::DeleteAllBeforeChar:
      return RefSub(line, p + 1, len - p + 1);
    case K::DeleteAllAfterChar:
      return p == 0 ? whole : RefSub(line, 1, p);
    case K::ReplaceOncePerLine:
    case K::ReplaceAll:
      return RefReplace(line, t1, params.Text2, kind == Kind(K::ReplaceAll), !params.MatchCase);
    case K::NumberLines:
      return (number <= 9 ? "0" : "") + std::to_string(number) + t1 + whole;
    case K::ToUpperCase:
      return RefUpperAscii(line);
    case K::ToLowerCase:
      return RefLowerAscii(line);
    case K::CapitalizeWords:
      return RefCapitalize(line);
    default:
      FUZZ_CHECK(false);
      return {};
  }
}

void CheckPerLine(std::int32_t kind, const Lines& lines, const OperationParams& params, const LineList& out) {
  FUZZ_CHECK(out.size() == lines.size());
  const bool replace = kind == Kind(K::ReplaceOncePerLine) || kind == Kind(K::ReplaceAll);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    FUZZ_CHECK(out[i] == ReferenceLine(kind, line, static_cast<std::int64_t>(i) + 1, params));
    switch (static_cast<K>(kind)) {
      case K::DeleteCharsAtStart:
      case K::DeleteCharsAtEnd:
      case K::DeleteAllBeforeChar:
      case K::DeleteAllAfterChar:
        FUZZ_CHECK(out[i].size() <= line.size());
        break;
      case K::ToUpperCase:
      case K::ToLowerCase:
        FUZZ_CHECK(out[i].size() == line.size());
        break;
      default:
        break;
    }
  }
  if (!replace) return;
  // The shared ReplaceText and UpperLocale must agree with the run's own loop and with ICU.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(out[i] ==
               ReplaceText(lines[i], params.Text1, params.Text2, kind == Kind(K::ReplaceAll), !params.MatchCase));
    if (!params.MatchCase) FUZZ_CHECK(UpperLocale(lines[i]) == RefUpperLocale(lines[i]));
  }
}

// 17 and 18 split the input between them: walking both outputs alongside the input, every input
// line is the next line of exactly one of them, and of the one its content selects.
void CheckFilterSplit(std::int32_t kind, const Lines& lines, const OperationParams& params, const LineList& out) {
  const bool first = kind == Kind(K::DeleteLinesContaining);
  const TransformResult other =
      Run(first ? Kind(K::DeleteLinesNotContaining) : Kind(K::DeleteLinesContaining), lines, params);
  FUZZ_CHECK(!other.Message);
  const LineList& kept = first ? out : other.OutputLines;
  const LineList& taken = first ? other.OutputLines : out;
  FUZZ_CHECK(kept.size() + taken.size() == lines.size());
  std::size_t a = 0;
  std::size_t b = 0;
  for (const std::string_view line : lines) {
    const bool inKept = a < kept.size() && kept[a] == line;
    const bool inTaken = b < taken.size() && taken[b] == line;
    FUZZ_CHECK(inKept != inTaken);
    FUZZ_CHECK(inTaken == RefFilterMatches(line, params));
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

void CheckKind(std::int32_t kind, const Lines& lines, const OperationParams& params, const TransformResult& r) {
  const LineList& out = r.OutputLines;
  FUZZ_CHECK(!(r.Message && !out.empty()));
  const ParamVerdict verdict = CheckParams(kind, params);
  if (kind < 0 || kind >= OperationCount) {
    FUZZ_CHECK(!r.Message && out.empty());
    FUZZ_CHECK(!verdict.Accepted && !verdict.Message);
    return;
  }
  const Refusal expected = ExpectedRefusal(kind, params);
  // The checks on their own decide as the run does.
  FUZZ_CHECK(verdict.Accepted == !expected.refused);
  FUZZ_CHECK(verdict.Message.has_value() == expected.message.has_value());
  if (verdict.Message) FUZZ_CHECK(*verdict.Message == *expected.message);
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
    CheckFilterSplit(kind, lines, params, out);
  }
}

// Running consecutive parts, each told the number of its first line, and joining the outputs
// gives the run over the whole input; a refused run is refused the same way in every part.
void CheckParts(std::int32_t kind, const Lines& lines, const OperationParams& params, const TransformResult& whole,
                std::size_t partSize) {
  if (kind == Kind(K::SortLines)) return;
  const std::span<const std::string_view> all(lines);
  std::vector<LineList> parts;
  std::size_t count = 0;
  for (std::size_t at = 0; at < lines.size(); at += partSize) {
    const auto part = all.subspan(at, std::min(partSize, lines.size() - at));
    TransformResult r = TransformLines(kind, part, params, static_cast<std::int64_t>(at) + 1);
    FUZZ_CHECK(r.Message == whole.Message);
    count += r.OutputLines.size();
    parts.push_back(std::move(r.OutputLines));
  }
  FUZZ_CHECK(count == whole.OutputLines.size());
  std::size_t i = 0;
  for (const LineList& part : parts)
    for (const std::string_view line : part) FUZZ_CHECK(line == whole.OutputLines[i++]);
}

// The number in Text1 written as the form byte says: blanks, a sign, a prefix, the digits, maybe a
// trailing blank; the reference parser decides whether it is accepted.
std::string NumberText(std::uint8_t form, std::uint32_t value) {
  constexpr std::array<std::string_view, 4> signs{"", "+", "-", ""};
  constexpr std::array<std::string_view, 8> prefixes{"", "00", "$", "x", "X", "0x", "0X000", "$"};
  std::string text(form & 3, ' ');
  text += signs[(form >> 2) & 3];
  const unsigned style = (form >> 4) & 7;
  text += prefixes[style];
  if (style < 2) {
    text += std::to_string(value);
  } else {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string hex;
    for (std::uint32_t v = value; v || hex.empty(); v /= 16) hex.insert(hex.begin(), digits[v % 16]);
    if (style == 3) hex = RefLowerAscii(hex);
    if (style == 7) hex += 'f';  // one digit more than the value has
    text += hex;
  }
  if (form & 128) text += ' ';
  return text;
}

// A run over the repeated lines costs as much as thousands of ordinary ones, so only one input in
// 16384 of those that ask for it gets one. A hash of the whole input decides: a flag byte would be
// kept by most mutations of an input that has it, and the fuzzer cannot learn the hash.
bool Sampled(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;  // FNV-1a, then the murmur3 finaliser to mix the low bits
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return (h & 16383u) == 0;
}

// The lines again and again up to `count`, each cut short and led by the number of its
// repetition, so that slices joined in the wrong order show.
std::vector<std::string> Repeated(const std::vector<std::string>& lines, std::size_t count) {
  const std::vector<std::string> cycle = lines.empty() ? std::vector<std::string>{""} : lines;
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(std::to_string(i / cycle.size()) + cycle[i % cycle.size()].substr(0, RepeatedLineBytes));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetCollationLocale("de_DE");
  // The order checks mean little unless the collation really is the German one.
  const std::vector<std::string> lines{"Zebra", "\xC4pfel", "apfel", "Apfelsine", "Banane"};
  const auto sorted = TransformLines(Kind(K::SortLines), lines, {}).OutputLines;
  FUZZ_CHECK(sorted == LineList({"apfel", "\xC4pfel", "Apfelsine", "Banane", "Zebra"}));
  // glibc keeps the stacks of finished threads and reuses their thread-local blocks; until it has
  // some, every threaded run ends with more allocations than frees, and libFuzzer answers that
  // with a second run and a leak scan. Unchecked: a fault found here would come without an input.
  TransformLines(Kind(K::DeleteLinesContaining), std::vector<std::string>(2 * ParallelLines, "a"), {"b", "", true});
  // The ICU table is the one the rules name: umlauts rise, sharp s and micro sign stay, y with
  // diaeresis rises to its capital in the upper half.
  const auto& upper = RefUpperTable();
  FUZZ_CHECK(upper['a'] == 'A' && upper['z'] == 'Z' && upper['A'] == 'A' && upper[0xE4] == 0xC4 &&
             upper[0xF6] == 0xD6 && upper[0xFC] == 0xDC && upper[0xDF] == 0xDF && upper[0xB5] == 0xB5 &&
             upper[0xFF] == 0x9F && upper[0x9A] == 0x8A && upper[0x81] == 0x81);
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
      params.Text1 = std::to_string(fdp.ConsumeIntegralInRange<std::int32_t>(-64, 4095));
      break;
    case 2:
      params.Text1 = std::to_string(fdp.ConsumeIntegral<std::int32_t>());
      break;
    case 3: {
      const auto form = fdp.ConsumeIntegral<std::uint8_t>();
      params.Text1 = NumberText(form, fdp.ConsumeIntegral<std::uint32_t>());
      break;
    }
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
  std::size_t partSize = flags & 64 ? fdp.ConsumeIntegral<std::uint8_t>() % 16 + 1 : 0;
  std::size_t repeatTo = flags & 128 ? ParallelLines - 1 + 300 * fdp.ConsumeIntegral<std::uint8_t>() : 0;
  // The sort keys its lines on threads of its own from SortThreadLines on, and its checks cost
  // more per line: fewer lines do.
  if (repeatTo && kind == Kind(K::SortLines)) repeatTo = SortThreadLines + (repeatTo - ParallelLines + 1) / 4;
  const bool threaded = repeatTo && Sampled(data, size);

  std::vector<std::string> storage;
  while (fdp.remaining_bytes() > 0 && storage.size() < MaxLines)
    storage.push_back(fdp.ConsumeRandomLengthString(MaxLineLength));
  if (threaded) {
    storage = Repeated(storage, repeatTo);
    // Parts stay below the threshold, so they run on the calling thread.
    partSize *= 4000;
  }

  // The engine may treat lines that lie back to back in one text specially, so inputs come both
  // as separate strings and as the views the line model makes of one text.
  Lines lines(storage.begin(), storage.end());
  std::string text;
  std::vector<std::string> copies;
  if (lineModel) {
    for (const auto& line : storage) text.append(line).append("\r\n");
    lines = SplitLines(text);
    copies.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (copyMask & (1u << (i % 8))) lines[i] = copies.emplace_back(lines[i]);
    }
  }

  const TransformResult whole = Run(kind, lines, params);
  CheckKind(kind, lines, params, whole);
  if (partSize) CheckParts(kind, lines, params, whole, partSize);
  return 0;
}
