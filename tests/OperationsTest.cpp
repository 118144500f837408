// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "TestText.h"
#include "engine/Locale.h"
#include "engine/Operations.h"
#include "engine/SortOrder.h"
#include "engine/TextFormat.h"

using namespace zeilomat;
using zeilomat::test::Cp;
using zeilomat::test::RowName;

namespace {

using zeilomat::test::PrintTo;

using Lines = std::vector<std::string>;

// The last line gets its CR LF too, so an empty list gives "" while one empty line gives "\r\n"; a
// plain separator join could not tell the two apart.
std::string JoinCrLf(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// One run with texts given in UTF-8. The output's text form (what the front ends write) must
// agree with its lines.
Lines RunOk(std::int32_t kind, const Lines& input, const std::string& text1, const std::string& text2, bool matchCase) {
  // Both texts and the input go through Cp, so anchors and search texts meet the lines in the same
  // encoding. A raw UTF-8 "ä" would be two bytes and fail the checks for a single character.
  const OperationParams params{Cp(text1), Cp(text2), matchCase};
  const TransformResult result = TransformLines(kind, Cp(input), params);
  // gtest evaluates the streamed part after a failed check only, so the empty optional is not
  // dereferenced on a good run.
  EXPECT_FALSE(result.Message.has_value()) << "unexpected message: " << *result.Message;
  const Lines out = result.OutputLines.ToVector();
  // A non-fatal check: the lines are still returned, and the caller's comparison then shows which
  // of the two forms is off.
  EXPECT_EQ(result.OutputLines.Text(), JoinCrLf(out));
  return out;
}

// ---- Per-line rules, one table per group of operations ----------------------------------------

struct OpRow {
  // Becomes part of the test name through RowName. gtest wants such names unique within one
  // instantiation and made of letters, digits and underscores.
  const char* name;
  // The plain number that TransformLines takes, 0 to 18 for known operations. It is also the index
  // into OperationCatalogue.
  std::int32_t kind;
  // Its meaning follows the kind: a count for 0 to 3, the text to insert for 4 to 7, the anchor
  // for 8 and 9, the old text for 10 and 11, the separator for 12, the filter text for 17 and 18.
  std::string text1;
  // The anchor character for kinds 2, 3, 6 and 7, and the new text for 10 and 11. The other kinds
  // run without it.
  std::string text2;
  // Matters for replacing and filtering. The anchor rows set it to false to show that an anchor is
  // still compared exactly.
  bool matchCase;
  Lines input;
  // As long as the input for kinds 0 to 16; the filters 17 and 18 may give fewer lines.
  Lines expected;
};

// Holds no state. The five tables below each instantiate it under their own prefix, so a new group
// needs a table but no new test body.
class OperationTest : public testing::TestWithParam<OpRow> {};

TEST_P(OperationTest, TransformsLines) {
  const auto& r = GetParam();
  EXPECT_EQ(RunOk(r.kind, r.input, r.text1, r.text2, r.matchCase), Cp(r.expected));
}

// Most rows work on these lines: an anchor inside, two anchors, the anchor first, none, empty.
const Lines Sample = {"ab:cd", "a:b:c", ":ab", "abcd", ""};

// A count past the line is clipped: 9 before ':' turns "ab:cd" into ":cd". With kinds 2 and 3 a
// negative count repeats characters instead. For -2 before ':', the anchor is at index 2, so the
// first 2+2 characters "ab:c" are followed by the rest from the anchor, ":cd", giving "ab:c:cd".
// For -2 after ':', "ab:" is followed by the line from index 3-2, "b:cd", giving "ab:b:cd". The
// first anchor counts, and lines without one stay as they are.
INSTANTIATE_TEST_SUITE_P(
    CharCounts, OperationTest,
    testing::Values(OpRow{"StartOne", 0, "1", "", true, Sample, {"b:cd", ":b:c", "ab", "bcd", ""}},
                    OpRow{"StartTwo", 0, "2", "", true, {"ab:cd"}, {":cd"}},
                    OpRow{"StartWholeLine", 0, "5", "", true, {"ab:cd", "abc"}, {"", ""}},
                    OpRow{"StartMoreThanLine", 0, "1000", "", true, {"ab:cd"}, {""}},
                    OpRow{"StartMax", 0, "2147483647", "", true, {"ab:cd", ""}, {"", ""}},
                    OpRow{"StartHexCount", 0, "$2", "", true, {"ab:cd"}, {":cd"}},
                    OpRow{"EndOne", 1, "1", "", true, Sample, {"ab:c", "a:b:", ":a", "abc", ""}},
                    OpRow{"EndTwo", 1, "2", "", true, {"ab:cd"}, {"ab:"}},
                    OpRow{"EndWholeLine", 1, "5", "", true, {"ab:cd"}, {""}},
                    OpRow{"EndMax", 1, "2147483647", "", true, {"ab:cd"}, {""}},
                    OpRow{"BeforeOne", 2, "1", ":", true, Sample, {"a:cd", ":b:c", ":ab", "abcd", ""}},
                    OpRow{"BeforeExactlyAll", 2, "2", ":", true, {"ab:cd", ":ab"}, {":cd", ":ab"}},
                    OpRow{"BeforeMoreThanThere", 2, "9", ":", true, {"ab:cd", ":ab"}, {":cd", ":ab"}},
                    OpRow{"BeforeZero", 2, "0", ":", true, Sample, Sample},
                    OpRow{"BeforeMinusOne", 2, "-1", ":", true, {"ab:cd", "ab:"}, {"ab::cd", "ab::"}},
                    OpRow{"BeforeMinusTwo", 2, "-2", ":", true, {"ab:cd"}, {"ab:c:cd"}},
                    OpRow{"BeforeMinusNine", 2, "-9", ":", true, {"ab:cd"}, {"ab:cd:cd"}},
                    OpRow{"BeforeAnchorIsCaseSensitive", 2, "1", "x", false, {"aXbxc"}, {"aXxc"}},
                    OpRow{"AfterOne", 3, "1", ":", true, Sample, {"ab:d", "a::c", ":b", "abcd", ""}},
                    OpRow{"AfterTwo", 3, "2", ":", true, {"ab:cd"}, {"ab:"}},
                    OpRow{"AfterMoreThanThere", 3, "9", ":", true, {"ab:cd", "ab:"}, {"ab:", "ab:"}},
                    OpRow{"AfterZero", 3, "0", ":", true, Sample, Sample},
                    OpRow{"AfterMinusOne", 3, "-1", ":", true, {"ab:cd"}, {"ab::cd"}},
                    OpRow{"AfterMinusTwo", 3, "-2", ":", true, {"ab:cd", ":ab"}, {"ab:b:cd", "::ab"}},
                    OpRow{"AfterMinusNine", 3, "-9", ":", true, {"ab:cd"}, {"ab:ab:cd"}},
                    OpRow{"AfterBlankAnchor", 3, "1", " ", true, {"foo bar"}, {"foo ar"}}),
    RowName{});

// A missing anchor has two outcomes. Inserting falls back to the line start, so "abcd" becomes
// "XYabcd" for kind 6 and kind 7 alike, while deleting leaves the line alone. Kind 8 removes the
// anchor along with what precedes it ("ab:cd" gives "cd"), but kind 9 keeps it ("ab:"). With
// several anchors the leftmost one decides.
INSTANTIATE_TEST_SUITE_P(
    InsertsAndAnchors, OperationTest,
    testing::Values(OpRow{"InsertAtStart", 4, "XY", "", true, {"ab:cd", ""}, {"XYab:cd", "XY"}},
                    OpRow{"InsertAtStartKeepsBlanks", 4, " - ", "", true, {"ab"}, {" - ab"}},
                    OpRow{"InsertAtEnd", 5, "XY", "", true, {"ab:cd", ""}, {"ab:cdXY", "XY"}},
                    OpRow{"InsertUmlauts", 5, "äß", "", true, {"x"}, {"xäß"}},
                    OpRow{"InsertBefore", 6, "XY", ":", true, Sample, {"abXY:cd", "aXY:b:c", "XY:ab", "XYabcd", "XY"}},
                    OpRow{"InsertAfter",
                          7,
                          "XY",
                          ":",
                          true,
                          {"ab:cd", "a:b:c", "ab:", "abcd", ""},
                          {"ab:XYcd", "a:XYb:c", "ab:XY", "XYabcd", "XY"}},
                    OpRow{"InsertAfterAnchorIsCaseSensitive", 7, "-", "x", false, {"aXbxc"}, {"aXbx-c"}},
                    OpRow{"DeleteAllBefore",
                          8,
                          ":",
                          "",
                          true,
                          {"ab:cd", "a:b:c", ":ab", "ab:", "abcd", ""},
                          {"cd", "b:c", "ab", "", "abcd", ""}},
                    OpRow{"DeleteAllAfter",
                          9,
                          ":",
                          "",
                          true,
                          {"ab:cd", "a:b:c", ":ab", "ab:", "abcd", ""},
                          {"ab:", "a:", ":", "ab:", "abcd", ""}},
                    OpRow{"DeleteAllBeforeIgnoresMatchCase", 8, "x", "", false, {"aXbxc"}, {"c"}},
                    OpRow{"DeleteAllAfterIgnoresMatchCase", 9, "x", "", false, {"aXbxc"}, {"aXbx"}},
                    OpRow{"DeleteAllBeforeBlank", 8, " ", "", true, {"foo bar baz"}, {"bar baz"}},
                    OpRow{"DeleteAllAfterBlank", 9, " ", "", true, {"foo bar baz"}, {"foo "}},
                    OpRow{"DeleteAllAfterUmlautAnchor", 9, "ä", "", true, {"aÄbäc"}, {"aÄbä"}}),
    RowName{});

// The search goes from left to right and resumes behind each match: "aaaaa" with "aa" to "b"
// matches at 0 and 2 and leaves one 'a', giving "bba". Inserted text is not searched again,
// otherwise "a" to "aa" would never end. Ignoring case folds umlauts here, unlike in the filters,
// but 'ß' does not match "SS". Characters outside a match keep their case.
INSTANTIATE_TEST_SUITE_P(
    Replace, OperationTest,
    testing::Values(OpRow{"OnceLeftmost", 10, "ab", "X", true, {"abcabc"}, {"Xcabc"}},
                    OpRow{"OnceExactSkipsOtherCase", 10, "ab", "X", true, {"ABcab"}, {"ABcX"}},
                    OpRow{"OnceIgnoringCase", 10, "ab", "X", false, {"ABcab"}, {"Xcab"}},
                    OpRow{"OnceUmlautIgnoringCase", 10, "über", "X", false, {"ÜBER über"}, {"X über"}},
                    OpRow{"AllIgnoringCase", 11, "ab", "X", false, {"ABcab"}, {"XcX"}},
                    OpRow{"AllNoOverlap", 11, "aa", "b", true, {"aaaaa"}, {"bba"}},
                    OpRow{"AllInsertedTextNotSearched", 11, "a", "aa", true, {"aba"}, {"aabaa"}},
                    OpRow{"AllUmlautIgnoringCase", 11, "ä", "ae", false, {"Ärger über Äpfel"}, {"aerger über aepfel"}},
                    OpRow{"AllUmlautMatchingCase", 11, "ä", "ae", true, {"Ärger über Äpfel"}, {"Ärger über Äpfel"}},
                    OpRow{"AllEmptyNewTextDeletes", 11, " ", "", true, {"a b c"}, {"abc"}},
                    OpRow{"AllSharpSHasNoCapital", 11, "straße", "Weg", false, {"Straße STRASSE"}, {"Weg STRASSE"}},
                    OpRow{"AllKeepsCaseAroundMatches", 11, "b", "-", false, {"aBcbD"}, {"a-c-D"}},
                    OpRow{"AllYDiaeresisFolds", 11, "ÿ", "y", false, {"Ÿÿ"}, {"yy"}},
                    OpRow{"EmptyAndUntouchedLines", 11, "x", "y", false, {"", "abc"}, {"", "abc"}},
                    OpRow{"OnceEmptyLine", 10, "x", "y", true, {""}, {""}},
                    OpRow{"WholeLineReplaced", 10, "abc", "", true, {"abc"}, {""}}),
    RowName{});

// Empty lines take a number as well, so "drei" behind one gets 03. The case rules change ASCII
// letters and leave umlauts alone. Capitalizing raises a letter that follows a separator, so the
// first letter of a line stays small: "hallo welt" gives "hallo Welt". Tab, '-', ';', quotes and
// the byte A0 do not count as separators. Letters are never lowered.
INSTANTIATE_TEST_SUITE_P(
    NumberingAndCase, OperationTest,
    testing::Values(
        OpRow{"NumberWithSeparator", 12, ". ", "", true, {"eins", "", "drei"}, {"01. eins", "02. ", "03. drei"}},
        OpRow{"NumberEmptySeparator", 12, "", "", true, {"eins"}, {"01eins"}},
        OpRow{"UpperAsciiOnly", 13, "ignored", "", false, {"Grüße aus Köln", ""}, {"GRüßE AUS KöLN", ""}},
        OpRow{"LowerAsciiOnly", 14, "", "", true, {"ÄRGER ÜBER KÖLN"}, {"Ärger Über kÖln"}},
        OpRow{"CapitalizeAfterSeparators",
              15,
              "",
              "",
              true,
              {"hallo welt(test) foo-bar x.y"},
              {"hallo Welt(Test) Foo-bar X.Y"}},
        OpRow{"CapitalizeSkipsUmlautsAndSemicolon", 15, "", "", true, {"über öl; das ende"}, {"über öl; Das Ende"}},
        OpRow{"CapitalizeNeverLowers", 15, "", "", true, {"hELLO wORLD"}, {"hELLO WORLD"}},
        OpRow{"CapitalizeBraces", 15, "", "", true, {"x{y}z a_b"}, {"x{Y}Z A_B"}},
        OpRow{"CapitalizeEverySeparator",
              15,
              "",
              "",
              true,
              {"x a(a)a,a.a/a:a<a>a[a\\a]a_a{a}a"},
              {"x A(A)A,A.A/A:A<A>A[A\\A]A_A{A}A"}},
        OpRow{"CapitalizeNotAfterOthers", 15, "", "", true, {"a\tb-c;d!e?f\"g'h\xA0i"}, {"a\tb-c;d!e?f\"g'h\xA0i"}},
        OpRow{"CapitalizeLooksAtInput", 15, "", "", true, {"a..b  c"}, {"a..B  C"}},
        OpRow{"CapitalizeEmptyAndSeparatorLines", 15, "", "", true, {"", "((", " "}, {"", "((", " "}}),
    RowName{});

// Kind 17 drops the lines that hold the text, kind 18 drops those that do not, so an empty line
// survives 17 and falls to 18. Ignoring case folds ASCII letters but not umlauts: "über" hits
// "darüber" and misses "Über uns". Folding serves the comparison alone; kept lines come out with
// their own case.
INSTANTIATE_TEST_SUITE_P(
    Filters, OperationTest,
    testing::Values(
        OpRow{
            "ContainingMatchCase", 17, "tag", "", true, {"Montag", "TAGEBUCH", "Nacht", ""}, {"TAGEBUCH", "Nacht", ""}},
        OpRow{"ContainingIgnoreCase", 17, "tag", "", false, {"Montag", "TAGEBUCH", "Nacht", ""}, {"Nacht", ""}},
        OpRow{"NotContainingMatchCase", 18, "tag", "", true, {"Montag", "TAGEBUCH", "Nacht", ""}, {"Montag"}},
        OpRow{"NotContainingIgnoreCase",
              18,
              "tag",
              "",
              false,
              {"Montag", "TAGEBUCH", "Nacht", ""},
              {"Montag", "TAGEBUCH"}},
        OpRow{"ContainingUmlautNotFolded", 17, "über", "", false, {"Über uns", "darüber"}, {"Über uns"}},
        OpRow{"NotContainingUmlautNotFolded", 18, "über", "", false, {"Über uns", "darüber"}, {"darüber"}},
        OpRow{"KeepsOriginalCase", 18, "TAG", "", false, {"MonTag"}, {"MonTag"}},
        OpRow{"TextLongerThanLine", 18, "abcdef", "", true, {"abc", "xabcdefx"}, {"xabcdefx"}},
        OpRow{"BlankIsAText", 17, " ", "", true, {"a b", "ab"}, {"ab"}}),
    RowName{});

// ---- Numbering beyond two digits --------------------------------------------------------------

TEST(NumberLines, PadsOnlyOneToNine) {
  // A hundred lines are the fewest that reach one, two and three digits.
  Lines input(100, "x");
  const Lines out = RunOk(12, input, ". ", "", true);
  ASSERT_EQ(out.size(), 100u);
  EXPECT_EQ(out[0], "01. x");
  EXPECT_EQ(out[8], "09. x");
  // Index 9 carries number 10, where the leading zero ends.
  EXPECT_EQ(out[9], "10. x");
  EXPECT_EQ(out[98], "99. x");
  // The width grows past two digits, so numbers neither wrap nor get cut.
  EXPECT_EQ(out[99], "100. x");
}

// ---- Long lists: slices on threads join to what short runs give -------------------------------

// Well past the line count at which the searching rules run in slices: two slices on two cores,
// three on more.
constexpr std::size_t LongLines = 100'000;

// Distinct lines that carry their index; most hold the anchor ':' and the texts the rows look for.
// They lie back to back in one text, as a loaded file gives them.
std::span<const std::string_view> LongInput() {
  // Built once, on the first call, and kept for the whole process, because the views handed out
  // point into this text. It must stay unchanged and be initialized ahead of the views.
  static const std::string text = [] {
    std::string t;
    for (std::size_t i = 0; i < LongLines; ++i) {
      t += "line ";
      t += std::to_string(i);
      if (i % 7 != 0) t += i % 2 ? " ab:cd(x" : " Ab:AB.y";
      // Multiples of 3 are what the filter rows look for: 33,334 of the 100,000 lines.
      if (i % 3 == 0) t += " Montag";
      t += "\r\n";
    }
    return t;
  }();
  // The final CR LF must not yield an extra empty line; the size check in LongListTest relies on
  // that.
  static const std::vector<std::string_view> lines = SplitLines(text);
  return lines;
}

// Has no input or expected lines: the input is LongInput, and the expected output comes from short
// runs over the same lines.
struct LongRow {
  const char* name;
  std::int32_t kind;
  std::string text1;
  std::string text2;
  bool matchCase;
};

class LongListTest : public testing::TestWithParam<LongRow> {};

// Compares one run over the whole list with 100 runs of 1000 lines, whose results OperationTest
// covers by rule. A line lost, doubled or moved at a slice border shows up as a difference. This
// works for rules that treat a line by itself, apart from its number.
TEST_P(LongListTest, GivesTheJoinedOutputsOfShortRuns) {
  const auto& r = GetParam();
  // The rows hold ASCII texts, so they need no Cp.
  const OperationParams params{r.text1, r.text2, r.matchCase};
  const std::span<const std::string_view> all = LongInput();
  ASSERT_EQ(all.size(), LongLines);
  std::string expected;
  for (std::size_t at = 0; at < all.size(); at += 1000) {
    // The minimum keeps the last part inside the list should LongLines stop being a multiple of
    // 1000.
    const auto part = all.subspan(at, std::min<std::size_t>(1000, all.size() - at));
    // The last argument is the number of the part's first line: the second part starts at 1001.
    // Without it, NumberLines would begin again at 01 in every part. The text is appended before
    // the temporary result goes away.
    expected += TransformLines(r.kind, part, params, static_cast<std::int64_t>(at) + 1).OutputLines.Text();
  }
  // These views point into expected, so it must not grow from here on.
  const std::vector<std::string_view> want = SplitLines(expected);
  // The first number is left out, so numbering starts at 1, as for the first short run.
  const TransformResult result = TransformLines(r.kind, all, params);
  ASSERT_FALSE(result.Message.has_value()) << *result.Message;
  const LineList& got = result.OutputLines;
  // Fatal, because the loop below reads got at every index of want.
  ASSERT_EQ(got.size(), want.size());
  // Looks for the first difference by hand, so that a broken rule reports one line and not up to
  // 100,000.
  std::size_t i = 0;
  while (i < want.size() && got[i] == want[i]) ++i;
  // FAIL leaves the test, so the comparison of the whole texts runs for matching lines only.
  if (i < want.size()) FAIL() << "line " << i << ": '" << got[i] << "', expected '" << want[i] << "'";
  // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both texts, each made of many
  // thousands of lines. Comparing the text also covers the line ends, which the line views leave
  // out.
  EXPECT_TRUE(got.Text() == expected);
}

// Kind 16 is missing on purpose: sorted parts joined together are not a sorted whole, so it has
// its own test below. The replacing row writes three characters for two, which makes the output
// longer than the input. The filter rows drop lines, so a line's place in the output depends on
// how many were kept before it.
INSTANTIATE_TEST_SUITE_P(
    Rows, LongListTest,
    testing::Values(LongRow{"DeleteCharsAtStart", 0, "3", "", true}, LongRow{"DeleteCharsAtEnd", 1, "2", "", true},
                    LongRow{"DeleteCharsBeforeChar", 2, "2", ":", true},
                    LongRow{"DeleteCharsAfterCharNegative", 3, "-2", ":", true},
                    LongRow{"InsertAtStart", 4, "XY", "", true}, LongRow{"InsertAtEnd", 5, "XY", "", true},
                    LongRow{"InsertBeforeChar", 6, "XY", ":", true}, LongRow{"InsertAfterChar", 7, "XY", ":", true},
                    LongRow{"DeleteAllBeforeChar", 8, ":", "", true}, LongRow{"DeleteAllAfterChar", 9, ":", "", true},
                    LongRow{"ReplaceOncePerLineIgnoringCase", 10, "ab", "X", false},
                    LongRow{"ReplaceAllByLongerText", 11, "ab", "XYZ", true},
                    LongRow{"NumberLines", 12, ". ", "", true}, LongRow{"ToUpperCase", 13, "", "", true},
                    LongRow{"ToLowerCase", 14, "", "", true}, LongRow{"CapitalizeWords", 15, "", "", true},
                    LongRow{"DeleteLinesContainingIgnoringCase", 17, "montag", "", false},
                    LongRow{"DeleteLinesNotContaining", 18, "tag", "", true}),
    RowName{});

// The sort is the one rule that must not run in slices: over a list long enough for them, its
// output is still the one order of the whole list.
TEST(LongList, SortIsOneOrderOfTheWholeList) {
  const std::span<const std::string_view> all = LongInput();
  // SortOrder gives indices into the list, not lines. The text is rebuilt from them in that order.
  // No locale is set here, as both sides of the comparison sort under the same one.
  const std::vector<std::uint32_t> order = SortOrder(all);
  std::string expected;
  for (const std::uint32_t i : order) {
    expected += all[i];
    expected += "\r\n";
  }
  // Default parameters are enough, because sorting reads neither text.
  const TransformResult result = TransformLines(16, all, OperationParams{});
  ASSERT_FALSE(result.Message.has_value()) << *result.Message;
  EXPECT_TRUE(result.OutputLines.Text() == expected);
}

// ---- Counts at the limits of the 32-bit range -------------------------------------------------

struct ExtremeRow {
  const char* name;
  std::int32_t kind;
  // Text as a user would type it, decimal or hexadecimal with a leading '$', so the parsing of
  // limit values is tested along with the arithmetic.
  std::string count;
};

class ExtremeCountTest : public testing::TestWithParam<ExtremeRow> {};

// Looks at survival and line count rather than at every result, since the counts lie far beyond
// any line here. The exact clipping is covered by the CharCounts rows.
TEST_P(ExtremeCountTest, OneOutputLinePerInputLine) {
  // Covers an anchor inside, alone, last and first, then no anchor, then a long line made of
  // nothing but anchors. Indices 4 and 5 are the lines without an anchor; the checks below depend
  // on this order.
  const Lines input = {"ab:cd", ":", "x:", ":x", "", "abcd", std::string(4096, ':')};
  const Lines out = RunOk(GetParam().kind, input, GetParam().count, ":", true);
  // Fatal, so that indices 4 and 5 exist when they are read.
  ASSERT_EQ(out.size(), input.size());
  // Without an anchor the count has nothing to act on, so this line and the next stay as they are,
  // whatever the count.
  EXPECT_EQ(out[4], "");
  EXPECT_EQ(out[5], "abcd");
}

// The minimum has no positive counterpart in 32 bits, so negating it there would overflow;
// "$80000000" is the same value in hexadecimal. At the top, an anchor at index 0 plus 1 plus
// 2147483646 just fits, while the same sum for "x:", with its anchor at index 1, is one too large
// for 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExtremeCountTest,
    testing::Values(ExtremeRow{"BeforeMin", 2, "-2147483648"}, ExtremeRow{"BeforeMax", 2, "2147483647"},
                    ExtremeRow{"BeforeHexMin", 2, "$80000000"}, ExtremeRow{"AfterMin", 3, "-2147483648"},
                    ExtremeRow{"AfterMax", 3, "2147483647"}, ExtremeRow{"AfterMaxMinusOne", 3, "2147483646"}),
    RowName{});

// ---- Sorting ----------------------------------------------------------------------------------

class SortTest : public testing::TestWithParam<OpRow> {
 protected:
  // The locale is state outside the test object, and the expected orders below hold for German
  // collation, whatever the machine is set to.
  void SetUp() override { SetCollationLocale("de_DE"); }
  // gtest calls this even after a fatal failure in the test body, so the German setting does not
  // leak into later tests.
  void TearDown() override { SetCollationLocale(""); }
};

// The body equals that of OperationTest; the separate fixture is there for the locale.
TEST_P(SortTest, SortsByGermanCollation) {
  const auto& r = GetParam();
  EXPECT_EQ(RunOk(r.kind, r.input, r.text1, r.text2, r.matchCase), Cp(r.expected));
}

// Base letters are compared first, and accents decide between otherwise equal lines: "Äpfel"
// follows "apfel" yet precedes the longer "Apfelsine". Case does not separate "A", "b", "B2" and
// "c" into blocks, as an order by byte values would. Duplicates and empty lines are kept, and an
// empty list is no error.
INSTANTIATE_TEST_SUITE_P(
    Rows, SortTest,
    testing::Values(OpRow{"UmlautNextToBaseLetter",
                          16,
                          "",
                          "",
                          true,
                          {"Zebra", "Äpfel", "apfel", "Apfelsine", "Banane"},
                          {"apfel", "Äpfel", "Apfelsine", "Banane", "Zebra"}},
                    OpRow{"CaseIgnored", 16, "", "", true, {"b", "A", "c", "B2"}, {"A", "b", "B2", "c"}},
                    OpRow{"DuplicatesKept", 16, "", "", true, {"b", "a", "b"}, {"a", "b", "b"}},
                    OpRow{"EmptyLineFirst", 16, "", "", true, {"b", "", "1"}, {"", "1", "b"}},
                    OpRow{"AccentsNotIgnored", 16, "", "", true, {"é", "f", "e", "d"}, {"d", "e", "é", "f"}},
                    OpRow{"OneLine", 16, "", "", true, {"x"}, {"x"}}, OpRow{"NoLines", 16, "", "", true, {}, {}}),
    RowName{});

TEST(SortLines, LinesDifferingOnlyInCaseEndUpTogether) {
  SetCollationLocale("de_DE");
  const Lines out = RunOk(16, {"apfel", "b", "Apfel", "a"}, "", "", true);
  // Set back before the fatal check below, which could otherwise leave the test with the German
  // locale still on.
  SetCollationLocale("");
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "a");
  // Either order of the two passes; what counts is that "b" does not come between them and "a"
  // stays in front.
  EXPECT_TRUE((out[1] == "apfel" && out[2] == "Apfel") || (out[1] == "Apfel" && out[2] == "apfel"))
      << out[1] << ", " << out[2];
  EXPECT_EQ(out[3], "b");
}

