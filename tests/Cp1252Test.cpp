// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "TestText.h"
#include "engine/Cp1252.h"

using namespace zeilomat;
using zeilomat::test::RowName;

namespace {

using zeilomat::test::PrintTo;

// Byte b ends up at index b, with the NUL at index 0, so a round trip can be compared with this
// string as a whole. The counter is an int because an unsigned char would wrap from 255 to 0 and
// the loop would never end.
std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

// A length of 256 together with 256 distinct characters shows that the mapping is one to one, so
// the way back can be exact even for the bytes the code page leaves undefined.
TEST(Cp1252, EveryByteSurvivesUtf16) {
  const std::string all = AllBytes();
  const std::u16string text = Cp1252ToUtf16(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(std::set<char16_t>(text.begin(), text.end()).size(), 256u) << "two bytes share a character";
  EXPECT_EQ(Utf16ToCp1252(text), all);
  // The exact form returns an optional, and comparing it with a string also fails when it holds
  // nothing.
  EXPECT_EQ(Utf16ToCp1252Exact(text), all);
  // Cp1252Byte answers -1 for a character without a byte, so byte 0xFF has to come back as 255 and
  // not as a sign-extended char.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(Cp1252Byte(Cp1252Char(static_cast<unsigned char>(b))), b) << "byte " << b;
}

TEST(Cp1252, EveryByteSurvivesUtf8) {
  const std::string all = AllBytes();
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

// The name becomes part of the test name, so it must be unique among the rows and hold only
// characters GoogleTest accepts there.
struct CharRow {
  const char* name;
  unsigned char byte;
  char16_t ch;
};

class Cp1252CharTest : public testing::TestWithParam<CharRow> {};

TEST_P(Cp1252CharTest, ByteAndCharacter) {
  EXPECT_EQ(static_cast<int>(Cp1252Char(GetParam().byte)), static_cast<int>(GetParam().ch));
  EXPECT_EQ(Cp1252Byte(GetParam().ch), GetParam().byte);
}

// From 0x80 to 0x9F the byte and the character mostly differ, as in 0x80 and U+20AC. The undefined
// bytes there pair with the control of the same number, 0x81 with U+0081, and from 0xA0 on the
// numbers agree again.
INSTANTIATE_TEST_SUITE_P(
    Rows, Cp1252CharTest,
    testing::Values(CharRow{"Nul", 0x00, u'\0'}, CharRow{"LetterA", 0x41, u'A'}, CharRow{"Euro", 0x80, u'\u20AC'},
                    CharRow{"Undefined81", 0x81, u'\u0081'}, CharRow{"Ellipsis", 0x85, u'\u2026'},
                    CharRow{"SCaron", 0x8A, u'\u0160'}, CharRow{"Undefined8D", 0x8D, u'\u008D'},
                    CharRow{"Undefined8F", 0x8F, u'\u008F'}, CharRow{"Undefined90", 0x90, u'\u0090'},
                    CharRow{"EnDash", 0x96, u'\u2013'}, CharRow{"SmallSCaron", 0x9A, u'\u0161'},
                    CharRow{"Undefined9D", 0x9D, u'\u009D'}, CharRow{"CapitalYDiaeresis", 0x9F, u'\u0178'},
                    CharRow{"NoBreakSpace", 0xA0, u'\u00A0'}, CharRow{"SharpS", 0xDF, u'\u00DF'},
                    CharRow{"AUmlaut", 0xE4, u'\u00E4'}, CharRow{"YDiaeresis", 0xFF, u'\u00FF'}),
    RowName{});

// Cutting the character down to its low byte would turn U+2192 into 0x92 and U+0100 into 0x00.
// Both must give -1 instead.
TEST(Cp1252, CharactersOutsideTheCodePage) {
  EXPECT_EQ(Cp1252Byte(u'\u2192'), -1);
  EXPECT_EQ(Cp1252Byte(u'\u0100'), -1);
  EXPECT_EQ(Cp1252Byte(u'\u0080'), -1);  // 0x80 is the euro sign, not the C1 control
}

// One text feeds both conversions: where a character has no byte, the first puts in a '?' and the
// second gives up the whole text with nullopt.
struct Utf16Row {
  const char* name;
  std::u16string text;
  std::string replaced;              // Utf16ToCp1252 with '?'
  std::optional<std::string> exact;  // Utf16ToCp1252Exact
};

class Utf16ToCp1252Test : public testing::TestWithParam<Utf16Row> {};

TEST_P(Utf16ToCp1252Test, ReplacesOrRefuses) {
  EXPECT_EQ(Utf16ToCp1252(GetParam().text), GetParam().replaced);
  EXPECT_EQ(Utf16ToCp1252Exact(GetParam().text), GetParam().exact);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Utf16ToCp1252Test,
    testing::Values(Utf16Row{"Mapped", u"\u00E4\u20AC\u0178", "\xE4\x80\x9F", "\xE4\x80\x9F"},
                    Utf16Row{"UnmappedBecomesQuestionMark", u"a\u2192b", "a?b", std::nullopt},
                    Utf16Row{"SurrogatePairIsOneQuestionMark", u"a\U0001F600b", "a?b", std::nullopt},
                    Utf16Row{"LoneLeadSurrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b", std::nullopt},
                    Utf16Row{"LoneTrailSurrogateAtEnd", std::u16string(u"a") + char16_t(0xDC00), "a?", std::nullopt},
                    Utf16Row{"Empty", u"", "", ""},
                    // Characters inside the 8 that are narrowed as one block.
                    Utf16Row{"LongMixed", u"a\u0081cdefgh\u00E4\u20ACijklmnopq",
                             "a\x81"
                             "cdefgh\xE4\x80ijklmnopq",
                             "a\x81"
                             "cdefgh\xE4\x80ijklmnopq"},
                    Utf16Row{"LongC1ControlTheCodePageLacks", u"1234\u00805678", "1234?5678", std::nullopt},
                    Utf16Row{"LongBreaksKept", u"1234567\r\n\u2029x\n", "1234567\r\n?x\n", std::nullopt}),
    RowName{});

struct LinesRow {
  const char* name;
  std::u16string text;
  std::string bytes;
};

class Utf16ToCp1252LinesTest : public testing::TestWithParam<LinesRow> {};

TEST_P(Utf16ToCp1252LinesTest, EveryBreakBecomesCrLf) {
  EXPECT_EQ(Utf16ToCp1252Lines(GetParam().text), GetParam().bytes);
}

// Only a CR directly before an LF forms one break with it, so LF CR and CR CR LF both give two. In
// AcrossBlocks the first CR is unit 7 and its LF unit 8, so a conversion that looks at one block
// alone would write that break twice.
INSTANTIATE_TEST_SUITE_P(Rows, Utf16ToCp1252LinesTest,
                         testing::Values(LinesRow{"Lf", u"a\nb", "a\r\nb"}, LinesRow{"CrLf", u"a\r\nb", "a\r\nb"},
                                         LinesRow{"LoneCr", u"a\rb", "a\r\nb"}, LinesRow{"CrAtEnd", u"x\r", "x\r\n"},
                                         LinesRow{"LfThenCr", u"\n\r", "\r\n\r\n"},
                                         LinesRow{"CrCrLf", u"\r\r\n", "\r\n\r\n"},
                                         LinesRow{"ParagraphSeparator", u"a\u2029b", "a\r\nb"},
                                         LinesRow{"Unmapped", u"\u2192\U0001F600\u00E4", "??\xE4"},
                                         // CR LF split across the 8-character blocks, and a break as a block's first.
                                         LinesRow{"AcrossBlocks", u"abcdefg\r\nhijklmn\u20AC\nopqrstu\rvwxyz\u2029",
                                                  "abcdefg\r\nhijklmn\x80\r\nopqrstu\r\nvwxyz\r\n"},
                                         LinesRow{"Empty", u"", ""}),
                         RowName{});

// The surrogate pair takes one replacement here too, so three units after the x's position in the
// text give two underscores.
TEST(Utf16ToCp1252, CustomReplacement) { EXPECT_EQ(Utf16ToCp1252(u"x\u2192\U0001F600", '_'), "x__"); }

// In expected, nullopt stands for well-formed UTF-8 with a character the code page lacks.
// Ill-formed input is no failure: its bytes come back unchanged.
struct Utf8Row {
  const char* name;
  std::string utf8;
  std::optional<std::string> expected;
};

class Utf8ToCp1252Test : public testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8ToCp1252Test, ConvertsOrTakesBytes) { EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), GetParam().expected); }

