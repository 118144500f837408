// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// UTF-8 text against ICU: the validator against ICU's converter, the units against U8_NEXT, the
// characters (the shortcut between plain code points and ICU's break iterator behind it) against
// ICU's break iterator over each run of valid text, and the operations in UTF-8 against plain
// per-line loops over those reference characters: counting and anchors, replace ignoring case
// against ICU's simple upper case per code point, and the sort against ICU's collator on the
// decoded lines. The first input byte picks an operation and a count; the lines follow, '\n'
// between them, the anchor the first character of the first line and the pattern its first code
// points. An input of odd length is handed over as one text with CR LF breaks, so that runs of
// lines are searched whole.

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "engine/Locale.h"
#include "engine/Operations.h"
#include "engine/TextEncoding.h"
#include "engine/Utf8Chars.h"

using namespace zeilomat;

namespace {

bool IcuValid(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t n = 0;
  u_strFromUTF8(nullptr, 0, &n, s.data(), static_cast<std::int32_t>(s.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

// The reference characters: ill-formed subparts (by U8_NEXT) alone, every valid run cut by ICU.
std::vector<std::uint32_t> IcuBoundaries(std::string_view s) {
  std::vector<std::uint32_t> out{0};
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int32_t>(s.size());
  std::int32_t i = 0;
  auto flushRun = [&](std::int32_t from, std::int32_t to) {
    if (from == to) return;
    std::u16string u;
    std::vector<std::int32_t> byteAt;  // byte offset of each UTF-16 unit, and of the end
    for (std::int32_t k = from; k < to;) {
      const std::int32_t at = k;
      UChar32 c;
      U8_NEXT(p, k, to, c);
      byteAt.push_back(at);
      if (c > 0xFFFF) {
        u.push_back(static_cast<char16_t>(U16_LEAD(c)));
        byteAt.push_back(at);
        u.push_back(static_cast<char16_t>(U16_TRAIL(c)));
      } else {
        u.push_back(static_cast<char16_t>(c));
      }
    }
    byteAt.push_back(to);
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(u.data()),
                                   static_cast<std::int32_t>(u.size()), &status);
    FUZZ_CHECK(U_SUCCESS(status));
    ubrk_first(it);
    for (std::int32_t b = ubrk_next(it); b != UBRK_DONE; b = ubrk_next(it))
      out.push_back(static_cast<std::uint32_t>(byteAt[static_cast<std::size_t>(b)]));
    ubrk_close(it);
  };
  std::int32_t runStart = 0;
  while (i < n) {
    const std::int32_t at = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) {
      flushRun(runStart, at);
      out.push_back(static_cast<std::uint32_t>(i));
      runStart = i;
    }
  }
  flushRun(runStart, n);
  return out;
}

std::string_view Sub(std::string_view line, const std::vector<std::uint32_t>& b, std::int64_t start,
                     std::int64_t count) {
  const auto len = static_cast<std::int64_t>(b.size()) - 1;
  if (len == 0) return {};
  if (start < 1) start = 1;
  if (start > len || count < 0) return {};
  if (count > len - start + 1) count = len - start + 1;
  return line.substr(b[start - 1], b[start - 1 + count] - b[start - 1]);
}

std::int64_t Find(std::string_view line, const std::vector<std::uint32_t>& b, std::string_view anchor) {
  for (std::size_t k = 0; k + 1 < b.size(); ++k)
    if (line.substr(b[k], b[k + 1] - b[k]) == anchor) return static_cast<std::int64_t>(k);
  return -1;
}

// Each code point to its simple capital where that has the same UTF-8 length; ill-formed bytes kept.
std::string IcuFold(std::string_view s) {
  std::string out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int32_t>(s.size());
  for (std::int32_t i = 0; i < n;) {
    const std::int32_t at = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) {
      out.append(s.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(i - at)));
      continue;
    }
    UChar32 upper = u_toupper(c);
    if (U8_LENGTH(upper) != U8_LENGTH(c)) upper = c;
    std::uint8_t buf[4];
    std::int32_t k = 0;
    U8_APPEND_UNSAFE(buf, k, upper);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(k));
  }
  return out;
}

// Replace ignoring case: the folded pattern searched in the folded line, the original bytes there
// replaced; once or at every non-overlapping match from the left.
std::string ReplaceReference(std::string_view line, std::string_view pattern, std::string_view with, bool all) {
  const std::string folded = IcuFold(line), want = IcuFold(pattern);
  std::string out;
  std::size_t from = 0;
  for (std::size_t hit = folded.find(want); hit != std::string::npos; hit = folded.find(want, from)) {
    out.append(line.substr(from, hit - from));
    out.append(with);
    from = hit + want.size();
    if (!all) break;
  }
  out.append(line.substr(from));
  return out;
}

std::u16string Decoded(std::string_view s) {
  std::u16string out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int32_t>(s.size());
  for (std::int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) c = 0xFFFD;
    if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// The German collation at secondary strength with canonical equivalents equal; equal lines keep
// their order.
std::vector<std::string> SortReference(const std::vector<std::string_view>& lines) {
  static const std::unique_ptr<UCollator, decltype(&ucol_close)> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("de_DE", &status);
    FUZZ_CHECK(U_SUCCESS(status));
    ucol_setStrength(c, UCOL_SECONDARY);
    ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    FUZZ_CHECK(U_SUCCESS(status));
    return std::unique_ptr<UCollator, decltype(&ucol_close)>(c, ucol_close);
  }();
  std::vector<std::u16string> text;
  for (std::string_view line : lines) text.push_back(Decoded(line));
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return ucol_strcoll(collator.get(), reinterpret_cast<const UChar*>(text[a].data()),
                        static_cast<std::int32_t>(text[a].size()), reinterpret_cast<const UChar*>(text[b].data()),
                        static_cast<std::int32_t>(text[b].size())) == UCOL_LESS;
  });
  std::vector<std::string> out;
  for (std::size_t i : order) out.emplace_back(lines[i]);
  return out;
}