// Large lists are keyed in parallel; the order must still be CompareTextLocale's, every line once.
TEST(SortLines, LargeListAgreesWithCompareTextLocale) {
  SetCollationLocale("de_DE");
  // A fixed seed gives the same lines on each run, so a failure can be repeated. The plain
  // remainder below is used with it because the standard distributions may give other values with
  // another library.
  std::mt19937 random(1252);
  // Must go through Cp, since the loop picks single chars: in UTF-8 it would pick halves of
  // umlauts.
  const std::string alphabet = Cp("aAbBäÄöÖüÜßeéEÉzZ019 -.,");
  Lines input(60000);
  for (auto& line : input) {
    // Lengths run from 0 to 11, so the list holds many empty and repeated lines, which compare as
    // equal and test the handling of ties.
    const std::size_t length = random() % 12;
    for (std::size_t i = 0; i < length; ++i) line.push_back(alphabet[random() % alphabet.size()]);
  }
  const TransformResult result = TransformLines(16, input, OperationParams{});
  const Lines out = result.OutputLines.ToVector();
  // Comes before the loop, because an output that is too short or empty could pass the comparison
  // of neighbours.
  ASSERT_EQ(out.size(), input.size());
  // Checking neighbours is enough for the whole list, as the order is transitive. Equal neighbours
  // are allowed.
  for (std::size_t i = 1; i < out.size(); ++i)
    ASSERT_LE(CompareTextLocale(out[i - 1], out[i]), 0)
        << "at " << i << ": '" << out[i - 1] << "' > '" << out[i] << "'";
  // Sorting copies by byte value makes them equal exactly when both hold the same lines equally
  // often. The order check alone would miss one line written twice in place of another.
  Lines a = input, b = out;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  SetCollationLocale("");
}

