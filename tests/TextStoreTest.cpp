// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/store/TextStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace zeilomat;

namespace {

using Pos = TextStore::Pos;
using Merge = TextStore::Merge;

struct RowName {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};

std::string Shown(std::string_view bytes) {
  if (bytes.size() > 200) return std::to_string(bytes.size()) + " bytes";
  std::string shown = "\"";
  for (const char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c >= ' ' && c <= '~') {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      shown += hex;
    }
  }
  return shown + "\"";
}

// The rules written plainly: lone breaks become CR LF, positions move off the inside of a break.
std::string Normalised(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      text += "\r\n";
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

Pos Clamped(const std::string& text, Pos pos) {
  pos = std::min(pos, text.size());
  return pos > 0 && text[pos - 1] == '\r' ? pos - 1 : pos;
}

std::vector<Pos> StartsOf(std::string_view text) {
  std::vector<Pos> starts{0};
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(i + 2);
  return starts;
}

// Everything the store tells about its text, against a plain scan of the model; stops at the
// first difference, so that a large text gives one message.
testing::AssertionResult Matches(const TextStore& store, std::string_view model) {
  const std::string text = store.Text();
  if (text != model) return testing::AssertionFailure() << "text " << Shown(text) << ", expected " << Shown(model);
  if (store.Size() != model.size()) return testing::AssertionFailure() << "size " << store.Size();
  const std::vector<Pos> starts = StartsOf(model);
  if (store.LineCount() != starts.size())
    return testing::AssertionFailure() << "line count " << store.LineCount() << ", expected " << starts.size();
  std::size_t longest = 0;
  std::string scratch;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const Pos end = i + 1 < starts.size() ? starts[i + 1] - 2 : model.size();
    longest = std::max(longest, end - starts[i]);
    if (store.LineStart(i) != starts[i]) return testing::AssertionFailure() << "start of line " << i;
    if (store.LineLength(i) != end - starts[i]) return testing::AssertionFailure() << "length of line " << i;
    if (store.Line(i, scratch) != model.substr(starts[i], end - starts[i]))
      return testing::AssertionFailure() << "bytes of line " << i;
    // Its start, its end and the LF of its break belong to the line.
    if (store.LineOf(starts[i]) != i || store.LineOf(end) != i || (end < model.size() && store.LineOf(end + 1) != i))
      return testing::AssertionFailure() << "LineOf in line " << i;
  }
  if (store.LineOf(model.size() + 5) != starts.size() - 1) return testing::AssertionFailure() << "LineOf past the end";
  if (store.LongestLine() != longest)
    return testing::AssertionFailure() << "longest line " << store.LongestLine() << ", expected " << longest;
  // Last, since getting the runs may move the gap.
  const auto [before, after] = store.Runs();
  if (std::string(before) + std::string(after) != model) return testing::AssertionFailure() << "runs differ";
  return testing::AssertionSuccess();
}

TextStore StoreOf(std::string text) {
  TextStore store;
  store.SetText(std::move(text));
  return store;
}

// Applies the same edit to store and model, with the model following the rules plainly.
void Edit(TextStore& store, std::string& model, Pos from, Pos to, std::string_view bytes) {
  store.Replace(from, to, bytes);
  from = Clamped(model, from);
  to = Clamped(model, to);
  if (from > to) std::swap(from, to);
  model.replace(from, to - from, Normalised(bytes));
}

// ---- SetText ----------------------------------------------------------------------------------

std::string EveryByteButBreaks() {
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n') bytes += static_cast<char>(b);
  return bytes;
}

struct SetTextRow {
  const char* name;
  std::string input;
  std::string expected;
  std::vector<Pos> starts;
};

void PrintTo(const SetTextRow& row, std::ostream* os) { *os << row.name; }

class SetTextTest : public testing::TestWithParam<SetTextRow> {};

TEST_P(SetTextTest, MakesBreaksCrLfAndIndexesLines) {
  const auto& r = GetParam();
  const TextStore store = StoreOf(r.input);
  EXPECT_TRUE(Matches(store, r.expected));
  std::vector<Pos> starts;
  for (std::size_t i = 0; i < store.LineCount(); ++i) starts.push_back(store.LineStart(i));
  EXPECT_EQ(starts, r.starts);
}

// The scan reads 16 bytes at a time, so some breaks sit at the edges of such a block.
const std::string X15(15, 'x');
const std::string X16(16, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rows, SetTextTest,
    testing::Values(
        SetTextRow{"Empty", "", "", {0}}, SetTextRow{"CrLfKept", "a\r\nb", "a\r\nb", {0, 3}},
        SetTextRow{"CrLfAtEndEndsInEmptyLine", "a\r\n", "a\r\n", {0, 3}},
        SetTextRow{"LoneLf", "a\nb\n", "a\r\nb\r\n", {0, 3, 6}}, SetTextRow{"LoneCr", "a\rb", "a\r\nb", {0, 3}},
        SetTextRow{"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb", {0, 3, 5}},
        SetTextRow{"CrBeforeCrLf", "\r\r\n", "\r\n\r\n", {0, 2, 4}}, SetTextRow{"CrAtEnd", "ab\r", "ab\r\n", {0, 4}},
        SetTextRow{"NulAndEveryOtherByteKept", EveryByteButBreaks(), EveryByteButBreaks(), {0}},
        SetTextRow{"CrLfAcrossBlockEdge", X15 + "\r\n" + X15 + "\r\n", X15 + "\r\n" + X15 + "\r\n", {0, 17, 34}},
        SetTextRow{"LoneCrAtBlockEnd", X15 + "\ry", X15 + "\r\ny", {0, 17}},
        SetTextRow{"LoneLfAtBlockStart", X16 + "\ny", X16 + "\r\ny", {0, 18}},
        SetTextRow{"LoneLfLate", X16 + X16 + "\r\n" + X16 + "\n", X16 + X16 + "\r\n" + X16 + "\r\n", {0, 34, 52}}),
    RowName{});

