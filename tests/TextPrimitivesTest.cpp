// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "TestText.h"
#include "engine/TextPrimitives.h"

using namespace zeilomat;

namespace {

using zeilomat::test::PrintTo;

// Tests the basic text functions, chiefly through rows of arguments and expected results, with
// these 32-bit limits as the extreme values. Where two functions do related work, one test runs
// both on the same row: SubText beside SubView, FindText beside find_str, and IntToText with
// ParseInt as its reverse. Positions count from 1 and in bytes, so an umlaut in one byte or a NUL
// is one character.
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

// ---- SubText ----------------------------------------------------------------------------------

struct SubTextRow {
  const char* name;
  std::string s;
  std::int32_t start;
  std::int32_t count;
  std::string expected;
};

class SubTextTest : public testing::TestWithParam<SubTextRow> {};

TEST_P(SubTextTest, CutsAndClamps) {
  const auto& r = GetParam();
  EXPECT_EQ(SubText(r.s, r.start, r.count), r.expected);
  EXPECT_EQ(SubView(r.s, r.start, r.count), r.expected);
}

// A start below 1 is moved to 1 and the count is kept whole: start -5 with count 3 gives abc, not
// the part of that range that overlaps the text. In MaxStart the sum of start and count would
// overflow 32 bits. The NUL row passes the length 3, since a string built from the bare literal
// would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Rows, SubTextTest,
    testing::Values(SubTextRow{"Middle", "abcdef", 3, 2, "cd"}, SubTextRow{"StartZeroKeepsCount", "abcdef", 0, 2, "ab"},
                    SubTextRow{"NegativeStartKeepsCount", "abcdef", -5, 3, "abc"},
                    SubTextRow{"CountPastEndIsCut", "abcdef", 5, 10, "ef"},
                    SubTextRow{"StartOnePastEnd", "abcdef", 7, 1, ""}, SubTextRow{"CountZero", "abcdef", 2, 0, ""},
                    SubTextRow{"CountNegative", "abcdef", 2, -1, ""}, SubTextRow{"EmptyText", "", 1, 5, ""},
                    SubTextRow{"LastCharacter", "abcdef", 6, 1, "f"}, SubTextRow{"WholeText", "abcdef", 1, 6, "abcdef"},
                    SubTextRow{"MinStartMaxCount", "abcdef", Min32, Max32, "abcdef"},
                    SubTextRow{"MaxStart", "abcdef", Max32, Max32, ""}, SubTextRow{"MinCount", "abcdef", 1, Min32, ""},
                    SubTextRow{"HighBytesCountAsOne", "\xE4\xF6\xFC\xDF", 2, 2, "\xF6\xFC"},
                    SubTextRow{"NulByteIsACharacter", std::string("a\0b", 3), 2, 2, std::string("\0b", 2)}),
    test::RowName{});

// ---- FindText and find_str --------------------------------------------------------------------

struct FindRow {
  const char* name;
  std::string needle;
  std::string s;
  // Counted from 1; 0 means not found.
  std::int32_t expected;
};

class FindTextTest : public testing::TestWithParam<FindRow> {};

TEST_P(FindTextTest, LeftmostPosition) {
  const auto& r = GetParam();
  EXPECT_EQ(FindText(r.needle, r.s), r.expected);
  // The arguments are the other way round here: FindText takes the needle first, find_str the
  // text.
  EXPECT_EQ(find_str(r.s, r.needle), r.expected != 0);
}