// ---- Parameter checks, in their order, with their exact messages ------------------------------

const std::string CountTooSmall =
    "Bitte geben Sie eine Zahl zwischen 0 und 1000 ein!\r[ Debuginfo: (else) Zahl zu klein ]";
// For kinds 0 and 1 when the count cannot be read as a 32-bit integer, which includes an empty
// field. The '\r' is part of the expected text.
const std::string CountNotInteger =
    "Bitte geben Sie eine Zahl zwischen 0 und 1000 ein!\r[ Debuginfo: (except) Kein Integer-Wert ]";
// For kinds 2 and 3, once both fields are filled and the second holds one character, but the first
// is no integer.
const std::string NumberNotInteger = "Bitte geben Sie eine Zahl ein!\r[ Debuginfo: Edit1<>Int ]";
// For kinds 2 and 3 when a field is empty or the second is not exactly one character; this is
// decided before the number is read.
const std::string NumberAndCharMissing =
    "Bitte geben Sie eine Zahl und ein Zeichen ein!\r[ Debuginfo: Edit1=empty or Edit2=empty or |Edit2|<>1 or "
    "Edit1!=Int ]";
// For kinds 4 and 5, which need a text but no anchor.
const std::string TextMissing = "Bitte Zeichenkette eingeben!\r[ Debuginfo: (else) Edit1=empty ]";
// For kinds 6 and 7; one message covers a missing text and an anchor that is not one character.
const std::string TextAndCharMissing =
    "Bitte Zeichenkette eingeben!\r[ Debuginfo: (else) Edit1=empty or Edit2=empty or |Edit2|<>1 ]";