// The first `count` code points (ill-formed subparts counted as one) of s.
std::string_view FirstCodePoints(std::string_view s, int count) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int32_t>(s.size());
  std::int32_t i = 0;
  for (int k = 0; k < count && i < n; ++k) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
  }
  return s.substr(0, static_cast<std::size_t>(i));
}

std::string Reference(std::int32_t kind, std::string_view line, std::int64_t n, std::string_view anchor) {
  const std::vector<std::uint32_t> b = IcuBoundaries(line);
  const auto len = static_cast<std::int64_t>(b.size()) - 1;
  const std::int64_t at = Find(line, b, anchor);
  const std::int64_t p = at + 1;
  switch (kind) {
    case 0:
      return std::string(Sub(line, b, n + 1, len - n));
    case 1:
      return std::string(Sub(line, b, 1, len - n));
    case 2:
      if (at < 0) return std::string(line);
      return std::string(Sub(line, b, 1, p - n - 1)) + std::string(Sub(line, b, p, len - p + 1));
    case 3:
      if (at < 0) return std::string(line);
      return std::string(Sub(line, b, 1, p)) + std::string(Sub(line, b, p + n + 1, len - n - 1));
    case 6:
      return at < 0 ? "#" + std::string(line)
                    : std::string(line.substr(0, b[at])) + "#" + std::string(line.substr(b[at]));
    case 7:
      return at < 0 ? "#" + std::string(line)
                    : std::string(line.substr(0, b[at + 1])) + "#" + std::string(line.substr(b[at + 1]));
    case 8:
      return at < 0 ? std::string(line) : std::string(line.substr(b[at + 1]));
    default:
      return at < 0 ? std::string(line) : std::string(line.substr(0, b[at + 1]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  FUZZ_CHECK(IsValidUtf8(all) == IcuValid(all));

  // Units against U8_NEXT.
  const auto* p = reinterpret_cast<const std::uint8_t*>(all.data());
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(all.size()); i < n;) {
    const std::int32_t at = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    const Utf8Unit u = NextUtf8Unit(all.data() + at, all.data() + all.size());
    FUZZ_CHECK(u.length == static_cast<std::size_t>(i - at));
    FUZZ_CHECK(u.valid == (c >= 0));
    FUZZ_CHECK(!u.valid || u.code == static_cast<char32_t>(c));
  }

  // Characters, forward and backward.
  std::vector<std::uint32_t> mine;
  CharBoundaries(all, mine);
  FUZZ_CHECK(mine == IcuBoundaries(all));
  for (std::size_t k = mine.size() - 1; k > 0; --k) FUZZ_CHECK(PreviousCharBoundary(all, mine[k]) == mine[k - 1]);

  // The operations, line by line.
  static constexpr std::int32_t kinds[] = {0, 1, 2, 3, 7, 8, 9, 6, 10, 11, 16};
  const std::int32_t kind = kinds[data[0] % std::size(kinds)];
  const std::int64_t n = (data[0] >> 3) - 8;
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from <= all.size();) {
    std::size_t to = all.find('\n', from);
    if (to == std::string_view::npos) to = all.size();
    lines.push_back(all.substr(from, to - from));
    from = to + 1;
  }
  // As one text: the line model never leaves a CR before LF in a line.
  std::string joined;
  std::vector<std::string_view> views = lines;
  if (size % 2 == 1) {
    bool crBeforeLf = false;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) crBeforeLf |= lines[i].ends_with('\r');
    if (!crBeforeLf) {
      for (std::string_view line : lines) joined.append(line).append("\r\n");
      for (std::size_t i = 0, at = 0; i < lines.size(); at += lines[i++].size() + 2)
        views[i] = std::string_view(joined).substr(at, lines[i].size());
    }
  }
  const std::string_view first = lines[0];
  const std::string anchor(first.empty() ? std::string_view("a") : first.substr(0, NextCharBoundary(first, 0)));
  const std::int64_t count = kind <= 1 ? (n < 1 ? 1 - n : n) : n;
  OperationParams params{std::to_string(count), anchor, true, TextEncoding::Utf8};
  if (kind >= 6 && kind <= 9) {
    params.Text1 = kind <= 7 ? "#" : anchor;
    params.Text2 = anchor;
  }
  if (kind == 10 || kind == 11) {
    const std::string_view pattern = FirstCodePoints(first, 1 + static_cast<int>((n + 8) % 4));
    // A replacement longer than the pattern makes the run count its matches for the output bound.
    const std::string with = (n + 8) / 4 % 2 ? "<\xC3\x84\xF0\x9F\x98\x80>" : "#";
    params = {pattern.empty() ? std::string("a") : std::string(pattern), with, false, TextEncoding::Utf8};
  }
  if (kind == 16) {
    static const bool locale = (SetCollationLocale("de_DE"), true);
    (void)locale;
  }
  const TransformResult r = TransformLines(kind, views, params);
  FUZZ_CHECK(!r.Message);
  FUZZ_CHECK(r.OutputLines.size() == lines.size());
  if (kind == 16) {
    const std::vector<std::string> expected = SortReference(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) FUZZ_CHECK(r.OutputLines[i] == expected[i]);
    return 0;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kind == 10 || kind == 11)
      FUZZ_CHECK(r.OutputLines[i] == ReplaceReference(lines[i], params.Text1, params.Text2, kind == 11));
    else
      FUZZ_CHECK(r.OutputLines[i] == Reference(kind, lines[i], count, anchor));
  }
  return 0;
}