// Ill-formed input outranks a missing character: the emoji alone gives nullopt, but with 0xFF
// behind it the whole input is taken as bytes. The conversion therefore cannot refuse at the first
// character it lacks. The same rule keeps C3 A4 E4 at three bytes, although its first two would
// convert to E4.
INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8ToCp1252Test,
    testing::Values(Utf8Row{"Ascii", "abc", "abc"}, Utf8Row{"Umlaut", "\xC3\xA4", "\xE4"},
                    Utf8Row{"Euro", "\xE2\x82\xAC", "\x80"}, Utf8Row{"CapitalYDiaeresis", "\xC5\xB8", "\x9F"},
                    Utf8Row{"C1ControlToUndefinedByte", "\xC2\x81", "\x81"},
                    Utf8Row{"LoneHighByteTakenAsIs", "\xE4", "\xE4"},
                    Utf8Row{"InvalidAnywhereTakesAllBytes", "\xC3\xA4\xE4", "\xC3\xA4\xE4"},
                    Utf8Row{"TruncatedSequence", "a\xC3", "a\xC3"}, Utf8Row{"Overlong", "\xC0\xAF", "\xC0\xAF"},
                    Utf8Row{"EncodedSurrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
                    Utf8Row{"ArrowMissing", "a\xE2\x86\x92", std::nullopt},
                    Utf8Row{"EmojiMissing", "\xF0\x9F\x98\x80", std::nullopt},
                    Utf8Row{"EmojiBeforeInvalidTakesAllBytes", "\xF0\x9F\x98\x80\xFF", "\xF0\x9F\x98\x80\xFF"},
                    Utf8Row{"Empty", "", ""}),
    RowName{});

}  // namespace