TEST(TextStore, TakesTheBufferOverAndGivesItBack) {
  std::string text;
  text.reserve(2000);  // room for the gap, so that the edits below need no new buffer
  text.append(1000, 'a').append("\r\nb");
  const char* bytes = text.data();
  TextStore store;
  store.SetText(std::move(text));
  EXPECT_EQ(store.Runs().first.data(), bytes);
  store.Insert(0, "x");
  store.Insert(1, "y");
  EXPECT_EQ(store.Contiguous().data(), bytes);

  const std::string taken = store.Take();
  EXPECT_EQ(taken.data(), bytes);
  EXPECT_EQ(taken, "xy" + std::string(1000, 'a') + "\r\nb");
  EXPECT_TRUE(Matches(store, ""));
  EXPECT_FALSE(store.CanUndo());
  EXPECT_EQ(store.Insert(5, "z\n"), 3u);
  EXPECT_TRUE(Matches(store, "z\r\n"));
}

// A string without spare capacity, as the engine hands its output: the first growth keeps the
// buffer and adds room behind it, the next makes it one buffer again.
TEST(TextStore, GrowsABufferWithoutSpareRoom) {
  std::string original;
  for (int i = 0; i < 100; ++i) original += "line " + std::to_string(i) + "\r\n";
  std::string exact(original);
  ASSERT_EQ(exact.capacity(), exact.size());
  const char* bytes = exact.data();
  TextStore store;
  store.SetText(std::move(exact));
  std::string model = original;
  Edit(store, model, model.size() - 4, model.size(), "");
  Edit(store, model, model.size(), model.size(), "0123456789\n012345678");  // into both pieces
  Edit(store, model, 0, 0, "a\nb");
  ASSERT_TRUE(Matches(store, model));
  EXPECT_EQ(store.Runs().first.data(), bytes);
  Edit(store, model, 700, 705, "mid\n");
  std::pair<Pos, Pos> range;
  store.Undo(range.first, range.second);
  store.Redo(range.first, range.second);
  ASSERT_TRUE(Matches(store, model));
  EXPECT_EQ(store.Take(), model);
  EXPECT_TRUE(Matches(store, ""));

  store.SetText(std::string(original));
  model = original;
  Edit(store, model, 10, 10, std::string(5000, 'x') + "\n");
  Edit(store, model, 20, 20, std::string(10000, 'y'));  // past the added room
  ASSERT_TRUE(Matches(store, model));
  Edit(store, model, 30, 30, std::string(20000, 'z'));  // room added again
  EXPECT_EQ(store.Contiguous(), model);
  ASSERT_TRUE(Matches(store, model));
  EXPECT_EQ(store.Take(), model);
}

// A text replaced by a short one (an emptied area before the next load), taken, or grown past its
// room gives its memory back, and holds no more than the new text needs.
TEST(TextStore, ReplacedTextGivesItsMemoryBack) {
  constexpr std::size_t Big = std::size_t{4} << 20;
  std::string lines;
  while (lines.size() < Big) lines += "a line of text\r\n";
  const auto held = [](const std::function<void(TextStore&)>& after) {
    TextStore store;
    std::string text = std::string(Big, 'x') + "\r\n";
    store.SetText(std::move(text));
    after(store);
    return store.HeldBytes();
  };
  EXPECT_LT(held([](TextStore& s) { s.SetText({}); }), 4096u);
  EXPECT_LT(held([](TextStore& s) { s.SetText("short"); }), 4096u);
  EXPECT_LT(held([](TextStore& s) {
              s.Insert(10, "x");
              (void)s.Take();
            }),
            4096u);
  EXPECT_LT(held([](TextStore& s) { (void)s.ReplaceAll("ab"); }), 4096u);
  // Grown past its room, the text moves to a new buffer and the old one goes.
  EXPECT_LT(held([](TextStore& s) { s.Insert(0, std::string(std::size_t{6} << 20, 'y')); }), std::size_t{24} << 20);
  TextStore store;
  store.SetText(std::string(lines));
  store.SetText({});
  EXPECT_LT(store.HeldBytes(), 4096u);
}

TEST(TextStore, LinesPastTheEndAreEmptyAtTheEnd) {
  const TextStore store = StoreOf("ab\r\ncd");
  std::string scratch;
  EXPECT_EQ(store.LineStart(2), 6u);
  EXPECT_EQ(store.LineLength(2), 0u);
  EXPECT_EQ(store.Line(9, scratch), "");
  EXPECT_EQ(store.At(6), '\0');
  EXPECT_EQ(store.Mid(4, 99), "cd");
  EXPECT_EQ(store.Mid(99, 2), "");
}

// A text of some megabytes is indexed in slices side by side; every way a break can meet the edge
// of a slice must come out as from one scan.
constexpr std::size_t LargeText = std::size_t{4} << 20;