// For kinds 8 and 9, whose anchor is in the first text.
const std::string SingleCharMissing =
    "Bitte nur ein Zeichen eingeben!\r[ Debuginfo: (else) Edit1=empty or |Edit1|<>1 ]";
// For kinds 10 and 11. An empty new text is accepted, as it deletes the matches.
const std::string OldTextMissing = "Bitte geben Sie eine (alte) Zeichenkette ein!\r[ Debuginfo: (else) Edit1=' ]";
// For kind 18. Kind 17 with an empty text is refused without a message.
const std::string FilterTextMissing = "Bitte eine Zeichenkette eingeben!\r[ Debuginfo: Edit1=empty ]";

enum class Outcome { Runs, Silent };  // Silent: no lines and no message

// One set of parameters with the expected decision. What a passing run writes is left to the
// tables above.
struct CheckRow {
  const char* name;
  std::int32_t kind;
  std::string text1;
  std::string text2;
  std::variant<Outcome, std::string> expected;  // a string: that message
  // One line with the anchor ':' and one without. Rows ending in {} replace it with an empty list,
  // to show that parameters are refused even when there is nothing to change.
  Lines input = {"ab:cd", "x"};
};

class CheckTest : public testing::TestWithParam<CheckRow> {};

TEST_P(CheckTest, RefusesOrRuns) {
  const auto& r = GetParam();
  // Refusing must not depend on the case option, so each row runs with both values.
  for (const bool matchCase : {true, false}) {
    const TransformResult result = TransformLines(r.kind, r.input, OperationParams{r.text1, r.text2, matchCase});
    // get_if gives null when the row holds an Outcome, so this both asks for the kind of
    // expectation and fetches the message.
    if (const auto* message = std::get_if<std::string>(&r.expected)) {
      // Compares the optional itself: a missing message is reported as a difference and not
      // dereferenced.
      EXPECT_EQ(result.Message, *message);
      EXPECT_TRUE(result.OutputLines.empty());
      EXPECT_EQ(result.OutputLines.Text(), "");
    } else if (std::get<Outcome>(r.expected) == Outcome::Silent) {
      EXPECT_FALSE(result.Message.has_value()) << *result.Message;
      EXPECT_TRUE(result.OutputLines.empty());
    } else {
      EXPECT_FALSE(result.Message.has_value()) << *result.Message;
      // The filters 17 and 18 may drop lines, so their output size says nothing about whether they
      // ran.
      if (r.kind <= 16) {
        EXPECT_EQ(result.OutputLines.size(), r.input.size());
      }
    }
  }
}