// An empty needle is not found, even in an empty text, unlike with std::string::find, which finds
// it at once. Overlaps do not matter to the leftmost match: aa in aaa is at 1. Bytes are compared
// as they are, so 0xE4 passes over 0xC4, its capital in Latin-1, and matches at 3.
INSTANTIATE_TEST_SUITE_P(Rows, FindTextTest,
                         testing::Values(FindRow{"FirstOfTwoColons", ":", "a:b:c", 2},
                                         FindRow{"LeftmostOfRepeats", "bc", "abcbc", 2},
                                         FindRow{"CaseMatters", "B", "abc", 0}, FindRow{"EmptyNeedle", "", "abc", 0},
                                         FindRow{"EmptyText", "a", "", 0}, FindRow{"BothEmpty", "", "", 0},
                                         FindRow{"OverlappingAtStart", "aa", "aaa", 1},
                                         FindRow{"NeedleLongerThanText", "abcd", "abc", 0},
                                         FindRow{"WholeText", "abc", "abc", 1}, FindRow{"AtEnd", "yz", "xyz", 2},
                                         FindRow{"UmlautIsNotFoldedForAscii", "\xE4", "a\xC4\xE4", 3},
                                         FindRow{"AfterNulByte", "b", std::string("a\0b", 3), 3}),
                         test::RowName{});

TEST(FindStr, ArgumentOrderIsTextThenSub) {
  EXPECT_TRUE(find_str("Montag", "tag"));
  EXPECT_FALSE(find_str("tag", "Montag"));
  EXPECT_FALSE(find_str("Montag", ""));
}

// ---- ParseInt ---------------------------------------------------------------------------------

struct ParseRow {
  const char* name;
  std::string text;
  std::optional<std::int32_t> expected;  // empty: the parse fails
};

class ParseIntTest : public testing::TestWithParam<ParseRow> {};

TEST_P(ParseIntTest, ReadsWholeText) {
  const auto& r = GetParam();
  const auto value = ParseInt(r.text);
  if (r.expected) {
    // Stops the test before the next check would read an empty optional.
    ASSERT_TRUE(value.has_value()) << "'" << r.text << "' should read as " << *r.expected;
    EXPECT_EQ(*value, *r.expected);
  } else {
    // The message is built only when the check fails, so value is read only when it holds a
    // number.
    EXPECT_FALSE(value.has_value()) << "'" << r.text << "' read as " << *value;
  }
}

constexpr std::optional<std::int32_t> Fails = std::nullopt;

// The order is blanks, one sign, a hex prefix and digits, and all but the digits may be left out.
// Hex digits fill a 32-bit pattern, so $FFFFFFFF is -1, and a minus negates it with wrap-around:
// -$FFFFFFFF gives 1 and -$80000000 stays the minimum. Decimal digits are held against the range
// together with their sign, so -2147483648 is read.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ParseIntTest,
    testing::Values(ParseRow{"Plain", "42", 42}, ParseRow{"LeadingBlanks", "  42", 42}, ParseRow{"PlusSign", "+42", 42},
                    ParseRow{"MinusSign", "-42", -42}, ParseRow{"DollarHex", "$2A", 42},
                    ParseRow{"LowerXHex", "x2a", 42}, ParseRow{"UpperXHex", "X2A", 42},
                    ParseRow{"ZeroXHex", "0x2A", 42}, ParseRow{"ZeroUpperXHex", "0X2A", 42},
                    ParseRow{"NegativeHex", "-$10", -16}, ParseRow{"BlanksSignHex", "  -0x2a", -42},
                    ParseRow{"LeadingZeros", "007", 7}, ParseRow{"Zero", "0", 0}, ParseRow{"MinusZero", "-0", 0},
                    ParseRow{"Max", "2147483647", Max32}, ParseRow{"Min", "-2147483648", Min32},
                    ParseRow{"MaxWithLeadingZeros", "0002147483647", Max32}, ParseRow{"HexMax", "$7FFFFFFF", Max32},
                    ParseRow{"HexAllOnesIsMinusOne", "$FFFFFFFF", -1}, ParseRow{"HexSignBitIsMin", "$80000000", Min32},
                    ParseRow{"NegatedAllOnesIsOne", "-$FFFFFFFF", 1},
                    ParseRow{"NegatedMinStaysMin", "-$80000000", Min32},
                    ParseRow{"HexLeadingZerosDoNotCount", "$000000000FFFFFFFF", -1}, ParseRow{"HexZero", "$0", 0}),
    test::RowName{});