TEST(TextStoreLargeText, IndexesInSlicesAsInOne) {
  std::mt19937 random(7);
  std::string mixed;
  while (mixed.size() < LargeText) mixed.append(random() % 40, 'm').append("\r\n");
  std::string breaks;
  for (std::size_t i = 0; i < LargeText / 2; ++i) breaks += "\r\n";
  for (const std::string& text : {breaks, "x" + breaks, mixed}) {
    const TextStore store = StoreOf(text);
    ASSERT_TRUE(Matches(store, text));
  }
}

TEST(TextStoreLargeText, FindsALoneCrAtAnySliceEdge) {
  std::string clean;
  while (clean.size() < LargeText) clean += "abc\r\n";
  for (std::size_t slices = 2; slices <= 8; ++slices) {
    for (std::size_t t = 1; t < slices; ++t) {
      std::string text = clean;
      const std::size_t edge = text.size() * t / slices;
      text[edge - 1] = '\r';
      text[edge] = 'y';
      const TextStore store = StoreOf(text);
      const std::string expected = Normalised(text);
      // Not ASSERT_EQ: a diff of two texts this large takes more memory than the machine has.
      ASSERT_TRUE(store.Text() == expected) << slices << " slices, edge " << t;
      ASSERT_EQ(store.LineCount(), StartsOf(expected).size()) << slices << " slices, edge " << t;
    }
  }
  std::string crAtEnd = clean + "\r";
  EXPECT_TRUE(StoreOf(crAtEnd).Text() == clean + "\r\n");
}

// ---- Edits ------------------------------------------------------------------------------------

enum class Kind { Insert, Remove, Replace };

struct EditRow {
  const char* name;
  std::string text;
  Kind kind;
  Pos from;
  Pos to;  // unused by Insert
  std::string bytes;
  std::string expected;
  Pos caret;
  std::pair<Pos, Pos> undone;  // the range Undo gives: the removed bytes put back
};

void PrintTo(const EditRow& row, std::ostream* os) { *os << row.name; }

class EditTest : public testing::TestWithParam<EditRow> {};