// Kinds 0 and 1 refuse counts below 1, while kinds 2 and 3 run with 0 and negative ones.
// "$FFFFFFFF" is read as -1 and so is too small, but 2147483648 does not fit and is no integer. A
// leading blank is accepted, a trailing one is not. With "abc" and "::" both fields are wrong, and
// the message about the character wins because that check comes first.
INSTANTIATE_TEST_SUITE_P(
    CountKinds, CheckTest,
    testing::Values(
        CheckRow{"StartZero", 0, "0", "", CountTooSmall}, CheckRow{"StartNegative", 0, "-3", "", CountTooSmall},
        CheckRow{"StartMin", 0, "-2147483648", "", CountTooSmall},
        CheckRow{"StartHexMinusOne", 0, "$FFFFFFFF", "", CountTooSmall},
        CheckRow{"StartLetters", 0, "abc", "", CountNotInteger},
        CheckRow{"StartTrailingBlank", 0, "7 ", "", CountNotInteger}, CheckRow{"StartX", 0, "x", "", CountNotInteger},
        CheckRow{"StartEmpty", 0, "", "", CountNotInteger},
        CheckRow{"StartAboveMax", 0, "2147483648", "", CountNotInteger},
        CheckRow{"StartNotIntegerOnEmptyInput", 0, "", "", CountNotInteger, {}},
        CheckRow{"StartLarge", 0, "5000", "", Outcome::Runs}, CheckRow{"StartLeadingBlank", 0, " 7", "", Outcome::Runs},
        CheckRow{"StartHexTen", 0, "$A", "", Outcome::Runs}, CheckRow{"EndZero", 1, "0", "", CountTooSmall},
        CheckRow{"EndEmpty", 1, "", "", CountNotInteger}, CheckRow{"EndDecimalPoint", 1, "1.5", "", CountNotInteger},
        CheckRow{"EndOne", 1, "1", "", Outcome::Runs}, CheckRow{"BeforeEmptyNumber", 2, "", ":", NumberAndCharMissing},
        CheckRow{"BeforeNotNumber", 2, "abc", ":", NumberNotInteger},
        CheckRow{"BeforeTwoChars", 2, "2", "::", NumberAndCharMissing},
        CheckRow{"BeforeNoChar", 2, "2", "", NumberAndCharMissing},
        CheckRow{"BeforeCharCheckedBeforeNumber", 2, "abc", "::", NumberAndCharMissing},
        CheckRow{"BeforeZero", 2, "0", ":", Outcome::Runs}, CheckRow{"BeforeNegative", 2, "-1", ":", Outcome::Runs},
        CheckRow{"AfterEmptyBoth", 3, "", "", NumberAndCharMissing},
        CheckRow{"AfterNotNumber", 3, "1 ", ":", NumberNotInteger},
        CheckRow{"AfterTwoChars", 3, "2", "ab", NumberAndCharMissing},
        CheckRow{"AfterNotNumberOnEmptyInput", 3, "x", ":", NumberNotInteger, {}},
        CheckRow{"AfterNegative", 3, "-1", ":", Outcome::Runs}),
    RowName{});

