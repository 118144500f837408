// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The widest line's width for the horizontal scroll range: real advances and tab stops, kept
// right through edits.

#include "ui/store/WidestLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace zeilomat {
namespace {

// A font of whole pixels: 'i' 3, 'W' 12, every other byte 7, tab stops every 8 blanks (56).
WidestLine Font() {
  std::array<std::int32_t, 256> advances{};
  advances.fill(7 * 64);
  advances['i'] = 3 * 64;
  advances['W'] = 12 * 64;
  WidestLine w;
  w.SetMetrics(advances, 56 * 64);
  return w;
}

std::int64_t Px(std::int64_t width) { return width / 64; }

std::int64_t BruteForce(const WidestLine& w, const TextStore& store) {
  std::int64_t widest = 0;
  std::string scratch;
  for (std::size_t i = 0; i < store.LineCount(); ++i) widest = std::max(widest, w.LineWidth(store.Line(i, scratch)));
  return widest;
}

// Edits the store as the core does and tells the widths what changed.
void Edit(WidestLine& w, TextStore& store, std::size_t from, std::size_t to, const std::string& bytes) {
  TextChange change{from, to - from, bytes.size(), store.Mid(from, to - from)};
  store.Replace(from, to, bytes);
  w.Edited(store, {change});
}

struct WidthCase {
  const char* name;
  std::string line;
  std::int64_t pixels;
};

class LineWidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(LineWidthTest, MeasuresAdvancesAndTabStops) {
  EXPECT_EQ(Px(Font().LineWidth(GetParam().line)), GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineWidthTest,
                         testing::Values(WidthCase{"empty", "", 0},
                                         WidthCase{"narrow_letters", std::string(300, 'i'), 900},
                                         WidthCase{"wide_letters", "WW", 24},
                                         // a (7), then 5 tabs: to 56, 112, 168, 224, 280; b to 287, "ENDE" to 315.
                                         WidthCase{"tabs", "a\t\t\t\t\tbENDE", 315},
                                         WidthCase{"tab_right_at_a_stop_goes_a_whole_stop", "aaaaaaaa\t", 112},
                                         WidthCase{"tab_first", "\tx", 63}),
                         [](const testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

TEST(WidestLineTest, MeasuresTheWidestLineNotTheLongest) {
  TextStore store;
  store.SetText(std::string(300, 'i') + "\r\n" + std::string(86, 'W'));
  WidestLine w = Font();
  w.Measure(store);
  EXPECT_EQ(Px(w.Widest()), 86 * 12);  // 1032 px, wider than the 900 px of the longer line
  EXPECT_FALSE(w.Pending());
}

// Lines with bytes from 0x80 on go by the measure (UTF-8 characters of several bytes), the others
// by their bytes as before.
TEST(WidestLineTest, ALineMeasureTakesTheLinesBeyondAscii) {
  struct Characters : WidestLine::LineMeasure {
    WidestLine::Width LineWidth(std::string_view line) const override {
      return 20 * 64 * static_cast<WidestLine::Width>(std::count_if(line.begin(), line.end(), [](char c) {
               return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
             }));
    }
  } characters;
  WidestLine w = Font();
  w.SetLineMeasure(&characters);
  EXPECT_EQ(Px(w.LineWidth("iii")), 9);
  EXPECT_EQ(Px(w.LineWidth("\xE4\xB8\xAD\xE6\x96\x87")), 40);
  TextStore store;
  store.SetText("WWWW\r\n\xE4\xB8\xAD\xE6\x96\x87i");  // 48 px against three characters, 60
  w.Measure(store);
  EXPECT_EQ(Px(w.Widest()), 60);
  w.SetLineMeasure(nullptr);
  w.Measure(store);
  EXPECT_EQ(Px(w.Widest()), 48);  // the bytes make 45 px
}

TEST(WidestLineTest, ABigTextIsMeasuredInSlices) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += std::string(60, 'x') + "\r\n";
  text += std::string(100, 'W');
  TextStore store;
  store.SetText(text);
  WidestLine w = Font();
  w.Measure(store);
  EXPECT_TRUE(w.Pending());
  EXPECT_EQ(Px(w.Widest()), 420);  // the lines in sight at the start
  int slices = 0;
  while (!w.Refine(store, 10000)) ++slices;
  EXPECT_EQ(slices, 4);
  EXPECT_EQ(Px(w.Widest()), 1200);
}

TEST(WidestLineTest, AWidestLineThatShrinksHoldsItsWidthUntilTheCountIsDone) {
  TextStore store;
  store.SetText("WWWW\r\nab\r\nabc");
  WidestLine w = Font();
  w.Measure(store);
  EXPECT_EQ(Px(w.Widest()), 48);
  Edit(w, store, 0, 4, "W");  // "W" (12 px): now "abc" (21 px) is the widest
  EXPECT_TRUE(w.Pending());
  EXPECT_EQ(Px(w.Widest()), 48);
  EXPECT_TRUE(w.Refine(store, 1000));
  EXPECT_EQ(Px(w.Widest()), 21);
}

TEST(WidestLineTest, FollowsTheWidestLineWhenLinesAreInsertedBeforeIt) {
  TextStore store;
  store.SetText("ab\r\nWWWW");
  WidestLine w = Font();
  w.Measure(store);
  Edit(w, store, 0, 0, "x\r\ny\r\n");  // the widest line is now line 3
  EXPECT_FALSE(w.Pending());
  Edit(w, store, store.LineStart(3), store.LineStart(3) + 3, "");  // and shrinks to "W"
  EXPECT_TRUE(w.Refine(store, 1000));
  EXPECT_EQ(Px(w.Widest()), 14);  // "ab"
}

// Random edits against a count of every line: after a finished count the width is exact, and
// before it never less than a line that is there.
TEST(WidestLineTest, RandomEditsAgreeWithACountOfEveryLine) {
  std::mt19937 random(7);
  const std::string pieces[] = {"", "i", "W", "ab", "\t", "\r\n", "WW\r\niii", "\r\n\r\n"};
  TextStore store;
  store.SetText("abc\r\nWW\r\n\tx");
  WidestLine w = Font();
  w.Measure(store);
  for (int step = 0; step < 3000; ++step) {
    const std::size_t size = store.Size();
    std::size_t from = store.Clamp(random() % (size + 1));
    std::size_t to = store.Clamp(std::min(size, from + random() % 6));
    if (from > to) std::swap(from, to);
    if (random() % 5 == 0) {
      // A change the widths cannot follow line by line: a second change in the same command.
      const std::string first = pieces[random() % std::size(pieces)];
      TextChange a{from, to - from, first.size(), store.Mid(from, to - from)};
      store.Replace(from, to, first);
      TextChange b{0, 0, 1, {}};
      store.Insert(0, "i");
      w.Edited(store, {a, b});
    } else {
      Edit(w, store, from, to, pieces[random() % std::size(pieces)]);
    }
    const std::int64_t exact = BruteForce(w, store);
    ASSERT_GE(w.Widest(), exact) << "step " << step;
    if (random() % 3 == 0) {
      while (!w.Refine(store, 3)) {
      }
      ASSERT_EQ(w.Widest(), exact) << "step " << step << " text " << store.Text();
    }
  }
}

}  // namespace
}  // namespace zeilomat
