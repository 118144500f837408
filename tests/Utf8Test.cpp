// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// UTF-8 texts: the validator, the units and characters (grapheme clusters) the engine reads,
// the choice of an encoding, the byte-order mark, the operations in UTF-8, and the oracle that on
// text of the code page's repertoire UTF-8 gives exactly the code page's results.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TestText.h"
#include "engine/Cp1252.h"
#include "engine/Locale.h"
#include "engine/Operations.h"
#include "engine/TextEncoding.h"
#include "engine/TextFormat.h"
#include "engine/Utf8Chars.h"

namespace zeilomat {
namespace {

using test::PrintTo;

// Short names for the two encodings that the tables and calls below pass explicitly. Several tests
// run the same input under both and compare what comes back.
constexpr auto U8 = TextEncoding::Utf8;
constexpr auto Cp = TextEncoding::Cp1252;

// ---- validation ---------------------------------------------------------------------------

struct ValidRow {
  const char* name;
  std::string bytes;
  bool valid;
};

class ValidTest : public testing::TestWithParam<ValidRow> {};

// Every case at every offset in ASCII, so it falls on each place of a 16- and 32-byte block and
// across the end of one.
TEST_P(ValidTest, AtEveryOffset) {
  const ValidRow& r = GetParam();
  // Pads 0 to 69 give each remainder of 16 and of 32 at least twice and reach past two 32-byte
  // blocks. The padding is ASCII, so it can't change the verdict on the row's bytes.
  for (std::size_t pad = 0; pad < 70; ++pad) {
    // With 0 the bytes end the text, so a truncated sequence is cut by the end itself. With 1 and
    // 40 an ASCII letter follows, which cannot continue a sequence either, so the expected answer
    // stays the same in the three cases.
    for (std::size_t after : {0, 1, 40}) {
      const std::string text = std::string(pad, 'a') + r.bytes + std::string(after, 'b');
      EXPECT_EQ(IsValidUtf8(text), r.valid) << "pad " << pad << " after " << after;
    }
  }
}

// Many rows sit on the edge of a permitted range. F4 8F BF BF is U+10FFFF, and one more, F4 90 80
// 80, would be U+110000. ED 9F BF is U+D7FF, and ED A0 80 would be the first surrogate, U+D800. E0
// 9F BF would spell U+07FF, which already fits in two bytes. Some literals are split in two
// because a hex escape takes in as many hex digits as follow it: "\x9F" directly before "e" would
// be read as one longer escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidTest,
    testing::Values(ValidRow{"Empty", "", true}, ValidRow{"TwoBytes", "\xC3\xA4", true},
                    ValidRow{"ThreeBytes", "\xE4\xB8\xAD", true}, ValidRow{"FourBytes", "\xF0\x9F\x98\x80", true},
                    ValidRow{"Highest", "\xF4\x8F\xBF\xBF", true}, ValidRow{"BeforeSurrogates", "\xED\x9F\xBF", true},
                    ValidRow{"Mixed",
                             "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
                             true},
                    ValidRow{"LoneContinuation", "\x80", false}, ValidRow{"OverlongTwo", "\xC0\x80", false},
                    ValidRow{"OverlongC1", "\xC1\xBF", false}, ValidRow{"OverlongThree", "\xE0\x9F\xBF", false},
                    ValidRow{"OverlongFour", "\xF0\x8F\xBF\xBF", false}, ValidRow{"Surrogate", "\xED\xA0\x80", false},
                    ValidRow{"TooLarge", "\xF4\x90\x80\x80", false}, ValidRow{"F5", "\xF5\x80\x80\x80", false},
                    ValidRow{"FF", "\xFF", false}, ValidRow{"TruncatedTwo", "\xC3", false},
                    ValidRow{"TruncatedThree", "\xE4\xB8", false}, ValidRow{"TruncatedFour", "\xF0\x9F\x98", false},
                    ValidRow{"LeadThenAscii",
                             "\xE4"
                             "a",
                             false},
                    ValidRow{"FiveLong", "\xF0\x9F\x98\x80\x80", false}, ValidRow{"Cp1252Umlaut", "\xE4", false}),
    test::RowName{});

// ---- units and characters -----------------------------------------------------------------

std::vector<std::size_t> UnitLengths(std::string_view s) {
  std::vector<std::size_t> out;
  // The loop ends only because NextUtf8Unit reports a length of at least 1 for ill-formed bytes
  // too. A length of 0 would leave p in place and repeat forever.
  for (const char* p = s.data(); p < s.data() + s.size();) {
    const Utf8Unit u = NextUtf8Unit(p, s.data() + s.size());
    out.push_back(u.length);
    p += u.length;
  }
  return out;
}

// Ill-formed bytes are grouped by how far they could still have become a well-formed sequence. E4
// B8 could, so it is one piece of 2 bytes. In C0 80 the first byte already fails, so each byte
// stands alone.
TEST(Utf8Unit, MaximalIllFormedSubparts) {
  using V = std::vector<std::size_t>;
  EXPECT_EQ(UnitLengths("a\xC3\xA4\xE4\xB8\xAD\xF0\x9F\x98\x80"), (V{1, 2, 3, 4}));
  EXPECT_EQ(UnitLengths("\xE4\xB8"
                        "a"),
            (V{2, 1}));  // a truncated sequence is one piece
  EXPECT_EQ(UnitLengths("\xF0\x9F\x98"), (V{3}));
  EXPECT_EQ(UnitLengths("\xC0\x80"), (V{1, 1}));         // C0 never starts a sequence
  EXPECT_EQ(UnitLengths("\xED\xA0\x80"), (V{1, 1, 1}));  // A0 cannot follow ED
  EXPECT_EQ(UnitLengths("\x80\x80\x80\x80\x80"), (V{1, 1, 1, 1, 1}));
  const Utf8Unit u = NextUtf8Unit("\xE2\x82\xAC", "\xE2\x82\xAC" + 3);
  EXPECT_TRUE(u.valid);
  EXPECT_EQ(u.code, U'\u20AC');
}

TEST(Utf8Unit, PreviousFindsTheUnitsReadForward) {
  // The third text has units starting at 0, 3, 4, 7, 11 and 12. Reading backward, the 80 at 10
  // belongs to the F0 at 7, while the equal bytes at 11 and 12 stand alone because that sequence
  // is already complete. A backward step therefore has to check whether a lead byte really reaches
  // the position it started from.
  for (const std::string_view s : {"a\xC3\xA4\xE4\xB8\xAD\xF0\x9F\x98\x80", "\x80\x80\x80\x80\x80\xC3",
                                   "\xE4\xB8\x80\xBF\xF0\x9F\x98\xF0\x9F\x98\x80\x80\x80", "\xF4\x90\x80\x80"}) {
    std::vector<std::size_t> starts;
    for (const char* p = s.data(); p < s.data() + s.size(); p += NextUtf8Unit(p, s.data() + s.size()).length)
      starts.push_back(static_cast<std::size_t>(p - s.data()));
    const char* q = s.data() + s.size();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
      // q carries over from step to step, so each step starts at the boundary found before it, as
      // a real backward walk does.
      q = PreviousUtf8Unit(s.data(), q);
      EXPECT_EQ(static_cast<std::size_t>(q - s.data()), *it) << testing::PrintToString(s);
    }
  }
}