// A blank counts as text and as an anchor; only an empty field is missing. A field that the kind
// does not read cannot help: kind 8 with ":" in the second text is still refused. An accepted run
// on no lines looks the same as a silent refusal, so that row expects Silent. The kinds -1, 19 and
// the minimum lie outside 0 to 18 and must not be used as an index.
INSTANTIATE_TEST_SUITE_P(TextKinds, CheckTest,
                         testing::Values(CheckRow{"InsertStartEmpty", 4, "", "x", TextMissing},
                                         CheckRow{"InsertStartBlank", 4, " ", "", Outcome::Runs},
                                         CheckRow{"InsertEndEmpty", 5, "", "", TextMissing},
                                         CheckRow{"InsertBeforeTwoChars", 6, "XY", "::", TextAndCharMissing},
                                         CheckRow{"InsertBeforeNoText", 6, "", ":", TextAndCharMissing},
                                         CheckRow{"InsertBeforeNoChar", 6, "XY", "", TextAndCharMissing},
                                         CheckRow{"InsertBeforeBlanks", 6, " ", " ", Outcome::Runs},
                                         CheckRow{"InsertAfterTwoChars", 7, "XY", "ab", TextAndCharMissing},
                                         CheckRow{"InsertAfterNoText", 7, "", "", TextAndCharMissing},
                                         CheckRow{"DeleteBeforeTwoChars", 8, "ab", "", SingleCharMissing},
                                         CheckRow{"DeleteBeforeEmpty", 8, "", ":", SingleCharMissing},
                                         CheckRow{"DeleteBeforeBlank", 8, " ", "", Outcome::Runs},
                                         CheckRow{"DeleteAfterTwoChars", 9, "ab", "", SingleCharMissing},
                                         CheckRow{"DeleteAfterBlank", 9, " ", "", Outcome::Runs},
                                         CheckRow{"ReplaceOnceEmpty", 10, "", "x", OldTextMissing},
                                         CheckRow{"ReplaceOnceEmptyNewText", 10, "x", "", Outcome::Runs},
                                         CheckRow{"ReplaceAllEmpty", 11, "", "", OldTextMissing},
                                         CheckRow{"ReplaceAllEmptyOnEmptyInput", 11, "", "", OldTextMissing, {}},
                                         CheckRow{"NumberEmptySeparator", 12, "", "", Outcome::Runs},
                                         CheckRow{"UpperReadsNothing", 13, "", "::", Outcome::Runs},
                                         CheckRow{"LowerReadsNothing", 14, "abc", "", Outcome::Runs},
                                         CheckRow{"CapitalizeReadsNothing", 15, "", "", Outcome::Runs},
                                         CheckRow{"SortReadsNothing", 16, "x", "y", Outcome::Runs},
                                         CheckRow{"ContainingEmptyIsSilent", 17, "", "", Outcome::Silent},
                                         CheckRow{"ContainingFilled", 17, "x", "", Outcome::Runs},
                                         CheckRow{"NotContainingEmpty", 18, "", "", FilterTextMissing},
                                         CheckRow{"NotContainingEmptyOnEmptyInput", 18, "", "", FilterTextMissing, {}},
                                         CheckRow{"PassingRunOnEmptyInput", 4, "x", "", Outcome::Silent, {}},
                                         CheckRow{"KindMinusOne", -1, "x", "y", Outcome::Silent},
                                         CheckRow{"KindNineteen", 19, "x", "y", Outcome::Silent},
                                         CheckRow{"KindMin", std::numeric_limits<std::int32_t>::min(), "", "",
                                                  Outcome::Silent}),
                         RowName{});

