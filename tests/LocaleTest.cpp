// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TestText.h"
#include "engine/Locale.h"

using namespace zeilomat;
using zeilomat::test::Cp;
using zeilomat::test::RowName;

namespace {

using zeilomat::test::PrintTo;

// ---- UpperLocale ------------------------------------------------------------------------------

struct UpperRow {
  // Goes into the test's name through RowName, so it must be unique within its list and made of
  // letters and digits, as gtest demands.
  const char* name;
  std::string text;  // UTF-8
  std::string expected;
};

class UpperLocaleTest : public testing::TestWithParam<UpperRow> {};

// Runs each row through both forms, the one returning a new string and the one writing over its
// buffer, so that they cannot drift apart. Rows are UTF-8 in the source and pass through Cp first,
// because the mapping works on single bytes.
TEST_P(UpperLocaleTest, MapsEachCharacterToItsCapital) {
  const std::string text = Cp(GetParam().text);
  EXPECT_EQ(UpperLocale(text), Cp(GetParam().expected));
  // A copy, since the in-place form overwrites what it is given. For the Empty row the size is 0
  // and data() is still a valid pointer.
  std::string inPlace = text;
  UpperLocaleInPlace(inPlace.data(), inPlace.size());
  EXPECT_EQ(inPlace, Cp(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, UpperLocaleTest,
                         testing::Values(UpperRow{"AsciiLetters", "abc xyz", "ABC XYZ"},
                                         UpperRow{"Umlauts", "äöü", "ÄÖÜ"}, UpperRow{"SharpSStays", "ß", "ß"},
                                         UpperRow{"MicroSignStays", "µ", "µ"}, UpperRow{"YDiaeresisToByte9F", "ÿ", "Ÿ"},
                                         UpperRow{"SCaron", "š", "Š"}, UpperRow{"ZCaron", "ž", "Ž"},
                                         UpperRow{"OeLigature", "œ", "Œ"},
                                         UpperRow{"AccentedLetters", "àéîõçøðþ", "ÀÉÎÕÇØÐÞ"},
                                         UpperRow{"CapitalsStay", "ÄÖÜABCŠŸ", "ÄÖÜABCŠŸ"},
                                         UpperRow{"SignsStay", "1.,;÷×€ª º", "1.,;÷×€ª º"}, UpperRow{"Empty", "", ""}),
                         RowName{});

// Covers byte values the rows leave out, including those that stand for no letter.
TEST(UpperLocale, KeepsLengthAndIsIdempotentForEveryByte) {
  std::string all;
  // The counter is an int because a char type could not reach 256 and the loop would not end. Byte
  // b lands at index b, so upper[b] below is what byte b was turned into.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string upper = UpperLocale(all);
  // ASSERT rather than EXPECT: the lines below index up to 0xFF and would read past a shorter
  // result.
  ASSERT_EQ(upper.size(), all.size());
  EXPECT_EQ(UpperLocale(upper), upper);
  // ÿ is the exception to the usual distance of 32 between small and capital: 0xFF - 32 is 0xDF,
  // which is ß, while Ÿ sits at 0x9F. The cast keeps a signed char from comparing as a negative
  // number.
  EXPECT_EQ(static_cast<unsigned char>(upper[0xFF]), 0x9Fu);
  for (int b = 0; b < 128; ++b) {
    const bool isLower = b >= 'a' && b <= 'z';
    // For example 'a' is 97 and becomes 65, 'A'; digits, signs and control bytes must come back
    // unchanged.
    EXPECT_EQ(static_cast<unsigned char>(upper[b]), isLower ? b - 32 : b) << "byte " << b;
  }
}

// ---- ReplaceText ------------------------------------------------------------------------------

struct ReplaceRow {
  const char* name;
  std::string text;
  // Empty is allowed and matches nowhere, so the text comes back as it was.
  std::string oldText;
  std::string newText;
  // False stops after the first match: "abcabc" with "ab" to "X" gives "Xcabc".
  bool all;
  // Affects the search alone; the new text goes in with the capitals it was typed with.
  bool ignoreCase;
  std::string expected;
};

class ReplaceTextTest : public testing::TestWithParam<ReplaceRow> {};

// The search resumes behind the replaced piece. In "aaaaa", "aa" matches at 0 and 2 and the last a
// stays, giving "bba"; in "aba", replacing "a" by "aa" gives "aabaa" because inserted text is not
// looked at again.
TEST_P(ReplaceTextTest, ReplacesLeftToRight) {
  const auto& r = GetParam();
  EXPECT_EQ(ReplaceText(Cp(r.text), Cp(r.oldText), Cp(r.newText), r.all, r.ignoreCase), Cp(r.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReplaceTextTest,
    testing::Values(ReplaceRow{"OnceExact", "abcabc", "ab", "X", false, false, "Xcabc"},
                    ReplaceRow{"OnceExactSkipsCapitals", "ABcab", "ab", "X", false, false, "ABcX"},
                    ReplaceRow{"OnceFolded", "ABcab", "ab", "X", false, true, "Xcab"},
                    ReplaceRow{"AllFolded", "ABcab", "ab", "X", true, true, "XcX"},
                    ReplaceRow{"AllNoOverlap", "aaaaa", "aa", "b", true, false, "bba"},
                    ReplaceRow{"NewTextNotSearchedAgain", "aba", "a", "aa", true, false, "aabaa"},
                    ReplaceRow{"UmlautsFolded", "Ärger über Äpfel", "ä", "ae", true, true, "aerger über aepfel"},
                    ReplaceRow{"UmlautsExact", "Ärger über Äpfel", "ä", "ae", true, false, "Ärger über Äpfel"},
                    ReplaceRow{"CapitalPatternFolded", "öl Öl", "Ö", "o", true, true, "ol ol"},
                    ReplaceRow{"SharpSIsNotSS", "Straße STRASSE", "straße", "Weg", true, true, "Weg STRASSE"},
                    ReplaceRow{"NewTextKeptAsTyped", "Abc", "a", "xY", false, true, "xYbc"},
                    ReplaceRow{"EmptyNewTextDeletes", "a b c", " ", "", true, false, "abc"},
                    ReplaceRow{"EmptyText", "", "x", "y", true, true, ""},
                    ReplaceRow{"EmptyOldTextChangesNothing", "abc", "", "y", true, false, "abc"},
                    ReplaceRow{"MatchAtEnd", "xxab", "ab", "!", false, false, "xx!"},
                    ReplaceRow{"PatternLongerThanText", "ab", "abc", "!", true, true, "ab"}),
    RowName{});

// ---- CompareTextLocale ------------------------------------------------------------------------

struct CompareRow {
  const char* name;
  std::string a;
  std::string b;
  // -1, 0 or 1; the size of the number CompareTextLocale returns is not part of what is tested.
  int sign;  // of CompareTextLocale(a, b)
};

// The collation is one setting shared by the whole process, so each test sets it and afterwards
// hands the choice back to the environment.
class GermanCollationTest : public testing::TestWithParam<CompareRow> {
 protected:
  void SetUp() override { SetCollationLocale("de_DE"); }
  void TearDown() override { SetCollationLocale(""); }
};

// 7 gives 1 - 0 = 1, -3 gives 0 - 1 = -1, and 0 stays 0.
int Sign(int v) { return (v > 0) - (v < 0); }

// The swapped call must give the opposite sign, which a sort relies on; for equal texts -0 is
// still 0.
TEST_P(GermanCollationTest, OrdersBothWays) {
  const auto& r = GetParam();
  EXPECT_EQ(CollationLocale(), "de_DE");
  EXPECT_EQ(Sign(CompareTextLocale(Cp(r.a), Cp(r.b))), r.sign);
  EXPECT_EQ(Sign(CompareTextLocale(Cp(r.b), Cp(r.a))), -r.sign);
}

// An accent decides only when the base letters are equal: "apfel" comes before "Äpfel", yet
// "Äpfel" comes before "Apfelsine", whose base letters go on longer.
INSTANTIATE_TEST_SUITE_P(
    Rows, GermanCollationTest,
    testing::Values(
        CompareRow{"CaseIgnored", "apfel", "Apfel", 0}, CompareRow{"CaseIgnoredUmlaut", "äpfel", "ÄPFEL", 0},
        CompareRow{"SameText", "x", "x", 0}, CompareRow{"AccentCounts", "apfel", "Äpfel", -1},
        CompareRow{"UmlautBeforeNextWord", "Äpfel", "Apfelsine", -1},
        CompareRow{"UmlautNotAfterZ", "Äpfel", "Banane", -1}, CompareRow{"ZBeforeNothingElse", "Zebra", "Äpfel", 1},
        CompareRow{"CapitalDoesNotSortFirst", "B", "a", 1}, CompareRow{"EmptyFirst", "", "a", -1},
        CompareRow{"EmptyBeforeDigit", "", "1", -1}, CompareRow{"DigitBeforeLetter", "9", "a", -1},
        CompareRow{"PrefixFirst", "apfel", "apfelsine", -1}, CompareRow{"OUmlautNextToO", "Öl", "Pause", -1}),
    RowName{});

// ---- Long lists: the sort by the byte table ----------------------------------------------------

// Lists of 4096 lines or more are ordered by a per-byte weight table; a line holding a pair that
// the collation takes as one unit is compared by ICU instead, or the whole list falls back to
// ICU's keys when the table cannot even give its first weights.
struct LongSortRow {
  const char* name;
  const char* locale;
  std::string prefix;  // UTF-8, in front of every line
  // Picked at random with repeats; a pair such as "ch" can also arise from "c" followed by "h".
  std::vector<std::string> pieces;
};

class LongSortTest : public testing::TestWithParam<LongSortRow> {
 protected:
  void TearDown() override { SetCollationLocale(""); }
};

// SortOrder returns indexes into the list, not the lines. The reference sorts such indexes with
// the plain comparison, so both the order and the handling of equal lines are checked.
TEST_P(LongSortTest, AgreesWithAStableSortByCompareTextLocale) {
  const auto& r = GetParam();
  SetCollationLocale(r.locale);
  // A fixed seed: the standard lays down this generator's numbers, so a failure comes back with
  // the same lines.
  std::mt19937 random(1252);
  // Must stay at 4096 or above, or the byte table is not used and the test proves nothing about
  // it.
  std::vector<std::string> lines(4500);
  for (auto& line : lines) {
    line = Cp(r.prefix);
    // Takes 0 to 6 pieces. About one line in seven is just the prefix, so there are plenty of
    // equal lines to show whether the sort is stable.
    for (std::size_t n = random() % 7; n > 0; --n) line += Cp(r.pieces[random() % r.pieces.size()]);
  }
  // The views point into lines, which must not change from here on.
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  std::vector<std::uint32_t> expected(lines.size());
  std::iota(expected.begin(), expected.end(), 0u);
  std::stable_sort(expected.begin(), expected.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return CompareTextLocale(lines[a], lines[b]) < 0; });
  const std::vector<std::uint32_t> order = SortOrder(views);
  ASSERT_EQ(order.size(), expected.size());
  // Stops at the first difference, since one misplaced line would shift those after it and flood
  // the output.
  for (std::size_t i = 0; i < order.size(); ++i)
    ASSERT_EQ(order[i], expected[i]) << "at " << i << ": '" << lines[order[i]] << "' where '" << lines[expected[i]]
                                     << "' belongs";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LongSortTest,
    testing::Values(
        // l· weighs as l with an accent: weights the table has.
        LongSortRow{"CatalanMiddleDot", "ca", "", {"l·", "L·", "l", "L", "·", "a", "b", "la", " "}},
        // Czech ch sorts after h by a weight the table lacks, which matters only among the weights
        // a line keeps inline: later in the line the pair is still compared by ICU...
        LongSortRow{
            "CzechChPastThePrefix", "cs_CZ", "Praha, ulice Nádražní ", {"ch", "Ch", "c", "h", "H", "i", "b", "á"}},
        // ...early in a line it sends the whole list to ICU's keys.
        LongSortRow{"CzechChEarlyFallsBackToIcuKeys", "cs_CZ", "", {"ch", "Ch", "c", "h", "H", "i", "b", "á"}}),
    RowName{});

// ---- Collation locale from the environment ----------------------------------------------------

struct EnvRow {
  const char* name;
  // Unset and empty are separate cases here: "" is set in the environment but must be passed over
  // like a missing value.
  const char* lcAll;  // nullptr: unset
  const char* lcCollate;
  const char* lang;
  std::string expected;  // "" is the root collation
};

// Changes the environment of the whole process, so the old values are saved before each test and
// put back after it.
class CollationEnvironmentTest : public testing::TestWithParam<EnvRow> {
 protected:
  void SetUp() override {
    for (const char* var : Vars) {
      const char* value = std::getenv(var);
      // Copies the text, because a later setenv may invalidate the pointer from getenv. The
      // nullopt remembers that the variable was unset, not empty.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(Vars); ++i) Set(Vars[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    // Has to come after the variables are restored, because the empty name makes the collation be
    // chosen from them.
    SetCollationLocale("");
  }
  static void Set(const char* var, const char* value) {
    if (value)
      setenv(var, value, 1);
    else
      unsetenv(var);
  }
  // SetUp and TearDown pair these with saved_ by position.
  static constexpr const char* Vars[] = {"LC_ALL", "LC_COLLATE", "LANG"};

 private:
  std::vector<std::optional<std::string>> saved_;
};

// The first non-empty variable of LC_ALL, LC_COLLATE and LANG decides, even when it names C:
// "C.UTF-8" beats a German LC_COLLATE and gives the root collation. Code set and modifier are
// dropped, so "de_DE.UTF-8@euro" becomes "de_DE".
TEST_P(CollationEnvironmentTest, ChoosesTheNamedCollation) {
  const auto& r = GetParam();
  Set("LC_ALL", r.lcAll);
  Set("LC_COLLATE", r.lcCollate);
  Set("LANG", r.lang);
  // Called after the three variables are set, as this call is what reads them.
  SetCollationLocale("");
  EXPECT_EQ(CollationLocale(), r.expected);
  // Whatever the collation, case is ignored and an umlaut sits beside its base letter.
  EXPECT_EQ(CompareTextLocale("apfel", "APFEL"), 0);
  EXPECT_LT(CompareTextLocale(Cp("Äpfel"), "Banane"), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, CollationEnvironmentTest,
                         testing::Values(EnvRow{"C", "C", nullptr, nullptr, ""},
                                         EnvRow{"Posix", "POSIX", nullptr, nullptr, ""},
                                         EnvRow{"CUtf8", "C.UTF-8", "de_DE.UTF-8", nullptr, ""},
                                         EnvRow{"NothingSet", nullptr, nullptr, nullptr, ""},
                                         EnvRow{"GermanWithModifier", "de_DE.UTF-8@euro", nullptr, nullptr, "de_DE"},
                                         EnvRow{"LcCollateWhenNoLcAll", nullptr, "de_AT.UTF-8", "C", "de_AT"},
                                         EnvRow{"EmptyLcAllIgnored", "", nullptr, "de_CH.UTF-8", "de_CH"},
                                         EnvRow{"LangLast", nullptr, nullptr, "de_DE", "de_DE"}),
                         RowName{});

// Swedish and German place ä on opposite sides of z, so the second half fails if anything of the
// first choice lingers.
TEST(CollationLocale, ExplicitChoiceIsApplied) {
  SetCollationLocale("sv_SE");
  EXPECT_EQ(CollationLocale(), "sv_SE");
  EXPECT_GT(CompareTextLocale(Cp("ä"), "z"), 0);  // Swedish puts ä after z
  SetCollationLocale("de_DE");
  EXPECT_EQ(CollationLocale(), "de_DE");
  EXPECT_LT(CompareTextLocale(Cp("ä"), "z"), 0);
  // No fixture cleans up here. A failed EXPECT does not leave the test, so this line still runs.
  SetCollationLocale("");
}

}  // namespace