// Nothing may follow the digits, and blanks may stand only before the sign; a tab is no blank. Hex
// allows eight digits from the first nonzero one on: $00100000000 fails because nine are left
// after its zeros.
INSTANTIATE_TEST_SUITE_P(
    Rejected, ParseIntTest,
    testing::Values(ParseRow{"Empty", "", Fails}, ParseRow{"BlanksOnly", "   ", Fails},
                    ParseRow{"TrailingBlank", "42 ", Fails}, ParseRow{"InnerBlank", "4 2", Fails},
                    ParseRow{"BlankAfterSign", "- 42", Fails}, ParseRow{"TwoSigns", "+-42", Fails},
                    ParseRow{"SignOnly", "-", Fails}, ParseRow{"DollarOnly", "$", Fails},
                    ParseRow{"ZeroXOnly", "0x", Fails}, ParseRow{"SignAndPrefixOnly", "-$", Fails},
                    ParseRow{"TrailingLetter", "42a", Fails}, ParseRow{"DecimalPoint", "4.2", Fails},
                    ParseRow{"Exponent", "1e3", Fails}, ParseRow{"LeadingTab", "\t42", Fails},
                    ParseRow{"BadHexDigit", "$1G", Fails}, ParseRow{"SignAfterPrefix", "$-1", Fails},
                    ParseRow{"BlankAfterPrefix", "$ 1", Fails}, ParseRow{"AboveMax", "2147483648", Fails},
                    ParseRow{"BelowMin", "-2147483649", Fails}, ParseRow{"FarAboveMax", "99999999999999999999", Fails},
                    ParseRow{"NineHexDigits", "$100000000", Fails},
                    ParseRow{"NineHexDigitsAfterZeros", "$00100000000", Fails}),
    test::RowName{});

// ---- IntToText --------------------------------------------------------------------------------

struct IntRow {
  const char* name;
  std::int32_t n;
  std::string expected;
};

class IntToTextTest : public testing::TestWithParam<IntRow> {};

TEST_P(IntToTextTest, DecimalDigits) {
  EXPECT_EQ(IntToText(GetParam().n), GetParam().expected);
  // A failed parse gives an empty optional, which is unequal to every number, so it fails here
  // too.
  EXPECT_EQ(ParseInt(GetParam().expected), GetParam().n);
}

// The minimum has no positive counterpart in 32 bits, so its digits cannot come from negating it
// in that type first.
INSTANTIATE_TEST_SUITE_P(Rows, IntToTextTest,
                         testing::Values(IntRow{"Negative", -7, "-7"}, IntRow{"Zero", 0, "0"},
                                         IntRow{"NoGrouping", 1000, "1000"}, IntRow{"Max", Max32, "2147483647"},
                                         IntRow{"Min", Min32, "-2147483648"}),
                         test::RowName{});

// ---- UpperAscii and LowerAscii ----------------------------------------------------------------

TEST(AsciiCase, OnlyAsciiLettersChangeForEveryByte) {
  std::string all;
  // Byte b stands at index b, so upper[b] and lower[b] show what became of it.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string upper = UpperAscii(all);
  const std::string lower = LowerAscii(all);
  ASSERT_EQ(upper.size(), 256u);
  ASSERT_EQ(lower.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    const bool isLower = b >= 'a' && b <= 'z';
    const bool isUpper = b >= 'A' && b <= 'Z';
    // Plain char may be signed, and byte 0xE4 would then compare as -28 instead of 228. The two
    // cases of a letter lie 32 apart: a is 97 and A is 65.
    EXPECT_EQ(static_cast<unsigned char>(upper[b]), isLower ? b - 32 : b) << "byte " << b;
    EXPECT_EQ(static_cast<unsigned char>(lower[b]), isUpper ? b + 32 : b) << "byte " << b;
  }
}

TEST(AsciiCase, GermanWordsKeepTheirUmlauts) {
  // The literals are split after the last escape because a hex escape takes in every hex digit
  // that follows, and the e would become part of it.
  EXPECT_EQ(UpperAscii("Gr\xFC\xDF"
                       "e"),
            "GR\xFC\xDF"
            "E");
  EXPECT_EQ(LowerAscii("\xC4RGER"), "\xC4rger");
  EXPECT_EQ(UpperAscii(""), "");
}

}  // namespace