// What CheckParams decides is what a run reports: refused parameters give no lines.
struct VerdictRow {
  const char* name;
  std::int32_t kind;
  std::string text1;
  std::string text2;
  // Needed besides the message, because a refusal can be silent: false with no message is a valid
  // pair.
  bool accepted;
  std::optional<std::string> message;
};

class CheckParamsTest : public testing::TestWithParam<VerdictRow> {};

// Asks CheckParams and TransformLines with the same parameters and holds both to the same row, so
// a caller may check up front and rely on the run to decide alike.
TEST_P(CheckParamsTest, DecidesAsTheRunDoes) {
  const auto& r = GetParam();
  const OperationParams params{r.text1, r.text2, true};
  const ParamVerdict verdict = CheckParams(r.kind, params);
  EXPECT_EQ(verdict.Accepted, r.accepted);
  EXPECT_EQ(verdict.Message, r.message);
  // One line is enough to tell the cases apart: a refused run gives none, an accepted one gives it
  // back changed or unchanged.
  const TransformResult run = TransformLines(r.kind, Lines{"ab:cd"}, params);
  EXPECT_EQ(run.Message, r.message);
  // Holds because no accepted row uses a filter; an accepted kind 17 or 18 could drop the line and
  // give 0.
  EXPECT_EQ(run.OutputLines.size(), r.accepted ? 1u : 0u);
}

// Three groups: refused silently, refused with a message, and accepted. A new accepted row needs a
// kind from 0 to 16 to fit the size check above.
INSTANTIATE_TEST_SUITE_P(Rows, CheckParamsTest,
                         testing::Values(VerdictRow{"KindMinusOneSilent", -1, "x", "y", false, std::nullopt},
                                         VerdictRow{"KindNineteenSilent", 19, "x", "y", false, std::nullopt},
                                         VerdictRow{"ContainingEmptySilent", 17, "", "", false, std::nullopt},
                                         VerdictRow{"StartNotInteger", 0, "x", "", false, CountNotInteger},
                                         VerdictRow{"StartZero", 0, "0", "", false, CountTooSmall},
                                         VerdictRow{"BeforeCharCheckedFirst", 2, "abc", "::", false,
                                                    NumberAndCharMissing},
                                         VerdictRow{"BeforeNotNumber", 2, "abc", ":", false, NumberNotInteger},
                                         VerdictRow{"NotContainingEmpty", 18, "", "", false, FilterTextMissing},
                                         VerdictRow{"Count", 0, "3", "", true, std::nullopt},
                                         VerdictRow{"CountAndChar", 3, "-1", ":", true, std::nullopt},
                                         VerdictRow{"Text", 5, "XY", "", true, std::nullopt},
                                         VerdictRow{"TextAndChar", 7, "XY", ":", true, std::nullopt},
                                         VerdictRow{"OneChar", 9, ":", "", true, std::nullopt},
                                         VerdictRow{"OldAndEmptyNewText", 11, "ab", "", true, std::nullopt},
                                         VerdictRow{"EmptySeparator", 12, "", "", true, std::nullopt},
                                         VerdictRow{"ReadsNothing", 16, "x", "y", true, std::nullopt}),
                         RowName{});

// ---- Catalogue --------------------------------------------------------------------------------