TEST_P(EditTest, EditsUndoesAndRedoes) {
  const auto& r = GetParam();
  TextStore store = StoreOf(r.text);
  Pos caret = 0;
  switch (r.kind) {
    case Kind::Insert:
      caret = store.Insert(r.from, r.bytes);
      break;
    case Kind::Remove:
      caret = store.Remove(r.from, r.to);
      break;
    case Kind::Replace:
      caret = store.Replace(r.from, r.to, r.bytes);
      break;
  }
  EXPECT_EQ(caret, r.caret);
  EXPECT_TRUE(Matches(store, r.expected));
  const bool changed = r.expected != r.text;
  ASSERT_EQ(store.CanUndo(), changed);
  if (!changed) return;

  std::pair<Pos, Pos> range;
  ASSERT_TRUE(store.Undo(range.first, range.second));
  EXPECT_EQ(range, r.undone);
  EXPECT_TRUE(Matches(store, r.text));
  ASSERT_TRUE(store.Redo(range.first, range.second));
  EXPECT_EQ(range, std::make_pair(r.undone.first, caret));
  EXPECT_TRUE(Matches(store, r.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EditTest,
    testing::Values(EditRow{"InsertBreaksInside", "ab", Kind::Insert, 1, 0, "x\ny\rz", "ax\r\ny\r\nzb", 8, {1, 1}},
                    EditRow{"InsertCrLfKept", "ab", Kind::Insert, 1, 0, "\r\n", "a\r\nb", 3, {1, 1}},
                    EditRow{"InsertLoneCrAtItsEnd", "ab", Kind::Insert, 1, 0, "x\r", "ax\r\nb", 4, {1, 1}},
                    EditRow{"InsertAtLineStart", "a\r\nb", Kind::Insert, 3, 0, "x\n", "a\r\nx\r\nb", 6, {3, 3}},
                    EditRow{"InsertPastEndAppends", "ab", Kind::Insert, 99, 0, "c", "abc", 3, {2, 2}},
                    EditRow{"InsertInsideCrLfGoesBeforeIt", "a\r\nb", Kind::Insert, 2, 0, "x", "ax\r\nb", 2, {1, 1}},
                    EditRow{"InsertNothing", "ab", Kind::Insert, 1, 0, "", "ab", 1, {}},
                    EditRow{"RemoveAcrossLines", "ab\r\ncd\r\nef", Kind::Remove, 1, 9, "", "af", 1, {1, 9}},
                    EditRow{"RemoveOneBreak", "a\r\nb", Kind::Remove, 1, 3, "", "ab", 1, {1, 3}},
                    EditRow{"RemoveFromInsideCrLf", "a\r\nb", Kind::Remove, 2, 4, "", "a", 1, {1, 4}},
                    EditRow{"RemoveToInsideCrLf", "a\r\nb", Kind::Remove, 0, 2, "", "\r\nb", 0, {0, 1}},
                    EditRow{"RemoveReversed", "abcd", Kind::Remove, 3, 1, "", "ad", 1, {1, 3}},
                    EditRow{"RemovePastEnd", "abcd", Kind::Remove, 2, 99, "", "ab", 2, {2, 4}},
                    EditRow{"RemoveInsideOneCrLf", "a\r\nb", Kind::Remove, 2, 2, "", "a\r\nb", 1, {}},
                    EditRow{"ReplaceLinesByBreaks", "ab\r\ncd", Kind::Replace, 1, 5, "X\nY", "aX\r\nYd", 5, {1, 5}},
                    EditRow{"ReplaceAllByNothing", "a\r\nb", Kind::Replace, 0, 4, "", "", 0, {0, 4}},
                    EditRow{"ReplaceEmptyRangeInserts", "abc", Kind::Replace, 1, 1, "x", "axbc", 2, {1, 1}},
                    EditRow{"ReplaceClampsBothEnds", "a\r\nb\r\nc", Kind::Replace, 2, 5, "-", "a-\r\nc", 2, {1, 4}}),
    RowName{});

// ---- Undo and redo ----------------------------------------------------------------------------

struct Undone {
  std::string text;
  Pos from;
  Pos to;
  bool operator==(const Undone&) const = default;
};

void PrintTo(const Undone& u, std::ostream* os) { *os << Shown(u.text) << " [" << u.from << ", " << u.to << ")"; }

std::vector<Undone> UndoAll(TextStore& store) {
  std::vector<Undone> undone;
  for (Pos from = 0, to = 0; store.Undo(from, to);) undone.push_back({store.Text(), from, to});
  return undone;
}

std::vector<Undone> RedoAll(TextStore& store) {
  std::vector<Undone> redone;
  for (Pos from = 0, to = 0; store.Redo(from, to);) redone.push_back({store.Text(), from, to});
  return redone;
}

// Types the keys one at a time as the widget does, from the caret on.
Pos Type(TextStore& store, Pos caret, std::string_view keys) {
  for (const char key : keys) caret = store.Insert(caret, std::string_view(&key, 1), Merge::Typing);
  return caret;
}

TEST(TextStoreUndo, TypingGroupsAWordWithTheBlanksAndBreaksAfterIt) {
  TextStore store;
  Type(store, 0, "ab  cd\n\tef");
  ASSERT_EQ(store.Text(), "ab  cd\r\n\tef");
  EXPECT_EQ(UndoAll(store), (std::vector<Undone>{{"ab  cd\r\n\t", 9, 9}, {"ab  ", 4, 4}, {"", 0, 0}}));
  EXPECT_EQ(RedoAll(store), (std::vector<Undone>{{"ab  ", 0, 4}, {"ab  cd\r\n\t", 4, 9}, {"ab  cd\r\n\tef", 9, 11}}));
  EXPECT_TRUE(Matches(store, "ab  cd\r\n\tef"));
}

TEST(TextStoreUndo, TypingStartsAStepWhenItDoesNotContinueTheLastOne) {
  TextStore store;
  Type(store, 0, "ab");
  Type(store, 1, "x");  // elsewhere
  Pos from = 0, to = 0;
  store.Undo(from, to);
  ASSERT_EQ(store.Text(), "ab");
  Type(store, 2, "c");  // not into the step before the undone one
  store.Undo(from, to);
  store.Redo(from, to);
  Type(store, 3, "d");  // not into the redone one
  store.EndTyping();
  Type(store, 4, "e");
  store.Insert(5, "!");
  Type(store, 6, "z");  // after an edit of its own
  ASSERT_EQ(store.Text(), "abcde!z");
  EXPECT_EQ(UndoAll(store),
            (std::vector<Undone>{
                {"abcde!", 6, 6}, {"abcde", 5, 5}, {"abcd", 4, 4}, {"abc", 3, 3}, {"ab", 2, 2}, {"", 0, 0}}));
}

TEST(TextStoreUndo, ReplaceWhileTypingJoinsTheTypingAfterIt) {
  TextStore store = StoreOf("abc def");
  Pos caret = store.Replace(0, 3, "X", Merge::Typing);
  caret = Type(store, caret, "yz");
  ASSERT_EQ(store.Text(), "Xyz def");
  EXPECT_EQ(UndoAll(store), (std::vector<Undone>{{"abc def", 0, 3}}));
}

TEST(TextStoreUndo, BackspaceAndDeleteJoinWithinAWord) {
  TextStore store = StoreOf("ab cd");
  // Backspace from the end: "cd" is one step, the blank starts the next, "b" joins it.
  for (Pos caret = 5; caret > 1;) caret = store.Remove(caret - 1, caret, Merge::Typing);
  ASSERT_EQ(store.Text(), "a");
  EXPECT_EQ(UndoAll(store), (std::vector<Undone>{{"ab ", 1, 3}, {"ab cd", 3, 5}}));

  store.SetText("ab cd");
  for (int i = 0; i < 4; ++i) store.Remove(0, 1, Merge::Typing);  // Delete at the start
  ASSERT_EQ(store.Text(), "d");
  EXPECT_EQ(UndoAll(store), (std::vector<Undone>{{"cd", 0, 1}, {"ab cd", 0, 3}}));
}

TEST(TextStoreUndo, InsertsAndRemovalsDoNotJoin) {
  TextStore store = StoreOf("abc");
  Pos caret = Type(store, 3, "d");
  caret = store.Remove(caret - 1, caret, Merge::Typing);
  Type(store, caret, "e");
  ASSERT_EQ(store.Text(), "abce");
  EXPECT_EQ(UndoAll(store), (std::vector<Undone>{{"abc", 3, 3}, {"abcd", 3, 4}, {"abc", 3, 3}}));
}

TEST(TextStoreUndo, NewEditAfterUndoDropsRedo) {
  TextStore store;
  store.Insert(0, "a");
  store.Insert(1, "b");
  Pos from = 7, to = 7;
  ASSERT_TRUE(store.Undo(from, to));
  ASSERT_TRUE(store.CanRedo());
  store.Insert(1, "");  // changes nothing, drops nothing
  ASSERT_TRUE(store.CanRedo());
  store.Insert(1, "c");
  EXPECT_FALSE(store.CanRedo());
  from = to = 7;
  EXPECT_FALSE(store.Redo(from, to));
  EXPECT_EQ(from, 7u);
  EXPECT_EQ(UndoAll(store), (std::vector<Undone>{{"a", 1, 1}, {"", 0, 0}}));
  EXPECT_FALSE(store.Undo(from, to));
  EXPECT_EQ(to, 7u);
}

TEST(TextStoreUndo, SetTextAndClearUndoDropTheHistory) {
  TextStore store;
  store.Insert(0, "a");
  store.SetText("b");
  EXPECT_FALSE(store.CanUndo());
  store.Insert(0, "c");
  Pos from = 0, to = 0;
  store.Undo(from, to);
  store.ClearUndo();
  EXPECT_FALSE(store.CanUndo());
  EXPECT_FALSE(store.CanRedo());
  EXPECT_TRUE(Matches(store, "b"));
}

// Typing over a selection: the replace opens a typing step, which the word typed after it joins.
struct TypingRow {
  const char* name;
  std::string text;
  std::function<void(TextStore&)> edits;
  std::string expected;
  std::vector<Undone> undone;
};

void PrintTo(const TypingRow& row, std::ostream* os) { *os << row.name; }

class TypingAfterReplaceTest : public testing::TestWithParam<TypingRow> {};

TEST_P(TypingAfterReplaceTest, UndoesInSteps) {
  const auto& r = GetParam();
  TextStore store = StoreOf(r.text);
  r.edits(store);
  ASSERT_EQ(store.Text(), r.expected);
  EXPECT_EQ(UndoAll(store), r.undone);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TypingAfterReplaceTest,
    testing::Values(TypingRow{"WordJoinsTheReplace",
                              "abc def",
                              [](TextStore& s) { Type(s, s.Replace(0, 7, "n", Merge::Typing), "eu"); },
                              "neu",
                              {{"abc def", 0, 7}}},
                    TypingRow{"BlanksJoinAWordStartsAStep",
                              "abc",
                              [](TextStore& s) { Type(s, s.Replace(0, 3, "x", Merge::Typing), "  y"); },
                              "x  y",
                              {{"x  ", 3, 3}, {"abc", 0, 3}}},
                    TypingRow{"ReplaceByBreakJoinsTheBlankAfterIt",
                              "abc",
                              [](TextStore& s) { Type(s, s.Replace(1, 2, "\n", Merge::Typing), " "); },
                              "a\r\n c",
                              {{"abc", 1, 2}}},
                    TypingRow{"ReplaceWhileTypingIsAStepOfItsOwn",
                              "",
                              [](TextStore& s) {
                                Type(s, 0, "ab");
                                Type(s, s.Replace(1, 2, "X", Merge::Typing), "y");
                              },
                              "aXy",
                              {{"ab", 1, 2}, {"", 0, 0}}},
                    TypingRow{"ReplaceWithoutTypingIsNotJoined",
                              "abc",
                              [](TextStore& s) { Type(s, s.Replace(0, 3, "X"), "y"); },
                              "Xy",
                              {{"X", 1, 1}, {"abc", 0, 3}}},
                    TypingRow{"BackspaceAfterTheReplaceIsAStepOfItsOwn",
                              "abc",
                              [](TextStore& s) { s.Remove(1, s.Replace(0, 3, "XY", Merge::Typing), Merge::Typing); },
                              "X",
                              {{"XY", 1, 2}, {"abc", 0, 3}}}),
    RowName{});

// A drag-move is two records, undone and redone as one step.
TEST(TextStoreUndo, WithPreviousUndoesAndRedoesWithTheStepBefore) {
  TextStore store = StoreOf("ab cd");
  store.Insert(5, "!");
  store.Remove(0, 2);
  store.Insert(4, "ab", Merge::WithPrevious);
  store.Insert(6, "?", Merge::WithPrevious);  // a third record of the same step
  Type(store, 0, "x");
  ASSERT_EQ(store.Text(), "x cd!ab?");
  EXPECT_EQ(UndoAll(store), (std::vector<Undone>{{" cd!ab?", 0, 0}, {"ab cd!", 0, 2}, {"ab cd", 5, 5}}));
  EXPECT_EQ(RedoAll(store), (std::vector<Undone>{{"ab cd!", 5, 6}, {" cd!ab?", 6, 7}, {"x cd!ab?", 0, 1}}));
  // Half a group is never left: one undo takes the typing, the next the whole move.
  Pos from = 0, to = 0;
  ASSERT_TRUE(store.Undo(from, to));
  ASSERT_TRUE(store.Undo(from, to));
  EXPECT_EQ(store.Text(), "ab cd!");
  ASSERT_TRUE(store.Redo(from, to));
  EXPECT_EQ(store.Text(), " cd!ab?");
  EXPECT_TRUE(store.CanRedo());

  // With nothing before it, such a record is a step of its own; typing never joins it.
  store.SetText("ab");
  store.Insert(2, "c", Merge::WithPrevious);
  Type(store, 3, "d");
  EXPECT_EQ(UndoAll(store), (std::vector<Undone>{{"abc", 3, 3}, {"ab", 2, 2}}));
}

TEST(TextStoreUndo, UndoAndRedoReportTheRecordsTheyApply) {
  using Change = TextStore::Change;
  const auto same = [](const std::vector<Change>& got, const std::vector<Change>& expected) {
    if (got.size() != expected.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
      if (got[i].pos != expected[i].pos || got[i].removed != expected[i].removed ||
          got[i].inserted != expected[i].inserted || got[i].removedText != expected[i].removedText)
        return false;
    return true;
  };
  TextStore store = StoreOf("ab cd");
  store.Replace(0, 2, "xyz");
  store.Remove(3, 6);
  store.Insert(0, " cd", Merge::WithPrevious);
  ASSERT_EQ(store.Text(), " cdxyz");
  std::vector<Change> changes;
  Pos from = 0, to = 0;
  ASSERT_TRUE(store.Undo(from, to, &changes, 3));
  EXPECT_TRUE(same(changes, {{0, 3, 0, " cd"}, {3, 0, 3, ""}}));
  changes.clear();
  ASSERT_TRUE(store.Undo(from, to, &changes, 2));  // "xyz" is more than asked for
  EXPECT_TRUE(same(changes, {{0, 3, 2, ""}}));
  changes.clear();
  ASSERT_TRUE(store.Redo(from, to, &changes, 2));
  EXPECT_TRUE(same(changes, {{0, 2, 3, "ab"}}));
  ASSERT_TRUE(store.Redo(from, to, &changes, 8));
  EXPECT_TRUE(same(changes, {{0, 2, 3, "ab"}, {3, 3, 0, " cd"}, {0, 0, 3, ""}}));
  EXPECT_FALSE(store.Redo(from, to, &changes, 8));
  EXPECT_EQ(changes.size(), 3u);
}

// ---- The undo history's bound ------------------------------------------------------------------

std::vector<std::string> UndoneTexts(TextStore& store) {
  std::vector<std::string> texts;
  for (const Undone& undone : UndoAll(store)) texts.push_back(undone.text);
  return texts;
}

std::size_t RedoAllSteps(TextStore& store) {
  std::size_t steps = 0;
  for (Pos from = 0, to = 0; store.Redo(from, to);) ++steps;
  return steps;
}

// Pastes over the whole text, each step holding the 30,000 bytes it replaced: three fit the bound,
// the two oldest go; undoing and redoing drop nothing.
TEST(TextStoreUndoLimit, OldestStepsGoFirst) {
  const std::function<void(TextStore&, std::string)> pastes[] = {
      [](TextStore& store, std::string text) { store.Replace(0, store.Size(), text); },
      [](TextStore& store, std::string text) { store.ReplaceAll(std::move(text)); }};
  for (const auto& paste : pastes) {
    TextStore store;
    store.SetUndoLimit(100000);
    std::vector<std::string> versions;
    for (const char c : std::string("abcde")) {
      versions.emplace_back(30000, c);
      paste(store, versions.back());
      EXPECT_LE(store.UndoBytes(), store.UndoLimit());
    }
    EXPECT_EQ(store.UndoLimit(), 100000u);
    const std::size_t held = store.UndoBytes();
    EXPECT_EQ(UndoneTexts(store), (std::vector<std::string>{versions[3], versions[2], versions[1]}));
    EXPECT_EQ(store.UndoBytes(), 0u);
    EXPECT_EQ(RedoAllSteps(store), 3u);
    EXPECT_EQ(store.Text(), versions[4]);
    EXPECT_EQ(store.UndoBytes(), held);
  }
}

// A step of several records goes whole: no undo ever applies half of it.
TEST(TextStoreUndoLimit, AGroupedStepGoesWhole) {
  TextStore store = StoreOf(std::string(60000, 'a'));
  store.SetUndoLimit(100000);
  store.Remove(0, 30000);
  store.Insert(0, "X", Merge::WithPrevious);
  const std::string afterGroup = store.Text();
  for (const char c : std::string("bcd")) store.Replace(0, store.Size(), std::string(30000, c));
  const std::vector<std::string> undone = UndoneTexts(store);
  ASSERT_EQ(undone.size(), 3u);
  EXPECT_EQ(undone.back(), afterGroup);
}

TEST(TextStoreUndoLimit, TheNewestStepStaysWhateverItsSize) {
  TextStore store = StoreOf(std::string(5000, 'a'));
  store.SetUndoLimit(1000);
  store.Replace(0, 5000, "x");
  ASSERT_TRUE(store.CanUndo());
  store.Insert(1, "y");  // now the 5000 bytes go
  EXPECT_EQ(UndoneTexts(store), (std::vector<std::string>{"x"}));
}

// What typing removes counts as it grows; a lower bound trims at once.
TEST(TextStoreUndoLimit, CountsWhatBackspaceRemovesAndALowerBoundTrimsAtOnce) {
  TextStore store = StoreOf("one two three");
  store.Insert(13, " four");
  store.Remove(12, 13, Merge::Typing);
  const std::size_t afterOne = store.UndoBytes();
  store.Remove(11, 12, Merge::Typing);
  store.Remove(10, 11, Merge::Typing);
  EXPECT_EQ(store.UndoBytes(), afterOne + 2);
  store.SetUndoLimit(0);
  EXPECT_EQ(UndoneTexts(store), (std::vector<std::string>{"one two three four"}));
}

// ---- Line index and longest line --------------------------------------------------------------

TEST(TextStoreLines, IndexFollowsEditsFarApart) {
  std::string model;
  for (int i = 0; i < 1000; ++i) model += "line " + std::to_string(i) + "\r\n";
  const std::string original = model;
  TextStore store = StoreOf(model);
  Edit(store, model, model.size(), model.size(), "x\ny");
  ASSERT_TRUE(Matches(store, model));
  Edit(store, model, 0, 0, "\n\n");
  ASSERT_TRUE(Matches(store, model));
  Edit(store, model, 5000, 5000, "a\nb");
  ASSERT_TRUE(Matches(store, model));
  Edit(store, model, 100, model.size() - 100, "c\nd");  // most lines, both sides of the gap
  ASSERT_TRUE(Matches(store, model));
  Edit(store, model, model.size() - 3, model.size(), "");
  ASSERT_TRUE(Matches(store, model));

  EXPECT_EQ(UndoAll(store).size(), 5u);
  EXPECT_TRUE(Matches(store, original));
  EXPECT_EQ(RedoAll(store).size(), 5u);
  EXPECT_TRUE(Matches(store, model));
}

// Edits that each go to the overlay, checked without merging it until the end: the lines that
// end the text, an empty text, patches side by side, one edit across several, typing steps.
struct OverlayRow {
  const char* name;
  std::string text;
  struct Op {
    Pos from, to;
    std::string bytes;
  };
  std::vector<Op> ops;
};

void PrintTo(const OverlayRow& row, std::ostream* os) { *os << row.name; }

class OverlayTest : public testing::TestWithParam<OverlayRow> {};

// What Matches checks, short of the runs, which would merge the overlay.
testing::AssertionResult SameLines(const TextStore& store, std::string_view model) {
  const std::vector<Pos> starts = StartsOf(model);
  std::string scratch;
  if (store.Text() != model || store.Size() != model.size() || store.LineCount() != starts.size())
    return testing::AssertionFailure() << "text " << Shown(store.Text()) << ", expected " << Shown(model);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const Pos end = i + 1 < starts.size() ? starts[i + 1] - 2 : model.size();
    if (store.LineStart(i) != starts[i] || store.LineLength(i) != end - starts[i] ||
        store.Line(i, scratch) != model.substr(starts[i], end - starts[i]) || store.LineOf(starts[i]) != i ||
        store.LineOf(end) != i)
      return testing::AssertionFailure() << "line " << i << " of " << Shown(model);
  }
  for (Pos pos = 0; pos <= model.size(); ++pos)
    if (store.At(pos) != (pos < model.size() ? model[pos] : '\0') || store.Mid(pos, 3) != model.substr(pos, 3))
      return testing::AssertionFailure() << "byte " << pos << " of " << Shown(model);
  return testing::AssertionSuccess();
}

TEST_P(OverlayTest, AgreesWithTheTextAndUndoes) {
  const auto& r = GetParam();
  TextStore store = StoreOf(r.text);
  store.SetFarEdit(0);
  std::string model = Normalised(r.text);
  std::vector<std::string> texts{model};
  for (const auto& op : r.ops) {
    Edit(store, model, op.from, op.to, op.bytes);
    ASSERT_TRUE(SameLines(store, model)) << "after [" << op.from << ", " << op.to << ") " << Shown(op.bytes);
    if (texts.back() != model) texts.push_back(model);
  }
  EXPECT_TRUE(Matches(store, model));
  for (Pos from = 0, to = 0; store.Undo(from, to);) {
    texts.pop_back();
    ASSERT_FALSE(texts.empty());
    ASSERT_TRUE(SameLines(store, texts.back()));
  }
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_EQ(RedoAll(store).size(), r.ops.size());
}

const std::string Lines5 = "aa\r\nbbb\r\nc\r\n\r\ndddd";

INSTANTIATE_TEST_SUITE_P(
    Rows, OverlayTest,
    testing::Values(OverlayRow{"TypeAtStartMiddleEnd", Lines5, {{0, 0, "x"}, {1, 1, "y"}, {9, 9, "z"}, {20, 20, "!"}}},
                    OverlayRow{"RemoveFromALineStartToTheEnd", Lines5, {{4, 99, ""}, {4, 4, "e"}, {0, 0, "\n"}}},
                    OverlayRow{"RemoveEverything", Lines5, {{3, 3, "q"}, {0, 99, ""}, {0, 0, "new\nlines"}}},
                    OverlayRow{"BreaksMadeAndJoined", Lines5, {{2, 4, ""}, {5, 5, "\n\n"}, {1, 12, "-"}, {3, 3, "\r"}}},
                    OverlayRow{
                        "AcrossSeveralPatches", Lines5, {{1, 1, "1"}, {10, 10, "2"}, {15, 15, "3"}, {2, 16, "x\ny"}}},
                    OverlayRow{"EndsInABreak", "ab\r\n", {{4, 4, "c"}, {3, 4, ""}, {0, 4, "\n"}, {2, 2, "z"}}},
                    OverlayRow{"EmptyText", "", {{0, 0, "a\nb"}, {0, 99, ""}, {0, 0, "c"}}}),
    RowName{});

// A patch of more than a megabyte would be copied on every key: such an edit goes into the buffer,
// after the overlay it meets.
TEST(TextStoreOverlay, ALongLineOrPasteGoesIntoTheBuffer) {
  std::string model = "a\r\n" + std::string(std::size_t{2} << 20, 'l') + "\r\nz\r\n";
  TextStore store = StoreOf(model);
  store.SetFarEdit(0);
  Edit(store, model, 1, 1, "b");  // a patch of its own
  Edit(store, model, model.size(), model.size(), "y");
  Edit(store, model, 4000, 4000, "in the long line\n");
  ASSERT_TRUE(SameLines(store, model));
  Edit(store, model, 7, 7, "c");
  Edit(store, model, model.size() - 1, model.size() - 1, std::string(std::size_t{3} << 20, 'p'));
  ASSERT_TRUE(SameLines(store, model));
  Edit(store, model, 0, 0, "x");
  ASSERT_TRUE(Matches(store, model));
}

TEST(TextStoreLines, LongestLineFollowsEdits) {
  std::string model = "aaaa\r\nbb\r\naaaa\r\nccc";
  TextStore store = StoreOf(model);
  ASSERT_EQ(store.LongestLine(), 4u);
  Edit(store, model, 0, 1, "");  // one of the two longest shortened: 4
  EXPECT_TRUE(Matches(store, model));
  Edit(store, model, 9, 10, "");  // the other: 3
  EXPECT_TRUE(Matches(store, model));
  Edit(store, model, 17, 17, "cc");  // the last line lengthened: 5
  EXPECT_TRUE(Matches(store, model));
  Edit(store, model, 16, 16, "\n");  // and split: 3
  EXPECT_TRUE(Matches(store, model));
  Edit(store, model, 3, 5, "");  // two lines joined: 5
  EXPECT_TRUE(Matches(store, model));
  for (Pos from = 0, to = 0; store.Undo(from, to);) ASSERT_TRUE(Matches(store, store.Text()));
  EXPECT_TRUE(Matches(store, "aaaa\r\nbb\r\naaaa\r\nccc"));
}

// Random edits over many lines, near and far from each other, some undone and redone: the index
// must agree with a plain scan throughout. Run with the gap moved for every edit, with every edit
// in the overlay, and with both as the distance decides (the checks merge the overlay now and then).
class RandomEditsTest : public testing::TestWithParam<std::size_t> {};

TEST_P(RandomEditsTest, ManyLinesAfterRandomEdits) {
  std::mt19937 random(20240611);
  std::string model;
  for (int i = 0; i < 200000; ++i)
    model.append(random() % 8 == 0 ? 0 : random() % 12, static_cast<char>('a' + i % 26)).append("\r\n");
  TextStore store = StoreOf(std::string(model));  // no spare room, as from the engine
  store.SetFarEdit(GetParam());
  const auto randomPos = [&](Pos near) {
    return random() % 2 ? std::min(near + random() % 64, model.size() + 1) : random() % (model.size() + 2);
  };
  // The model's history: each step as the text it removed and inserted.
  struct Step {
    Pos pos;
    std::string removed, inserted;
  };
  std::vector<Step> undo, redo;
  Pos last = 0;
  for (int op = 0; op < 300; ++op) {
    const unsigned what = random() % 10;
    if (what == 0 && !undo.empty()) {
      Pos from = 0, to = 0;
      ASSERT_TRUE(store.Undo(from, to));
      const Step& s = undo.back();
      model.replace(s.pos, s.inserted.size(), s.removed);
      ASSERT_EQ(std::make_pair(from, to), std::make_pair(s.pos, s.pos + s.removed.size()));
      redo.push_back(s);
      undo.pop_back();
    } else if (what == 1 && !redo.empty()) {
      Pos from = 0, to = 0;
      ASSERT_TRUE(store.Redo(from, to));
      const Step& s = redo.back();
      model.replace(s.pos, s.removed.size(), s.inserted);
      undo.push_back(s);
      redo.pop_back();
    } else {
      Pos from = randomPos(last);
      Pos to = what < 5 ? from : randomPos(from);
      std::string bytes;
      // Now and then a large paste, which outgrows the room the buffer has.
      for (unsigned n = random() % 40 == 0 ? 300000 : random() % 12; n > 0; --n) bytes += "ab \r\n"[random() % 5];
      store.Replace(from, to, bytes);
      from = Clamped(model, from);
      to = Clamped(model, to);
      if (from > to) std::swap(from, to);
      const std::string normal = Normalised(bytes);
      if (from == to && normal.empty()) continue;
      undo.push_back({from, model.substr(from, to - from), normal});
      redo.clear();
      model.replace(from, to - from, normal);
      last = from;
    }
    // The start of the line at the last place, against the model's nearest break before it.
    const Pos probe = std::min(last, model.size());
    const Pos cr = probe < 2 ? std::string::npos : model.rfind("\r\n", probe - 2);
    ASSERT_EQ(store.LineStart(store.LineOf(probe)), cr == std::string::npos ? 0 : cr + 2) << "op " << op;
    if (op % 50 == 49) {
      ASSERT_TRUE(Matches(store, model)) << "op " << op;
    }
  }
  EXPECT_TRUE(Matches(store, model));
}

INSTANTIATE_TEST_SUITE_P(FarEdit, RandomEditsTest, testing::Values(SIZE_MAX, std::size_t{0}, std::size_t{4096}));

}  // namespace