struct CharRow {
  const char* name;
  std::string text;
  // Byte offsets, beginning with 0 and ending with the size of the text, so n characters take n +
  // 1 entries. "a\r\nb" has {0, 1, 3, 4}: three characters, the middle one two bytes long.
  std::vector<std::uint32_t> bounds;
};

class CharTest : public testing::TestWithParam<CharRow> {};

// Forward, backward and counted, the same boundaries.
TEST_P(CharTest, Boundaries) {
  const CharRow& r = GetParam();
  std::vector<std::uint32_t> b;
  CharBoundaries(r.text, b);
  EXPECT_EQ(b, r.bounds);
  EXPECT_EQ(CharCount(r.text), r.bounds.size() - 1);
  // Starts with the end of the text, and each boundary found goes in at the front, so the list
  // comes out ascending and can be compared with bounds directly. The loop relies on
  // PreviousCharBoundary returning less than it was given.
  std::vector<std::uint32_t> back{static_cast<std::uint32_t>(r.text.size())};
  for (std::size_t at = r.text.size(); at > 0;) {
    at = PreviousCharBoundary(r.text, at);
    back.insert(back.begin(), static_cast<std::uint32_t>(at));
  }
  EXPECT_EQ(back, r.bounds);
  // n characters on from every boundary and back from it, fewer left included.
  const auto count = static_cast<std::ptrdiff_t>(r.bounds.size()) - 1;
  for (std::ptrdiff_t from = 0; from <= count; ++from) {
    // n goes one past the number of characters, so even from the first boundary more is asked for
    // than the text holds. For "a\r\nb" from byte 1, one character on is byte 3, and four on stops
    // at the end, byte 4.
    for (std::ptrdiff_t n = 0; n <= count + 1; ++n) {
      EXPECT_EQ(SkipChars(r.text, r.bounds[from], n), r.bounds[std::min(from + n, count)]) << from << " " << n;
      // The indexes are signed so that from - n can drop below 0 and be raised to it; an unsigned
      // difference would wrap to a huge index. The template argument is needed because 0 is an int
      // and the difference is not.
      EXPECT_EQ(BackChars(r.text, r.bounds[from], n), r.bounds[std::max<std::ptrdiff_t>(from - n, 0)])
          << from << " " << n;
    }
  }
}