struct CatalogueRow {
  const char* name;  // the OperationKind name
  std::int32_t kind;
  std::string caption;
  // The role tells what a field is for, not that it must be filled: NumberLines has Text here, yet
  // runs with an empty separator.
  ParamRole text1;
  ParamRole text2;
  // Here it tells whether the operation has the case option at all, unlike in OpRow, where it is
  // the chosen value. True for 10, 11, 17 and 18.
  bool matchCase;
  // Empty exactly where the role of the same field is None; the same goes for the second label.
  std::string label1;
  std::string label2;
};

class CatalogueTest : public testing::TestWithParam<CatalogueRow> {};

TEST_P(CatalogueTest, EntryAsTheDropDownShowsIt) {
  const auto& r = GetParam();
  // The kind serves as the position in the catalogue. at() throws on a catalogue that is too
  // short, which fails the test instead of reading past the end.
  const OperationInfo& op = OperationCatalogue.at(static_cast<std::size_t>(r.kind));
  // Ties the position to the entry's own kind, so swapped entries fail even if their texts look
  // right.
  EXPECT_EQ(static_cast<std::int32_t>(op.Kind), r.kind);
  EXPECT_EQ(op.Name, r.name);
  // The rows are in UTF-8 and the catalogue in the engine's encoding, so captions and labels with
  // umlauts need Cp to match.
  EXPECT_EQ(op.Caption, Cp(r.caption));
  EXPECT_EQ(op.Text1, r.text1);
  EXPECT_EQ(op.Text2, r.text2);
  EXPECT_EQ(op.MatchCase, r.matchCase);
  EXPECT_EQ(op.Label1, Cp(r.label1));
  EXPECT_EQ(op.Label2, Cp(r.label2));
}

using R = ParamRole;
// One row for each kind from 0 to 18. Blanks at the start of captions, and the double blank in
// that of SortLines, belong to the expected text. The roles fit the checks above: Number for kinds
// 0 to 3, and OneChar where exactly one character is demanded, which is the second text for 2, 3,
// 6 and 7 but the first for 8 and 9.
INSTANTIATE_TEST_SUITE_P(
    Rows, CatalogueTest,
    testing::Values(
        CatalogueRow{"DeleteCharsAtStart", 0, "#Zeichen am ANFANG jeder Zeile LÖSCHEN", R::Number, R::None, false,
                     "Anzahl der zu löschenden Zeichen:", ""},
        CatalogueRow{"DeleteCharsAtEnd", 1, "#Zeichen am ENDE jeder Zeile LÖSCHEN", R::Number, R::None, false,
                     "Anzahl der zu löschenden Zeichen:", ""},
        CatalogueRow{"DeleteCharsBeforeChar", 2, " #Zeichen VOR einem bestimmten Zeichen LÖSCHEN", R::Number,
                     R::OneChar, false, "Anzahl der zu löschenden Zeichen:", ".. direkt vor diesem Zeichen löschen:"},
        CatalogueRow{"DeleteCharsAfterChar", 3, " #Zeichen NACH einem bestimmten Zeichen LÖSCHEN", R::Number,
                     R::OneChar, false, "Anzahl der zu löschenden Zeichen:", ".. direkt nach diesem Zeichen löschen:"},
        CatalogueRow{"InsertAtStart", 4, "Zeichenkette am ANFANG jeder Zeile EINFÜGEN", R::Text, R::None, false,
                     "einzufügende Zeichenkette:", ""},
        CatalogueRow{"InsertAtEnd", 5, "Zeichenkette am ENDE jeder Zeile EINFÜGEN", R::Text, R::None, false,
                     "einzufügende Zeichenkette:", ""},
        CatalogueRow{"InsertBeforeChar", 6, " Zeichenkette VOR einem bestimmten Zeichen EINFÜGEN", R::Text, R::OneChar,
                     false, "Zeichenkette:", "vor diesen Zeichen einfügen:"},
        CatalogueRow{"InsertAfterChar", 7, " Zeichenkette NACH einem bestimmten Zeichen EINFÜGEN", R::Text, R::OneChar,
                     false, "Zeichenkette:", "nach diesen Zeichen einfügen:"},
        CatalogueRow{"DeleteAllBeforeChar", 8, "Zeichenkette VOR einem bestimmten Zeichen LÖSCHEN", R::OneChar, R::None,
                     false, "alles vor diesem Zeichen löschen:", ""},
        CatalogueRow{"DeleteAllAfterChar", 9, "Zeichenkette NACH einem bestimmten Zeichen LÖSCHEN", R::OneChar, R::None,
                     false, "alles nach diesem Zeichen löschen:", ""},
        CatalogueRow{"ReplaceOncePerLine", 10, " Zeichenkette ersetzen (einmal pro Zeile)", R::Text, R::Text, true,
                     "(alte) Zeichenkette:", "ersetzen durch (neue) Zeichenkette:"},
        CatalogueRow{"ReplaceAll", 11, " Zeichenkette ersetzen (immer)", R::Text, R::Text, true,
                     "(alte) Zeichenkette:", "ersetzen durch (neue) Zeichenkette:"},
        CatalogueRow{"NumberLines", 12, "Zeilen nummerieren (1,2,3,...)", R::Text, R::None, false, "Trennzeichen:", ""},
        CatalogueRow{"ToUpperCase", 13, " in GROSSBUCHSTABEN umwandeln", R::None, R::None, false, "", ""},
        CatalogueRow{"ToLowerCase", 14, " in kleinbuchstaben umwandeln", R::None, R::None, false, "", ""},
        CatalogueRow{"CapitalizeWords", 15, "bei jedem Wort den 1. [B]uchstaben GROSS schreiben", R::None, R::None,
                     false, "", ""},
        CatalogueRow{"SortLines", 16, " Zeilen alphabetisch sortieren  (a,b,c,...)", R::None, R::None, false, "", ""},
        CatalogueRow{"DeleteLinesContaining", 17, "Zeilen löschen, die folgende Zeichenkette BEINHALTEN", R::Text,
                     R::None, true, "enthaltene Zeichenkette:", ""},
        CatalogueRow{"DeleteLinesNotContaining", 18, "Zeilen löschen, die folgende Zeichenkette NICHT BEINHALTEN",
                     R::Text, R::None, true, "enthaltene Zeichenkette:", ""}),
    RowName{});

}  // namespace