// Offsets add up the UTF-8 lengths: the family is 4 + 3 + 4 + 3 + 4 = 18 bytes and one character.
// Regional indicators pair up from the start of their run, so three of them give 8 and 12. Going
// backward, the cut at 8 instead of 4 follows only from counting how many indicators stand before
// it. An ill-formed piece is a character of its own and takes no mark: in "a", E4 B8, CC 81 the
// mark starts a new character at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharTest,
    testing::Values(
        CharRow{"Ascii", "ab", {0, 1, 2}}, CharRow{"CrLfIsOne", "a\r\nb", {0, 1, 3, 4}},
        CharRow{"CombiningAcute", "e\xCC\x81x", {0, 3, 4}},
        CharRow{"SkinTone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", {0, 8, 9}},
        CharRow{"FamilyZwj", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", {0, 18}},
        CharRow{"FlagPairs", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", {0, 8, 16}},
        CharRow{"ThreeRegionalIndicators", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB", {0, 8, 12}},
        CharRow{"Hangul",
                "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"
                "a",
                {0, 9, 10}},
        CharRow{"InvalidJoinsNoMark", "\xFF\xCC\x81", {0, 1, 3}},
        CharRow{"MarkAfterTruncated", "a\xE4\xB8\xCC\x81", {0, 1, 3, 5}},
        CharRow{"ZwjBeforeInvalid", "a\xE2\x80\x8D\xFF", {0, 4, 5}},
        CharRow{"Cp1252Repertoire", "\xC3\xA4\xE2\x82\xAC\xC5\xB8", {0, 2, 5, 7}},
        // Two-byte letters and marks side by side (the decode without a call).
        CharRow{"TwoByteMarks", "a\xC3\xA4\xCC\x88\xD1\x80\xD1\x80\xCC\x81\xC3\xA4", {0, 1, 5, 7, 11, 13}},
        // A Thaana vowel sign: a mark whose second byte is from 0xA0 on.
        CharRow{"TwoByteMarkHighByte", "\xDE\x80\xDE\xA6\xDE\x80", {0, 4, 6}},
        // A mark joins what precedes it, but not a control, CR or LF.
        CharRow{"MarkAfterControl", "\x01\xCC\x81x", {0, 1, 3, 4}}, CharRow{"MarkAfterCr", "a\r\xCC\x81", {0, 1, 2, 4}},
        // A prepended sign (U+0600) joins what follows, and stands alone at the end.
        CharRow{"PrependAtEnd", "x\xD8\x80yz\xD8\x80", {0, 1, 4, 5, 7}},
        CharRow{"SpacingMark", "x\xE0\xA4\x95\xE0\xA4\xBF\xCC\x81", {0, 1, 9}},
        CharRow{"TruncatedBeforeTwoByte", "\xE4\xB8\xC3\xA4\xDF", {0, 2, 4, 5}}),
    test::RowName{});

TEST(Utf8Chars, FirstCharsNeverCutsACharacter) {
  // Four characters in 13 bytes: a (1), e with its accent (3), the thumb with its skin tone (8)
  // and z (1). The limits below count characters, so 2 gives 4 bytes and 3 gives 12. A limit of 9
  // exceeds the text and returns it whole.
  const std::string s = "ae\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDz";
  EXPECT_EQ(FirstChars(s, 0), "");
  EXPECT_EQ(FirstChars(s, 2), "ae\xCC\x81");
  EXPECT_EQ(FirstChars(s, 3), "ae\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
  EXPECT_EQ(FirstChars(s, 9), s);
}

TEST(Utf8Chars, CodePageCopyOrRefusal) {
  const std::string ascii = "0123456789abcdefghij";  // longer than a word at a time
  struct Case {
    std::string utf8;
    // nullopt marks a text that must be refused, either because it has a character outside the
    // code page or because it is ill-formed. What out holds after a refusal is not checked.
    std::optional<std::string> cp;
  };
  // ascii has 20 bytes, so the character that needs converting, or stops the copy, often comes
  // after a long plain stretch. C2 81 is U+0081, which becomes the single byte 81.
  const std::vector<Case> cases = {
      {"", ""},
      {ascii, ascii},
      {ascii + "\xC3\xA4" + ascii.substr(3) + "\xE2\x82\xAC\xC5\xB8", ascii + "\xE4" + ascii.substr(3) + "\x80\x9F"},
      {"\xC2\x81" + ascii, "\x81" + ascii},
      {ascii + "\xE4\xB8\xAD", std::nullopt},
      {ascii + "\xF0\x9F\x98\x80", std::nullopt},
      {ascii + "\xFF", std::nullopt},
      {"a\xC3", std::nullopt},
      {"0123456\xC3\xA4", "0123456\xE4"},  // the lead byte last in a word
      {"\xF0\x90\x83\xA4", std::nullopt},  // U+100E4, whose low 16 bits are \xE4's
  };
  for (const Case& c : cases) {
    // Not empty at the start, so the comparison further down also shows that the converted text is
    // appended and that what was there before is kept.
    std::string out = "x";
    const bool fits = AppendAsCp1252(c.utf8, out);
    EXPECT_EQ(fits, c.cp.has_value()) << testing::PrintToString(c.utf8);
    // Both conditions are needed. If a text that should be refused were accepted, the check above
    // would already have failed, and reading c.cp without a value would be undefined behaviour.
    if (fits && c.cp) {
      EXPECT_EQ(out, "x" + *c.cp);
    }
  }
}

TEST(Utf8Chars, PlainAsciiIsBytesWithoutCr) {
  EXPECT_TRUE(IsPlainAscii(std::string(100, 'x')));
  // The positions are the first byte, both sides of the borders at 8 and 16, one in the middle,
  // and the last. 99 lies in the four bytes left over after twelve words of 8, so a check that
  // stopped at the last full word would miss it.
  for (std::size_t at : {0, 7, 8, 15, 16, 40, 99}) {
    std::string s(100, 'x');
    s[at] = '\r';
    EXPECT_FALSE(IsPlainAscii(s)) << at;
    // Replaces the CR at the same place, so the text again has exactly one byte that rules it out,
    // this time for its high bit and not as a CR.
    s[at] = '\x80';
    EXPECT_FALSE(IsPlainAscii(s)) << at;
  }
}

// ---- encoding of a file, byte-order mark, line cut ----------------------------------------

struct DetectRow {
  const char* name;
  std::string bytes;
  // Counts where the bytes leave the question open. "Koeln" is valid in both encodings and follows
  // this flag. "K\xC3\xB6ln" is taken as UTF-8 although the flag is false, and "K\xF6ln" as the
  // code page although it is true.
  bool localeUtf8;
  TextEncoding encoding;
  bool bom;
};

class DetectTest : public testing::TestWithParam<DetectRow> {};

TEST_P(DetectTest, Decides) {
  const DetectRow& r = GetParam();
  const DetectedEncoding d = DetectEncoding(r.bytes, r.localeUtf8);
  EXPECT_EQ(d.encoding, r.encoding);
  EXPECT_EQ(d.bom, r.bom);
}

// A byte-order mark decides first, even with an ill-formed byte right after it. In InvalidLate the
// bad byte is at offset 5002, after a valid two-byte letter, and still turns the answer, so
// judging a short beginning would not be enough. The last row gives its length of 4 explicitly
// because a string built from the bare literal would end at the NUL and lose the E4 behind it.
INSTANTIATE_TEST_SUITE_P(
    Rows, DetectTest,
    testing::Values(DetectRow{"Bom", "\xEF\xBB\xBFHallo", false, U8, true},
                    DetectRow{"BomBeforeInvalid", "\xEF\xBB\xBF\xE4", false, U8, true},
                    DetectRow{"BomAlone", "\xEF\xBB\xBF", false, U8, true},
                    DetectRow{"ValidWithUmlaut", "K\xC3\xB6ln\r\n", false, U8, false},
                    DetectRow{"AsciiInCLocale", "Koeln\r\n", false, Cp, false},
                    DetectRow{"AsciiInUtf8Locale", "Koeln\r\n", true, U8, false},
                    DetectRow{"Empty", "", false, Cp, false}, DetectRow{"Cp1252Umlaut", "K\xF6ln", true, Cp, false},
                    DetectRow{"InvalidLate", std::string(5000, 'a') + "\xC3\xA4\xE4", false, Cp, false},
                    DetectRow{"InvalidAfterNulNotJudged", std::string("\xC3\xA4\0\xE4", 4), false, U8, false}),
    test::RowName{});

struct LocaleRow {
  const char* name;
  // nullptr stands for a variable that is not set, here and in the two fields below.
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  bool utf8;
};

class LocaleNameTest : public testing::TestWithParam<LocaleRow> {};

TEST_P(LocaleNameTest, NamesUtf8) {
  const LocaleRow& r = GetParam();
  EXPECT_EQ(LocaleNamesUtf8(r.lcAll, r.lcCtype, r.lang), r.utf8);
}

// The first variable with a non-empty value decides alone, in the order of the fields, even if it
// names no code set. In NoCodeSet "de_DE" gives false although the third value names UTF-8. In
// EmptyIsUnset the empty first value is passed over and the second one decides. The code set is
// recognised as "UTF-8" or "utf8", and a modifier after "@" doesn't disturb it.
INSTANTIATE_TEST_SUITE_P(Rows, LocaleNameTest,
                         testing::Values(LocaleRow{"None", nullptr, nullptr, nullptr, false},
                                         LocaleRow{"LangUtf8", nullptr, nullptr, "de_DE.UTF-8", true},
                                         LocaleRow{"LangUtf8Lower", nullptr, nullptr, "C.utf8", true},
                                         LocaleRow{"Modifier", nullptr, nullptr, "de_DE.UTF-8@euro", true},
                                         LocaleRow{"LcAllWins", "de_DE.ISO-8859-1", "C.UTF-8", "de_DE.UTF-8", false},
                                         LocaleRow{"EmptyIsUnset", "", "de_DE.UTF-8", "C", true},
                                         LocaleRow{"NoCodeSet", nullptr, "de_DE", "de_DE.UTF-8", false},
                                         LocaleRow{"Latin1", nullptr, nullptr, "de_DE.ISO-8859-15", false}),
                         test::RowName{});

TEST(Bom, StrippedAndRestored) {
  const BomSplit with = StripUtf8Bom("\xEF\xBB\xBFK\xC3\xB6ln");
  EXPECT_TRUE(with.bom);
  EXPECT_EQ(with.text, "K\xC3\xB6ln");
  EXPECT_EQ(WithUtf8Bom(with.text, with.bom), "\xEF\xBB\xBFK\xC3\xB6ln");
  // Two of the mark's three bytes are not a mark. They stay in the text, so nothing is lost when
  // the text is written back with bom false.
  const BomSplit without = StripUtf8Bom("\xEF\xBB");
  EXPECT_FALSE(without.bom);
  EXPECT_EQ(without.text, "\xEF\xBB");
  EXPECT_EQ(WithUtf8Bom("x", false), "x");
}

TEST(SplitLines, Utf8LineKeepsItsFirst4096Characters) {
  const std::string mark = "e\xCC\x81";  // one character, three bytes
  std::string line;
  for (int i = 0; i < 5000; ++i) line += mark;
  // The third line has 4095 + 1 + 1 = 4097 characters, so just the "b" is cut. What stays is 4095
  // + 3 = 4098 bytes: a limit of 4096 bytes would have ended inside the last character. The second
  // line keeps 4096 of its 5000 characters, 12288 bytes.
  const std::string text = "kurz\r\n" + line + "\r\n" + std::string(4095, 'a') + mark + "b\r\n";
  const std::vector<std::string_view> lines = SplitLines(text, U8);
  // The CR LF at the end of the text opens no fourth, empty line. The assertion stops the test on
  // a wrong count, before the indexing below could go out of range.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "kurz");
  EXPECT_EQ(lines[1].size(), 4096 * mark.size());
  EXPECT_EQ(lines[2], std::string(4095, 'a') + mark);
  // The code page cuts bytes, as it always did.
  EXPECT_EQ(SplitLines(text, Cp)[2].size(), MaxLineLength);
}

// ---- operations ---------------------------------------------------------------------------

struct OpRow {
  const char* name;
  std::int32_t kind;
  std::vector<std::string> input;
  // Their meaning depends on kind. For 0 and 1 text1 is a count, and for 2 and 3 text2 adds the
  // anchor. For 6 and 7 they are the text to insert and the anchor, for 8 and 9 text1 is the
  // anchor, and for 10 and 11 they are the text sought and its replacement.
  std::string text1, text2;
  // With true the replace row works on bytes: "e" to "E" also changes the e that carries a
  // combining accent. With false, characters are compared after case folding, and the pattern A4
  // is not found inside the two bytes of an umlaut.
  bool matchCase;
  std::vector<std::string> expected;
};

class Utf8OperationTest : public testing::TestWithParam<OpRow> {};

TEST_P(Utf8OperationTest, Transforms) {
  const OpRow& r = GetParam();
  OperationParams params{r.text1, r.text2, r.matchCase, U8};
  const TransformResult result = TransformLines(r.kind, r.input, params);
  // Message is set when the parameters are refused. It is read for the failure text only if the
  // assertion fails, so an empty one is never dereferenced.
  ASSERT_FALSE(result.Message) << *result.Message;
  EXPECT_EQ(result.OutputLines.ToVector(), r.expected);
}

// Begins with an ASCII e, so a search by bytes for "e" would hit inside it. The rows with the
// anchor "e" use this to show that an anchor matches a whole character or nothing.
const std::string E = "e\xCC\x81";                         // e + combining acute
const std::string Thumb = "\xF0\x9F\x91\x8D";              // 👍
// Built from Thumb when the program starts, so it has to stay below it: variables of one source
// file are initialized in the order of their definitions.
const std::string ThumbTone = Thumb + "\xF0\x9F\x8F\xBD";  // 👍🏽
const std::string Zhong = "\xE4\xB8\xAD";                  // 中
const std::string Er = "\xD1\x80";                         // р (Cyrillic er)

// A negative count moves the cut the other way and so repeats text. With -2 and ":" the line
// "abX:c" is kept up to two characters past the start of the anchor, "abX:c", and then continues
// from the anchor with ":c", giving "abX:c:c". In DeleteBeforeAnchorWholeOnly the accented e is
// skipped as an anchor but counted as a character: the plain e is the anchor, and "b" and the
// accented e go. When the anchor of an insertion after it is missing, the text goes to the start
// of the line.
INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8OperationTest,
    testing::Values(
        OpRow{"DeleteStartByCharacters", 0, {E + "x", ThumbTone + "ab", "ab", ""}, "1", "", true, {"x", "ab", "b", ""}},
        OpRow{"DeleteStartKeepsInvalid",
              0,
              {"\xE4\xB8"
               "ab",
               "\xFF\xCC\x81z"},
              "1",
              "",
              true,
              {"ab", "\xCC\x81z"}},
        // A CR before LF is one character with it, the one ASCII pair that is.
        OpRow{"DeleteStartCrLfIsOne", 0, {"a\r\nbc", "a\rbc"}, "2", "", true, {"bc", "bc"}},
        OpRow{"DeleteEndCrLfIsOne", 1, {"ab\r\n", "ab\r\nc"}, "1", "", true, {"ab", "ab\r\n"}},
        OpRow{"DeleteStartMarkAfterAscii", 0, {"abc" + E + "x", "abce"}, "3", "", true, {E + "x", "e"}},
        OpRow{"DeleteEndMarkOnLastAscii", 1, {"ab" + E, "xy" + E + "z"}, "2", "", true, {"a", "xy"}},
        OpRow{"DeleteWalksTwoByteAndMarks",
              1,
              {"\xC3\xA4\xC3\xB6" + E + "\xC3\xBC", "a\xC3\xA4\xCC\x88" + Er + Er + "\xCC\x81"},
              "2",
              "",
              true,
              {"\xC3\xA4\xC3\xB6", "a\xC3\xA4\xCC\x88"}},
        OpRow{"DeleteStartWalksTwoByteAndMarks",
              0,
              {"\xC3\xA4\xC3\xB6" + E + "\xC3\xBC", "a\xC3\xA4\xCC\x88" + Er + Er + "\xCC\x81"},
              "3",
              "",
              true,
              {"\xC3\xBC", Er + "\xCC\x81"}},
        OpRow{"DeleteEndByCharacters",
              1,
              {"x" + E, "a" + ThumbTone, "a\xE4\xB8", "ab"},
              "1",
              "",
              true,
              {"x", "a", "a", "a"}},
        OpRow{"DeleteBeforeAnchorWholeOnly",
              2,
              {"ab" + E + "e!", "xy" + Zhong + "z"},
              "2",
              "e",
              true,
              {"ae!", "xy" + Zhong + "z"}},
        OpRow{"DeleteBeforeNegativeRepeats", 2, {"ab" + E + ":c"}, "-2", ":", true, {"ab" + E + ":c:c"}},
        OpRow{"DeleteAfterClusterAnchor",
              3,
              {"a" + ThumbTone + "bcd", "a" + Thumb + "bcd"},
              "2",
              ThumbTone,
              true,
              {"a" + ThumbTone + "d", "a" + Thumb + "bcd"}},
        OpRow{"DeleteAfterNegative", 3, {"ab:" + E + "d"}, "-1", ":", true, {"ab::" + E + "d"}},
        OpRow{"InsertBeforeCharacter", 6, {"a" + E + "e"}, "<", "e", true, {"a" + E + "<e"}},
        OpRow{"InsertAfterCharacterWithoutAnchor",
              7,
              {"a" + Thumb + "b", "xy"},
              Er,
              ThumbTone,
              true,
              {Er + "a" + Thumb + "b", Er + "xy"}},
        OpRow{"InsertAfterUmlaut",
              7,
              {"Gr\xC3\xBC\xC3\x9F"
               "e"},
              "|",
              "\xC3\x9F",
              true,
              {"Gr\xC3\xBC\xC3\x9F|e"}},
        OpRow{
            "DeleteAllBeforeEuro", 8, {"10 \xE2\x82\xAC netto", "ohne"}, "\xE2\x82\xAC", "", true, {" netto", "ohne"}},
        // A CR anchor is a lone CR, not the one of a CR LF.
        OpRow{"DeleteAllBeforeLoneCr", 8, {"a\rb", "x\r\ny\rz", "q\r\n"}, "\r", "", true, {"b", "z", "q\r\n"}},
        OpRow{"DeleteAllAfterSkipsPartOfCluster",
              9,
              {"ae" + std::string("\xCC\x81") + "ze"},
              "e",
              "",
              true,
              {"a" + E + "ze"}},
        OpRow{"ReplaceIgnoringCaseCyrillic",
              11,
              {"\xD0\xA0"
               "a" +
               Er},
              Er,
              "r",
              false,
              {"rar"}},
        OpRow{"ReplaceIgnoringCaseUmlaut", 10, {"\xC3\x84pfel \xC3\xA4"}, "\xC3\xA4", "ae", false, {"aepfel \xC3\xA4"}},
        // Dotless i's capital I is one byte shorter: it folds to itself and matches only itself.
        OpRow{"ReplaceDotlessIKeptApart", 11, {"I\xC4\xB1i"}, "\xC4\xB1", "_", false, {"I_i"}},
        OpRow{"ReplaceIgnoringCaseLeavesInvalid", 11, {"\xE4x\xC3\xA4"}, "X\xC3\x84", "!", false, {"\xE4!"}},
        // Capitals whose lead byte is not their small letter's, and one beyond the BMP (Deseret).
        OpRow{"ReplaceIgnoringCaseOtherLead",
              11,
              {"\xC3\xBFx\xC5\xB8", "\xD1\x8F\xD0\xAF"},
              "\xC5\xB8",
              "Y",
              false,
              {"YxY", "\xD1\x8F\xD0\xAF"}},
        OpRow{"ReplaceIgnoringCaseDeseret",
              10,
              {"a\xF0\x90\x90\xA8\xF0\x90\x90\x80"},
              "\xF0\x90\x90\x80",
              "_",
              false,
              {"a_\xF0\x90\x90\x80"}},
        OpRow{
            "ReplaceIgnoringCaseInLongLine",
            11,
            {std::string(40, '.') + "Gr\xC3\xBC\xC3\x9F" + std::string(33, 'x') + "GR\xC3\x9C\xC3\x9F" + "gr\xC3\xBC"},
            "gr\xC3\x9C\xC3\x9F",
            "#",
            false,
            {std::string(40, '.') + "#" + std::string(33, 'x') + "#" + "gr\xC3\xBC"}},
        // A pattern that begins inside a character matches the same bytes left alone (invalid).
        OpRow{"ReplaceIgnoringCaseFromContinuation",
              11,
              {"\xC3\xA4", "x\xA4y\xA4"},
              "\xA4",
              "!",
              false,
              {"\xC3\xA4", "x!y!"}},
        OpRow{"ReplaceCaseByteForByte",
              11,
              {"a" + E + "e"},
              "e",
              "E",
              true,
              {"aE\xCC\x81"
               "E"}},
        OpRow{"UpperOnlyAsciiLetters",
              13,
              {"\xC3\xA4"
               "b" +
               Er},
              "",
              "",
              true,
              {"\xC3\xA4"
               "B" +
               Er}},
        OpRow{"CapitalizeAfterSeparator", 15, {"\xC3\xA4x y"}, "", "", true, {"\xC3\xA4x Y"}},
        OpRow{"FilterIgnoringCase", 17, {"ABC" + Zhong, "x"}, "abc", "", false, {"x"}},
        OpRow{"NumberLinesKeepsBytes", 12, {"\xFF" + E}, ":", "", true, {"01:\xFF" + E}}),
    test::RowName{});

TEST(Utf8Check, OneCharacterIsOneCluster) {
  struct Case {
    std::int32_t kind;
    std::string t1, t2;
    bool utf8Accepted, cpAccepted;
  };
  // An anchor has to be exactly one character of the chosen encoding. The two bytes C3 A4 are one
  // letter in UTF-8 but two characters in the code page, so the second result is false. CR LF is
  // likewise one against two. The single byte FF passes in both, although it is ill-formed UTF-8.
  const std::vector<Case> cases = {
      {2, "1", E, true, false},          {2, "1", ThumbTone, true, false}, {2, "1", "ab", false, false},
      {6, "x", "\xC3\xA4", true, false}, {6, "x", "", false, false},       {8, E, "", true, false},
      {8, "\xFF", "", true, true},       {9, "e" + E, "", false, false},   {3, "1", "\r\n", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckParams(c.kind, {c.t1, c.t2, true, U8}).Accepted, c.utf8Accepted) << c.kind << " " << c.t1;
    EXPECT_EQ(CheckParams(c.kind, {c.t1, c.t2, true, Cp}).Accepted, c.cpAccepted) << c.kind << " " << c.t1;
  }
  EXPECT_EQ(*CheckParams(2, {"1", "ab", true, U8}).Message, MsgNumberAndCharMissing);
}

class Utf8SortTest : public testing::Test {
 protected:
  // The locale is shared state: TransformLines and CompareTextLocale take none as an argument. It
  // therefore has to be set before a test sorts, and TearDown sets it again so that the next test
  // doesn't inherit de_DE.
  void SetUp() override { SetCollationLocale("de_DE"); }
  void TearDown() override { SetCollationLocale(""); }
};

TEST_F(Utf8SortTest, CanonicalEquivalentsAndInvalidBytes) {
  // é precomposed and as e + U+0301 are equal and keep input order; an invalid byte is U+FFFD.
  const std::vector<std::string> input = {
      "\xC3\xA9"
      "b",
      "z",
      E + "a",
      "\xFF",
      "\xEF\xBF\xBD",
      "\xC3\xA9"
      "a",
      Zhong,
      "A"};
  const TransformResult r = TransformLines(16, input, {"", "", true, U8});
  // Two pairs are ties and show the input order: the decomposed form with "a" comes third in the
  // input and its precomposed twin sixth, and FF stands before U+FFFD.
  const std::vector<std::string> expected = {"A",
                                             E + "a",
                                             "\xC3\xA9"
                                             "a",
                                             "\xC3\xA9"
                                             "b",
                                             "z",
                                             Zhong,
                                             "\xFF",
                                             "\xEF\xBF\xBD"};
  EXPECT_EQ(r.OutputLines.ToVector(), expected);
  EXPECT_EQ(CompareTextLocale("\xFF", "\xEF\xBF\xBD", U8), 0);
  EXPECT_EQ(CompareTextLocale(E, "\xC3\xA9", U8), 0);
}

// Two marks in either order are the same text (canonical reordering): the lines are equal and
// keep their order.
TEST_F(Utf8SortTest, MarksInEitherOrderAreEqual) {
  // U+0316 sits below the letter and U+0301 above it, so they belong to different combining
  // classes and normalization puts U+0316 first in both strings. The precomposed letter followed
  // by U+0316 decomposes to the same sequence. Four equal lines and then "b" means that a stable
  // sort returns the input unchanged.
  const std::string acuteFirst = "a\xCC\x81\xCC\x96", belowFirst = "a\xCC\x96\xCC\x81";
  const std::vector<std::string> input = {acuteFirst, belowFirst, acuteFirst, "\xC3\xA1\xCC\x96", "b"};
  EXPECT_EQ(TransformLines(16, input, {"", "", true, U8}).OutputLines.ToVector(), input);
}

// A long list outside the code page's repertoire (ICU's keys, in slices) agrees with
// CompareTextLocale and keeps equal lines in input order.
TEST_F(Utf8SortTest, LongListAgreesWithCompare) {
  // A fixed seed makes a failure repeatable. The C++ standard prescribes the numbers mt19937
  // yields, and taking remainders of them avoids the distribution classes, whose results may
  // differ between libraries.
  std::mt19937 random(8);
  const std::vector<std::string> pieces = {"a", "B", "\xC3\xA4", E, Zhong, Er, "\xD0\xA0", Thumb, "\xFF", " ", "z"};
  std::vector<std::string> input(30000);
  // k starts between 0 and 4 and runs down to 0, so a line gets one to five pieces and is never
  // empty.
  for (auto& line : input)
    for (int k = static_cast<int>(random() % 5); k >= 0; --k) line += pieces[random() % pieces.size()];
  const std::vector<std::string> out = TransformLines(16, input, {"", "", true, U8}).OutputLines.ToVector();
  std::vector<std::size_t> order(input.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The reference sorts indexes by the pairwise comparison. The sort must be stable, because lines
  // that compare equal have to keep the order of the input for the two results to agree line by
  // line.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return CompareTextLocale(input[a], input[b], U8) < 0; });
  ASSERT_EQ(out.size(), input.size());
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], input[order[i]]) << i;
}

// ---- the oracle: code page repertoire ------------------------------------------------------

// Random lines of code page characters (no CR before LF, which the line model never leaves in a
// line), weighted to the separators, anchors and letters the rules look at.
std::vector<std::string> RandomCpLines(std::mt19937& random, std::size_t count) {
  const std::string common = "aAbBeEzZ :.,(_\xE4\xC4\xF6\xDF\xE9\x80\x81\x9F\xFF\xB5\t\r";
  std::vector<std::string> lines(count);
  for (auto& line : lines) {
    const std::size_t len = random() % 12;
    for (std::size_t k = 0; k < len; ++k) {
      // Three times out of four the character comes from common, otherwise it is a byte from 1 to
      // 255. That range includes LF, so a line can hold a lone CR or LF.
      char c = random() % 4 ? common[random() % common.size()] : static_cast<char>(1 + random() % 255);
      // CR LF is one character in UTF-8 and two in the code page. Left in a line, it would make
      // operations that count characters differ for a reason the comparison is not about.
      if (c == '\n' && !line.empty() && line.back() == '\r') c = 'n';
      if (c == '\0') c = '0';
      line.push_back(c);
    }
  }
  return lines;
}

// Converts the input lines and also the code page's results, so the two runs are compared as
// UTF-8.
std::vector<std::string> ToUtf8(const std::vector<std::string>& cp) {
  std::vector<std::string> out;
  for (const auto& line : cp) out.push_back(Cp1252ToUtf8(line));
  return out;
}

class OracleTest : public testing::TestWithParam<std::int32_t> {
 protected:
  void SetUp() override { SetCollationLocale("de_DE"); }
  void TearDown() override { SetCollationLocale(""); }
};

TEST_P(OracleTest, Utf8GivesTheCodePageResult) {
  const std::int32_t kind = GetParam();
  // Each kind gets its own repeatable sequence, for example seed 15839 for kind 2, so its rounds
  // don't depend on which other kinds run.
  std::mt19937 random(static_cast<unsigned>(kind) * 7919u + 1u);
  const std::string pick = "aAeE:.\xE4\xC4\xDF\xFF\x80\x81 ";
  // For kind 16, rounds 0, 10 and so on up to 50 sort 5000 lines; the other rounds have 1 to 40.
  // Odd rounds pass views into one joined text, even rounds pass separate strings.
  for (int round = 0; round < 60; ++round) {
    // Some rounds as one text, so runs of lines lie back to back; the sort gets the table's size.
    const std::size_t count = kind == 16 && round % 10 == 0 ? 5000 : 1 + random() % 40;
    const std::vector<std::string> cpLines = RandomCpLines(random, count);
    std::string t1(1, pick[random() % pick.size()]), t2(1, pick[random() % pick.size()]);
    // Counts from -3 to 5, so negative ones and zero occur too. The cast comes before the
    // subtraction because random() is unsigned and a small value minus 3 would wrap.
    if (kind <= 3) t1 = std::to_string(static_cast<int>(random() % 9) - 3);
    // A second character, in a third of the rounds here and a quarter for t2, can spoil a number
    // or make an anchor too long. Refused parameters are thus part of the comparison.
    if (random() % 3 == 0) t1 += pick[random() % pick.size()];
    if (random() % 4 == 0) t2 += pick[random() % pick.size()];
    const bool matchCase = random() % 2;
    const OperationParams cpParams{t1, t2, matchCase, Cp};
    const OperationParams u8Params{Cp1252ToUtf8(t1), Cp1252ToUtf8(t2), matchCase, U8};
    const std::vector<std::string> u8Lines = ToUtf8(cpLines);
    const TransformResult cp = TransformLines(kind, cpLines, cpParams);
    TransformResult u8;
    if (round % 2) {
      std::string text;
      for (const auto& l : u8Lines) text += l + "\r\n";
      std::vector<std::string_view> views = SplitLines(text, U8);
      views.resize(u8Lines.size());
      // The views are placed by the known sizes, so each covers its line exactly even if the line
      // holds a CR or LF of its own. Lines of 3 and 5 bytes start at 0 and 5, and the next at 12,
      // with 2 bytes of CR LF after each. The size is read before i moves on.
      for (std::size_t i = 0, at = 0; i < u8Lines.size(); at += u8Lines[i++].size() + 2)
        views[i] = std::string_view(text).substr(at, u8Lines[i].size());
      u8 = TransformLines(kind, views, u8Params);
    } else {
      u8 = TransformLines(kind, u8Lines, u8Params);
    }
    // Comparing the messages makes a refusal a result like any other: either both runs accept the
    // parameters or both give the same message.
    ASSERT_EQ(u8.Message, cp.Message) << "t1 " << testing::PrintToString(t1) << " t2 " << testing::PrintToString(t2);
    ASSERT_EQ(u8.OutputLines.ToVector(), ToUtf8(cp.OutputLines.ToVector()))
        << "round " << round << " t1 " << testing::PrintToString(t1) << " t2 " << testing::PrintToString(t2);
  }
}

// The upper end is exclusive, so the kinds run from 0 to OperationCount - 1, and a further
// operation is covered as soon as that constant grows.
INSTANTIATE_TEST_SUITE_P(AllKinds, OracleTest, testing::Range(0, OperationCount));

// A list long enough to be converted to the code page in slices side by side; and the same with
// one line the code page lacks, near the end, which sends the whole list to ICU.
TEST_F(Utf8SortTest, LongCodePageListInSlices) {
  std::mt19937 random(12);
  const std::vector<std::string> cpLines = RandomCpLines(random, 70000);
  const std::vector<std::string> expected =
      ToUtf8(TransformLines(16, cpLines, {"", "", true, Cp}).OutputLines.ToVector());
  std::vector<std::string> u8Lines = ToUtf8(cpLines);
  EXPECT_EQ(TransformLines(16, u8Lines, {"", "", true, U8}).OutputLines.ToVector(), expected);
  // Once this line is in, the code page's result no longer serves as a reference. The checks below
  // therefore look at the order itself, comparing each line with the one before it.
  u8Lines[69000] = Zhong;
  const std::vector<std::string> out = TransformLines(16, u8Lines, {"", "", true, U8}).OutputLines.ToVector();
  ASSERT_EQ(out.size(), u8Lines.size());
  for (std::size_t i = 1; i < out.size(); ++i) ASSERT_LE(CompareTextLocale(out[i - 1], out[i], U8), 0) << i;
  // The random lines hold nothing but code page characters, so this character can come only from
  // the line replaced above. Finding it once shows that it was neither lost nor doubled.
  EXPECT_EQ(std::count(out.begin(), out.end(), Zhong), 1);
}

}  // namespace
}  // namespace zeilomat
