// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/store/EditCore.h"

#include "ui/rules/Utf8Rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace zeilomat;

namespace {

using Pos = EditCore::Pos;

// A state as rows write it: the text with '|' at the caret and, when something is selected, '^'
// at the anchor.
struct State {
  std::string text;
  // Both positions are byte offsets into the text without its marks, and they are equal when
  // nothing is selected.
  Pos anchor = 0;
  Pos caret = 0;
};

// A mark is not copied, so the length of the text collected so far is the offset it stands for.
// "a^bc|d" gives "abcd" with the anchor at 1 and the caret at 3. A row's text can therefore not
// contain '|' or '^' itself.
State Parse(std::string_view marked) {
  State state;
  bool anchored = false;
  for (const char c : marked) {
    if (c == '|') {
      state.caret = state.text.size();
    } else if (c == '^') {
      state.anchor = state.text.size();
      anchored = true;
    } else {
      state.text += c;
    }
  }
  // This has to wait for the end of the loop, as the caret's mark may come anywhere in the text.
  if (!anchored) state.anchor = state.caret;
  return state;
}

// The reverse of Parse, so that a state can be compared with a row as one string and a failure
// shows text and selection together.
std::string Marked(const EditCore& core) {
  std::string text = core.Store().Text();
  const Pos caret = core.Caret(), anchor = core.Anchor();
  // std::string::insert would throw for such a position. The message matches no row, so the
  // comparison fails and says why.
  if (caret > text.size() || anchor > text.size()) return "caret or anchor past the end";
  // The later mark goes in first, because an insertion shifts the offsets behind it. With the
  // anchor at 3 and the caret at 1, "abcd" becomes "abc^d" and then "a|bc^d". Equal positions pass
  // both conditions by, so no '^' is written.
  if (anchor > caret) text.insert(anchor, 1, '^');
  text.insert(caret, 1, '|');
  if (anchor < caret) text.insert(anchor, 1, '^');
  return text;
}

// No character rules are set here, so a character is one byte, or a CR LF pair.
EditCore CoreOf(std::string_view marked) {
  const State state = Parse(marked);
  EditCore core;
  core.SetText(state.text);
  core.SetSelection(state.anchor, state.caret);
  // SetText reports a change of its own. Left in the list, it would be replayed as part of the
  // first step.
  core.TakeChanges();
  return core;
}

// Breaks entered through the core are stored as CR LF, so a position right behind a CR lies inside
// a break. In "a\r\nb" position 2 is refused, while 1 and 3 pass.
bool IsBoundary(std::string_view text, Pos pos) { return pos <= text.size() && !(pos > 0 && text[pos - 1] == '\r'); }

// The reported changes, replayed on the text before them, must give the text after them; the
// bytes they insert are not reported, so those count as unknown (-1) until the end.
testing::AssertionResult ChangesReplay(const std::string& before, const std::string& after,
                                       const std::vector<TextChange>& changes) {
  // The elements are ints so that -1 can mark an unknown byte without clashing with a byte value.
  std::vector<int> text(before.begin(), before.end());
  // Where char is signed, a byte such as 0xFC is copied as a negative number and would pass for
  // unknown. This brings the values back to 0 to 255.
  for (int& b : text) b = static_cast<unsigned char>(b);
  // Each position refers to the text as the changes before it left it, so the order matters.
  // Moving "aX" behind the d of "aXd" is reported as two bytes removed at 0, then two inserted at
  // 1: "aXd" becomes "d", then "d" with two unknown bytes, which agrees with "daX".
  for (const TextChange& c : changes) {
    // The checks and the erase below index from this position, so a change that reaches past the
    // end must be turned away first.
    if (c.pos + c.removed > text.size()) return testing::AssertionFailure() << "change past the end at " << c.pos;
    // The limit itself still counts as small: a removal of exactly MaxChangeText bytes must bring
    // its text along, and one byte more must come without it.
    if (c.removed <= EditCore::MaxChangeText && c.removedText.size() != c.removed)
      return testing::AssertionFailure() << "removedText of " << c.removedText.size() << " for " << c.removed;
    if (c.removed > EditCore::MaxChangeText && !c.removedText.empty())
      return testing::AssertionFailure() << "removedText kept for a large removal";
    // The removed text is compared while the bytes are still there. Bytes that an earlier change
    // of the same step inserted are unknown and cannot be checked.
    for (std::size_t i = 0; i < c.removedText.size(); ++i)
      if (text[c.pos + i] >= 0 && text[c.pos + i] != static_cast<unsigned char>(c.removedText[i]))
        return testing::AssertionFailure() << "removedText differs at " << c.pos + i;
    const auto at = text.begin() + static_cast<std::ptrdiff_t>(c.pos);
    text.erase(at, at + static_cast<std::ptrdiff_t>(c.removed));
    // The erase invalidated the iterator, so the position is worked out again from the start.
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(c.pos), c.inserted, -1);
  }
  // Equal sizes are needed before the bytes are compared, since the loop below uses one index for
  // both texts.
  if (text.size() != after.size()) return testing::AssertionFailure() << "replayed size " << text.size();
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 0 && text[i] != static_cast<unsigned char>(after[i]))
      return testing::AssertionFailure() << "replayed text differs at " << i;
  if (before != after && changes.empty()) return testing::AssertionFailure() << "text changed, nothing reported";
  return testing::AssertionSuccess();
}

// One unit per byte, tabs to the next multiple of 8, two lines a page.
class Monospace : public LineLayout {
 public:
  // A tab's width depends on where it starts: from x = 3 it is 5 wide, and from x = 8 it is a full
  // 8, so it is never zero.
  static double Advance(char c, double x) { return c == '\t' ? (std::floor(x / 8) + 1) * 8 - x : 1; }
  // The widths are summed from the line's start because a tab needs the x before it. A column past
  // the line counts as the line's end.
  double XOf(std::string_view line, std::size_t column) const override {
    double x = 0;
    for (std::size_t i = 0; i < column && i < line.size(); ++i) x += Advance(line[i], x);
    return x;
  }
  // The answer is the character edge nearer to x, and a point exactly in the middle goes to the
  // right. On "\tx" the tab spans 0 to 8, so x = 3 gives column 0 and x = 5 gives column 1. The
  // two tab rows under Vertical rest on these numbers.
  std::size_t ColumnAt(std::string_view line, double x) const override {
    double at = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const double w = Advance(line[i], at);
      if (x < at + w / 2) return i;
      at += w;
    }
    return line.size();
  }
  // A small page lets the four-line rows show a full page move, one that is cut short, and one
  // from the last line.
  std::size_t PageLines() const override { return 2; }
};

// The commands pass this object's address when they run, long after the rows were built, so it has
// to outlive them and cannot be a local.
const Monospace layout;

using Command = std::function<void(EditCore&)>;

// The steps of a row share one core, so each starts from the text, selection and undo history that
// the step before left. The expected state uses the same marks as the row's start.
struct Step {
  Command command;
  std::string after;
};

// The name goes into the test name and must be unique within its instantiation.
struct Row {
  std::string name;
  std::string before;
  std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing parameter would be
// printed as raw bytes, since Row has no other printer.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

struct RowName {
  std::string operator()(const testing::TestParamInfo<Row>& info) const { return info.param.name; }
};

// The anchor follows the caret. With a selection, CharLeft and CharRight only drop it, at its
// start and at its end, but the word moves go on from the caret: WordLeft on "a|b c^d" gives "|ab
// cd". The move is captured by value because the command outlives this call.
Command Go(Move move) {
  return [move](EditCore& core) { core.Apply(move, false, &layout); };
}
// The anchor stays where it is, so the caret can shrink the selection or cross over to the other
// side, as in "a^bc|" followed by LineStart giving "|a^bc".
Command Extend(Move move) {
  return [move](EditCore& core) { core.Apply(move, true, &layout); };
}
// Without a layout a vertical move uses the byte column as its x. From "\tabc|" that is 4, while
// the layout above gives 8 + 3 = 11, so the same move ends at different places.
Command GoWithoutLayout(Move move) {
  return [move](EditCore& core) { core.Apply(move, false); };
}
// One key after the other, as the widget types them.
Command Keys(std::string keys) {
  // Every byte is a Type call of its own, which lets the undo rows see how single keys are
  // gathered into steps. A character of several bytes would be torn apart here and belongs in
  // TypeText.
  return [keys](EditCore& core) {
    for (const char key : keys) core.Type(std::string_view(&key, 1));
  };
}
// The bytes arrive as one edit. Typing an empty string leaves the selection alone, whereas pasting
// an empty string removes it.
Command TypeText(std::string bytes) {
  return [bytes](EditCore& core) { core.Type(bytes); };
}
// Insert replaces the selection as typing does, but always makes an undo step of its own.
Command Paste(std::string bytes) {
  return [bytes](EditCore& core) { core.Insert(bytes); };
}
// With select set, the inserted text ends up selected, anchor first. A position inside a break
// moves to before the break, and one past the end appends. Inserting nothing does not even move
// the caret.
Command InsertAt(Pos pos, std::string bytes, bool select = false) {
  return [=](EditCore& core) { core.InsertAt(pos, bytes, select); };
}
// All three positions count in the text before the move: taking 0 to 2 of "ab cd" to 5 gives "
// cdab", although the text is only three bytes long once the range is out. The ends may come in
// either order. The last argument is the expected return value, false for a refused move.
Command MoveRange(Pos from, Pos to, Pos at, bool moves = true) {
  return [=](EditCore& core) { EXPECT_EQ(core.MoveRange(from, to, at), moves); };
}
// The unit stays in force for the Drag steps that follow, so a drag after a word press grows by
// words and one after a line press by lines.
Command Press(Pos pos, Unit unit = Unit::Char, bool extend = false) {
  return [=](EditCore& core) { core.PressAt(pos, unit, extend); };
}
Command Drag(Pos pos) {
  return [=](EditCore& core) { core.DragTo(pos); };
}
// This sets the selection without the mouse and also ends a word or line drag: a Drag after it
// extends by characters from the new anchor.
Command Select(Pos anchor, Pos caret) {
  return [=](EditCore& core) { core.SetSelection(anchor, caret); };
}
// The return value is part of the expectation: false means there was nothing left to undo, and the
// state must then stay as it was.
Command Undo(bool done = true) {
  return [=](EditCore& core) { EXPECT_EQ(core.Undo(), done); };
}
Command Redo(bool done = true) {
  return [=](EditCore& core) { EXPECT_EQ(core.Redo(), done); };
}
const Command SelectAll = [](EditCore& core) { core.SelectAll(); };
const Command Backspace = [](EditCore& core) { core.DeleteBackward(); };
const Command Delete = [](EditCore& core) { core.DeleteForward(); };
// The flag deletes as far as the matching word move would go, so at a line's start it takes only
// the break. A selection is removed as it is, flag or not.
const Command WordBackspace = [](EditCore& core) { core.DeleteBackward(true); };
const Command WordDelete = [](EditCore& core) { core.DeleteForward(true); };
// Unlike Backspace, this changes nothing when there is no selection.
const Command Remove = [](EditCore& core) { core.RemoveSelection(); };

class EditCoreTest : public testing::TestWithParam<Row> {};

// Five instantiations share this body. After every step it checks the visible state, that neither
// end of the selection sits inside a break, and that the reported changes explain the new text.
TEST_P(EditCoreTest, StepsGiveTheirStates) {
  const Row& row = GetParam();
  EditCore core = CoreOf(row.before);
  // A row whose start does not survive the setup, for instance with a caret inside a CR LF that
  // gets snapped, stops here and does not fail at some later step.
  ASSERT_EQ(Marked(core), row.before) << "the row's start";
  for (std::size_t i = 0; i < row.steps.size(); ++i) {
    // Taken anew for each step, as the changes reported by a step start from the text it found.
    const std::string before = core.Store().Text();
    row.steps[i].command(core);
    const std::string after = core.Store().Text();
    EXPECT_EQ(Marked(core), row.steps[i].after) << "after step " << i + 1;
    EXPECT_TRUE(IsBoundary(after, core.Caret()) && IsBoundary(after, core.Anchor())) << "after step " << i + 1;
    // TakeChanges also empties the core's list. Skipping it in one step would mix that step's
    // changes into the replay of the next.
    EXPECT_TRUE(ChangesReplay(before, after, core.TakeChanges())) << "after step " << i + 1;
  }
}

// Rows with this line expect the same results as short lines do, so scanning for a word's or
// line's end must not stop early in it.
const std::string Long(5000, 'x');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Moves, EditCoreTest, testing::Values(
    Row{"CharLeftInLine", "ab|c", {{Go(Move::CharLeft), "a|bc"}}},
    Row{"CharLeftAtStart", "|abc", {{Go(Move::CharLeft), "|abc"}, {Extend(Move::CharLeft), "|abc"}}},
    Row{"CharLeftOverBreak", "a\r\n|b", {{Go(Move::CharLeft), "a|\r\nb"}}},
    Row{"CharLeftOverEmptyLine", "a\r\n\r\n|b", {
        {Go(Move::CharLeft), "a\r\n|\r\nb"},
        {Go(Move::CharLeft), "a|\r\n\r\nb"}}},
    Row{"CharLeftDropsSelectionAtStart", "a^bc|d", {{Go(Move::CharLeft), "a|bcd"}}},
    Row{"CharLeftDropsReversedSelection", "a|bc^d", {{Go(Move::CharLeft), "a|bcd"}}},
    Row{"ShiftCharLeftExtends", "a^bc|d", {{Extend(Move::CharLeft), "a^b|cd"}, {Extend(Move::CharLeft), "a|bcd"}}},
    Row{"ShiftCharLeftOverBreak", "a\r\n|b", {{Extend(Move::CharLeft), "a|\r\n^b"}}},
    Row{"CharRightInLine", "a|bc", {{Go(Move::CharRight), "ab|c"}}},
    Row{"CharRightAtEnd", "abc|", {{Go(Move::CharRight), "abc|"}, {Extend(Move::CharRight), "abc|"}}},
    Row{"CharRightOverBreak", "a|\r\nb", {{Go(Move::CharRight), "a\r\n|b"}}},
    Row{"CharRightDropsSelectionAtEnd", "a^bc|d", {{Go(Move::CharRight), "abc|d"}}},
    Row{"CharRightDropsReversedSelection", "a|bc^d", {{Go(Move::CharRight), "abc|d"}}},
    Row{"ShiftCharRightOverBreak", "a|\r\nb", {{Extend(Move::CharRight), "a^\r\n|b"}}},
    Row{"ShiftCharRightShrinks", "a|bc^d", {{Extend(Move::CharRight), "ab|c^d"}}},
    Row{"WordLeftToWordStart", "foo bar|", {{Go(Move::WordLeft), "foo |bar"}, {Go(Move::WordLeft), "|foo bar"}}},
    Row{"WordLeftFromInsideWord", "foo ba|r", {{Go(Move::WordLeft), "foo |bar"}}},
    Row{"WordLeftOverPunctuation", "foo, -|bar", {{Go(Move::WordLeft), "|foo, -bar"}}},
    Row{"WordLeftAtLineStartCrossesBreak", "ab\r\n|cd", {{Go(Move::WordLeft), "ab|\r\ncd"}}},
    Row{"WordLeftStopsAtLineStart", "ab\r\n  c|d", {
        {Go(Move::WordLeft), "ab\r\n  |cd"},
        {Go(Move::WordLeft), "ab\r\n|  cd"}}},
    Row{"WordLeftOverEmptyLine", "a\r\n\r\n|b", {
        {Go(Move::WordLeft), "a\r\n|\r\nb"},
        {Go(Move::WordLeft), "a|\r\n\r\nb"}}},
    Row{"WordLeftFromCaretNotSelection", "a|b c^d", {{Go(Move::WordLeft), "|ab cd"}}},
    Row{"WordLeftOverUmlauts", "x Gr\xFC\xDF" "e|", {{Go(Move::WordLeft), "x |Gr\xFC\xDF" "e"}}},
    Row{"ShiftWordLeft", "foo bar|", {{Extend(Move::WordLeft), "foo |bar^"}}},
    Row{"WordRightToNextWord", "|foo bar", {{Go(Move::WordRight), "foo |bar"}, {Go(Move::WordRight), "foo bar|"}}},
    Row{"WordRightOverPunctuation", "f|oo, bar", {{Go(Move::WordRight), "foo, |bar"}}},
    Row{"WordRightToLineEnd", "foo|  \r\nx", {{Go(Move::WordRight), "foo  |\r\nx"}}},
    Row{"WordRightAtLineEndCrossesBreak", "ab|\r\ncd", {{Go(Move::WordRight), "ab\r\n|cd"}}},
    Row{"WordRightOverEmptyLine", "a|\r\n\r\nb", {
        {Go(Move::WordRight), "a\r\n|\r\nb"},
        {Go(Move::WordRight), "a\r\n\r\n|b"}}},
    Row{"WordRightAtTextEnd", "ab|", {{Go(Move::WordRight), "ab|"}}},
    Row{"WordRightFromCaretNotSelection", "a^b c|d", {{Go(Move::WordRight), "ab cd|"}}},
    Row{"WordRightStopsAtTimesSign", "|a\xD7" "b", {{Go(Move::WordRight), "a\xD7|b"}}},
    Row{"WordRightOverSuperscripts", "|x\xB2\xB3 y", {{Go(Move::WordRight), "x\xB2\xB3 |y"}}},
    Row{"WordRightOverModifierLetter", "|a\x88" "b c", {{Go(Move::WordRight), "a\x88" "b |c"}}},
    Row{"ShiftWordRight", "a^b| cd", {{Extend(Move::WordRight), "a^b |cd"}}},
    Row{"WordRightOverLongLine", "|" + Long + " y", {{Go(Move::WordRight), Long + " |y"}}},
    Row{"LineStartInMiddleLine", "ab\r\nc|d\r\nef", {{Go(Move::LineStart), "ab\r\n|cd\r\nef"}}},
    Row{"LineStartOnFirstLine", "ab|c", {{Go(Move::LineStart), "|abc"}}},
    Row{"LineEndInMiddleLine", "ab\r\nc|d\r\nef", {{Go(Move::LineEnd), "ab\r\ncd|\r\nef"}}},
    Row{"LineEndOnLastLine", "ab\r\nc|d", {{Go(Move::LineEnd), "ab\r\ncd|"}}},
    Row{"LineEndsOnEmptyLine", "a\r\n|\r\nb", {
        {Go(Move::LineEnd), "a\r\n|\r\nb"},
        {Go(Move::LineStart), "a\r\n|\r\nb"}}},
    Row{"ShiftLineEndAndStart", "a|bc\r\nd", {
        {Extend(Move::LineEnd), "a^bc|\r\nd"},
        {Extend(Move::LineStart), "|a^bc\r\nd"}}},
    Row{"LineEndOfLongLine", "x|" + Long.substr(1) + "\r\ny", {
        {Go(Move::LineEnd), Long + "|\r\ny"},
        {Go(Move::LineStart), "|" + Long + "\r\ny"}}},
    Row{"DocumentStartAndEnd", "ab\r\nc|d", {
        {Go(Move::DocumentStart), "|ab\r\ncd"},
        {Go(Move::DocumentEnd), "ab\r\ncd|"}}},
    Row{"ShiftDocumentStartAndEnd", "ab\r\nc|d", {
        {Extend(Move::DocumentStart), "|ab\r\nc^d"},
        {Extend(Move::DocumentEnd), "ab\r\nc^d|"}}}),
    RowName{});

// A run of vertical moves keeps the x it began with: from "abcd|" the caret drops to the end of
// "x" and then returns to column 4 of "abcdef". Going up on the first line moves to its start but
// still keeps x, while CharLeft forgets it. The x is a width and not a column: after "\tx" it is
// 9. A page move that runs out of lines stops on the last one, and from there the next goes to the
// text's end.
INSTANTIATE_TEST_SUITE_P(Vertical, EditCoreTest, testing::Values(
    Row{"UpKeepsColumn", "abcd\r\nab|c", {{Go(Move::LineUp), "ab|cd\r\nabc"}}},
    Row{"DownKeepsColumn", "ab|cd\r\nabc", {{Go(Move::LineDown), "abcd\r\nab|c"}}},
    Row{"UpOnFirstLineGoesToStart", "ab|c\r\nd", {{Go(Move::LineUp), "|abc\r\nd"}}},
    Row{"DownOnLastLineGoesToEnd", "a\r\nb|c", {{Go(Move::LineDown), "a\r\nbc|"}}},
    Row{"DownThroughShortLineKeepsX", "abcd|\r\nx\r\nabcdef", {
        {Go(Move::LineDown), "abcd\r\nx|\r\nabcdef"},
        {Go(Move::LineDown), "abcd\r\nx\r\nabcd|ef"}}},
    Row{"DownAcrossEmptyLine", "ab|\r\n\r\ncd", {
        {Go(Move::LineDown), "ab\r\n|\r\ncd"},
        {Go(Move::LineDown), "ab\r\n\r\ncd|"}}},
    Row{"UpOnFirstLineThenDownKeepsX", "ab|c\r\ndef", {
        {Go(Move::LineUp), "|abc\r\ndef"},
        {Go(Move::LineDown), "abc\r\nde|f"}}},
    Row{"OtherMoveForgetsX", "abcd|\r\nx\r\nabcdef", {
        {Go(Move::LineDown), "abcd\r\nx|\r\nabcdef"},
        {Go(Move::CharLeft), "abcd\r\n|x\r\nabcdef"},
        {Go(Move::LineDown), "abcd\r\nx\r\n|abcdef"}}},
    Row{"DownKeepsXAfterTab", "\tx|\r\nabcdefghijk", {{Go(Move::LineDown), "\tx\r\nabcdefghi|jk"}}},
    Row{"DownOntoTabPicksNearerSide", "abcde|\r\n\tx", {{Go(Move::LineDown), "abcde\r\n\t|x"}}},
    Row{"UpOntoTabPicksNearerSide", "\tx\r\nabc|", {{Go(Move::LineUp), "|\tx\r\nabc"}}},
    Row{"WithoutLayoutXIsByteColumn", "\tabc|\r\nabcdefghij", {
        {GoWithoutLayout(Move::LineDown), "\tabc\r\nabcd|efghij"}}},
    Row{"WithLayoutTabIsWide", "\tabc|\r\nabcdefghij", {{Go(Move::LineDown), "\tabc\r\nabcdefghij|"}}},
    Row{"ShiftDownSelects", "a|bc\r\ndef", {{Extend(Move::LineDown), "a^bc\r\nd|ef"}}},
    Row{"ShiftUpSelects", "abc\r\nd|ef", {{Extend(Move::LineUp), "a|bc\r\nd^ef"}}},
    Row{"PageDownMovesAPage", "a|1\r\nb2\r\nc3\r\nd4", {
        {Go(Move::PageDown), "a1\r\nb2\r\nc|3\r\nd4"},
        {Go(Move::PageDown), "a1\r\nb2\r\nc3\r\nd|4"},
        {Go(Move::PageDown), "a1\r\nb2\r\nc3\r\nd4|"}}},
    Row{"PageUpMovesAPage", "a1\r\nb2\r\nc3\r\nd|4", {
        {Go(Move::PageUp), "a1\r\nb|2\r\nc3\r\nd4"},
        {Go(Move::PageUp), "a|1\r\nb2\r\nc3\r\nd4"},
        {Go(Move::PageUp), "|a1\r\nb2\r\nc3\r\nd4"}}},
    Row{"ShiftPageDownSelects", "a|1\r\nb2\r\nc3", {{Extend(Move::PageDown), "a^1\r\nb2\r\nc|3"}}},
    Row{"DownOnLongLines", Long.substr(0, 3000) + "|" + Long.substr(3000) + "\r\n" + Long, {
        {Go(Move::LineDown), Long + "\r\n" + Long.substr(0, 3000) + "|" + Long.substr(3000)}}}),
    RowName{});

// LF and lone CR become CR LF on the way in, so inserted lengths can grow. Deleting next to a
// break takes both of its bytes. Moved text ends up selected, and its ends snap back out of a
// break: 2 to 5 in "a\r\nbc" starts at 1 and takes the whole break along. A target inside the
// range or at one of its ends is refused, as is an empty range.
INSTANTIATE_TEST_SUITE_P(Edits, EditCoreTest, testing::Values(
    Row{"TypeInserts", "ab|", {{Keys("cd"), "abcd|"}}},
    Row{"TypeReplacesSelection", "a^bc|d", {{Keys("x"), "ax|d"}}},
    Row{"TypeBreakBecomesCrLf", "a|b", {{TypeText("\n"), "a\r\n|b"}}},
    Row{"TypeTextWithLoneCr", "|", {{TypeText("x\ry"), "x\r\ny|"}}},
    Row{"TypeNothingChangesNothing", "a^b|", {{TypeText(""), "a^b|"}}},
    Row{"PasteInserts", "a|b", {{Paste("xy"), "axy|b"}}},
    Row{"PasteReplacesSelection", "a|bc^d", {{Paste("x\ny"), "ax\r\ny|d"}}},
    Row{"PasteOverWholeText", "^abc|", {{Paste("x\ny"), "x\r\ny|"}}},
    Row{"PasteIntoEmptyText", "|", {{Paste("xy"), "xy|"}}},
    Row{"PasteNothingRemovesSelection", "a^bc|d", {{Paste(""), "a|d"}}},
    Row{"PasteNothingOverWholeTextEmptiesIt", "^ab|", {{Paste(""), "|"}}},
    Row{"BackspaceChar", "ab|c", {{Backspace, "a|c"}}},
    Row{"BackspaceBreak", "a\r\n|b", {{Backspace, "a|b"}}},
    Row{"BackspaceAtStart", "|ab", {{Backspace, "|ab"}, {WordBackspace, "|ab"}}},
    Row{"BackspaceSelection", "a^bc|d", {{Backspace, "a|d"}}},
    Row{"BackspaceWord", "foo bar|", {{WordBackspace, "foo |"}, {WordBackspace, "|"}}},
    Row{"BackspaceWordFromInside", "foo ba|r", {{WordBackspace, "foo |r"}}},
    Row{"BackspaceWordAtLineStart", "ab\r\n|cd", {{WordBackspace, "ab|cd"}}},
    Row{"BackspaceWordSelection", "a^bc|d", {{WordBackspace, "a|d"}}},
    Row{"DeleteChar", "a|bc", {{Delete, "a|c"}}},
    Row{"DeleteBreak", "a|\r\nb", {{Delete, "a|b"}}},
    Row{"DeleteAtEnd", "ab|", {{Delete, "ab|"}, {WordDelete, "ab|"}}},
    Row{"DeleteSelection", "a|bc^d", {{Delete, "a|d"}}},
    Row{"DeleteWord", "|foo bar", {{WordDelete, "|bar"}, {WordDelete, "|"}}},
    Row{"DeleteWordAtLineEnd", "ab|\r\ncd", {{WordDelete, "ab|cd"}}},
    Row{"RemoveSelection", "a^bc|d", {{Remove, "a|d"}}},
    Row{"RemoveWithoutSelection", "ab|", {{Remove, "ab|"}}},
    Row{"InsertAt", "abc|", {{InsertAt(1, "xy"), "axy|bc"}}},
    Row{"InsertAtSelected", "abc|", {{InsertAt(1, "x\ny", true), "a^x\r\ny|bc"}}},
    Row{"InsertAtInsideBreakGoesBeforeIt", "a\r\nb|", {{InsertAt(2, "x"), "ax|\r\nb"}}},
    Row{"InsertAtPastEndAppends", "ab|", {{InsertAt(99, "c"), "abc|"}}},
    Row{"InsertAtNothing", "a|b", {{InsertAt(0, ""), "a|b"}}},
    Row{"MoveRangeForward", "ab cd|", {{MoveRange(0, 2, 5), " cd^ab|"}}},
    Row{"MoveRangeBackward", "ab cd|", {{MoveRange(3, 5, 0), "^cd|ab "}}},
    Row{"MoveRangeReversedEnds", "ab cd|", {{MoveRange(2, 0, 5), " cd^ab|"}}},
    Row{"MoveRangeIntoLineBelow", "ab\r\ncd|", {{MoveRange(0, 2, 6), "\r\ncd^ab|"}}},
    Row{"MoveRangeIntoLineAbove", "ab\r\ncd|", {{MoveRange(4, 6, 1), "a^cd|b\r\n"}}},
    Row{"MoveRangeOfABreak", "ab\r\ncd|", {{MoveRange(2, 4, 6), "abcd^\r\n|"}}},
    Row{"MoveRangeEndsOffBreakInside", "a\r\nbc|", {{MoveRange(2, 5, 0), "^\r\nbc|a"}}},
    Row{"MoveRangeOntoItselfRefused", "ab cd|", {
        {MoveRange(0, 2, 1, false), "ab cd|"},
        {MoveRange(0, 2, 2, false), "ab cd|"},
        {MoveRange(0, 2, 0, false), "ab cd|"},
        {MoveRange(3, 3, 0, false), "ab cd|"}}}),
    RowName{});

// The unit that was pressed stays selected through the drag. Dragging left of it therefore puts
// the anchor at its far end: with "bar" pressed in "foo bar baz", dragging to 1 selects "foo bar"
// from right to left. Coming back restores "bar". A blank is a unit of a single character, and at
// a line's end a double click finds nothing to select. A line includes its break, except the last
// one, which has none.
INSTANTIATE_TEST_SUITE_P(Mouse, EditCoreTest, testing::Values(
    Row{"ClickPlacesCaret", "abc|", {{Press(1), "a|bc"}}},
    Row{"ClickInsideBreakSnaps", "ab\r\ncd|", {{Press(3), "ab|\r\ncd"}}},
    Row{"ClickDragForwardAndBack", "abcd|", {{Press(1), "a|bcd"}, {Drag(3), "a^bc|d"}, {Drag(0), "|a^bcd"}}},
    Row{"ShiftClickExtends", "a|bcd", {{Press(3, Unit::Char, true), "a^bc|d"}, {Drag(0), "|a^bcd"}}},
    Row{"DoubleClickSelectsWord", "foo bar baz|", {{Press(5, Unit::Word), "foo ^bar| baz"}}},
    Row{"DoubleClickOnBlankSelectsIt", "a  b|", {{Press(1, Unit::Word), "a^ | b"}}},
    Row{"DoubleClickAtLineEndSelectsNothing", "ab\r\ncd|", {{Press(2, Unit::Word), "ab|\r\ncd"}}},
    Row{"WordDragBothWays", "foo bar baz|", {
        {Press(5, Unit::Word), "foo ^bar| baz"},
        {Drag(9), "foo ^bar baz|"},
        {Drag(7), "foo ^bar| baz"},
        {Drag(1), "|foo bar^ baz"},
        {Drag(4), "foo ^bar| baz"}}},
    Row{"WordDragOntoBlanks", "ab  cd  ef|", {
        {Press(4, Unit::Word), "ab  ^cd|  ef"},
        {Drag(7), "ab  ^cd  |ef"},
        {Drag(3), "ab | cd^  ef"}}},
    Row{"WordDragAcrossLines", "ab cd\r\nef gh|", {
        {Press(3, Unit::Word), "ab ^cd|\r\nef gh"},
        {Drag(11), "ab ^cd\r\nef gh|"},
        {Drag(0), "|ab cd^\r\nef gh"}}},
    Row{"TripleClickSelectsLineWithBreak", "ab\r\ncd\r\nef|", {{Press(5, Unit::Line), "ab\r\n^cd\r\n|ef"}}},
    Row{"TripleClickOnLastLine", "ab\r\ncd\r\nef|", {{Press(9, Unit::Line), "ab\r\ncd\r\n^ef|"}}},
    Row{"LineDragBothWays", "ab\r\ncd\r\nef|", {
        {Press(5, Unit::Line), "ab\r\n^cd\r\n|ef"},
        {Drag(9), "ab\r\n^cd\r\nef|"},
        {Drag(1), "|ab\r\ncd\r\n^ef"},
        {Drag(4), "ab\r\n^cd\r\n|ef"}}},
    Row{"ShiftDoubleClickExtendsByWords", "a|bc def", {
        {Press(5, Unit::Word, true), "a^bc def|"},
        {Drag(0), "|a^bc def"}}},
    Row{"DragAfterSelectingExtendsFromAnchor", "abcd|", {
        {Press(1, Unit::Word), "^abcd|"},
        {Select(1, 2), "a^b|cd"},
        {Drag(4), "a^bcd|"}}}),
    RowName{});

// Typed keys form steps that end after a word's blank, so "ab cd" is undone to "ab " and then to
// nothing. Replacing a selection belongs to the first typed step. A caret move closes the step
// even if the caret returns to where it was, but a press that moves nothing does not. Runs of
// Backspace or Delete are gathered, word deletes are not. A move is one step although it removes
// and inserts, and redoing it brings back the text without the selection.
INSTANTIATE_TEST_SUITE_P(Undo, EditCoreTest, testing::Values(
    Row{"TypingUndoneByWord", "|", {
        {Keys("ab cd"), "ab cd|"},
        {Undo(), "ab |"},
        {Undo(), "|"},
        {Undo(false), "|"},
        {Redo(), "ab |"},
        {Redo(), "ab cd|"},
        {Redo(false), "ab cd|"}}},
    Row{"SelectAllTypedOverUndoneAtOnce", "abc|", {
        {SelectAll, "^abc|"},
        {Keys("neu"), "neu|"},
        {Undo(), "abc|"},
        {Redo(), "neu|"}}},
    Row{"SelectionTypedOverUndoneWithTheWord", "ab cd ef|", {
        {Select(3, 5), "ab ^cd| ef"},
        {Keys("xy z"), "ab xy z| ef"},
        {Undo(), "ab xy | ef"},
        {Undo(), "ab cd| ef"}}},
    Row{"BackspacesUndoneAtOnce", "abc|", {
        {Backspace, "ab|"},
        {Backspace, "a|"},
        {Backspace, "|"},
        {Undo(), "abc|"},
        {Redo(), "|"}}},
    Row{"DeletesUndoneAtOnce", "|abc", {{Delete, "|bc"}, {Delete, "|c"}, {Undo(), "ab|c"}}},
    Row{"WordDeletesAreStepsOfTheirOwn", "ab cd|", {
        {WordBackspace, "ab |"},
        {WordBackspace, "|"},
        {Undo(), "ab |"},
        {Undo(), "ab cd|"}}},
    Row{"MoveUndoneAndRedoneInOneStep", "ab cd|", {
        {MoveRange(0, 2, 5), " cd^ab|"},
        {Undo(), "ab| cd"},
        {Redo(), " cdab|"},
        {Undo(), "ab| cd"},
        {Undo(false), "ab| cd"}}},
    Row{"MoveBackwardUndone", "ab\r\ncd|", {
        {MoveRange(4, 6, 0), "^cd|ab\r\n"},
        {Undo(), "ab\r\ncd|"},
        {Redo(), "cd|ab\r\n"}}},
    Row{"StepsBeforeAMoveStayApart", "|", {
        {Keys("ab"), "ab|"},
        {MoveRange(0, 1, 2), "b^a|"},
        {Undo(), "a|b"},
        {Undo(), "|"},
        {Redo(), "ab|"},
        {Redo(), "ba|"}}},
    Row{"CaretMoveEndsTyping", "|", {
        {Keys("ab"), "ab|"},
        {Go(Move::CharLeft), "a|b"},
        {Go(Move::CharRight), "ab|"},
        {Keys("c"), "abc|"},
        {Undo(), "ab|"},
        {Undo(), "|"}}},
    Row{"PressThatMovesNothingKeepsTyping", "|", {
        {Keys("ab"), "ab|"},
        {Press(2), "ab|"},
        {Keys("c"), "abc|"},
        {Undo(), "|"}}},
    Row{"PressElsewhereEndsTyping", "|", {
        {Keys("ab"), "ab|"},
        {Press(0), "|ab"},
        {Press(2), "ab|"},
        {Keys("c"), "abc|"},
        {Undo(), "ab|"}}},
    Row{"SelectAllEndsTyping", "|", {
        {Keys("ab"), "ab|"},
        {SelectAll, "^ab|"},
        {Go(Move::CharRight), "ab|"},
        {Keys("c"), "abc|"},
        {Undo(), "ab|"}}},
    Row{"PasteIsAStepOfItsOwn", "|", {
        {Keys("ab"), "ab|"},
        {Paste("X"), "abX|"},
        {Keys("c"), "abXc|"},
        {Undo(), "abX|"},
        {Undo(), "ab|"},
        {Undo(), "|"}}},
    Row{"InsertAtIsAStepOfItsOwn", "|", {
        {Keys("ab"), "ab|"},
        {InsertAt(2, "X"), "abX|"},
        {Keys("c"), "abXc|"},
        {Undo(), "abX|"},
        {Undo(), "ab|"}}},
    Row{"PasteOverAllUndone", "abc|", {{SelectAll, "^abc|"}, {Paste("xy"), "xy|"}, {Undo(), "abc|"}, {Redo(), "xy|"}}},
    Row{"TypingAfterUndoIsANewStep", "|", {
        {Keys("ab"), "ab|"},
        {Undo(), "|"},
        {Keys("c"), "c|"},
        {Redo(false), "c|"},
        {Undo(), "|"}}},
    Row{"UndoRestoresRemovedBreak", "a\r\n|b", {{Backspace, "a|b"}, {Undo(), "a\r\n|b"}, {Redo(), "a|b"}}}),
    RowName{});
// clang-format on

// ---- UTF-8: characters are grapheme clusters -------------------------------------------------

class EditCoreUtf8Test : public testing::TestWithParam<Row> {};

// The same walk through the steps as for EditCoreTest, but only the visible state is checked. The
// core is set up here because CoreOf works without character rules.
TEST_P(EditCoreUtf8Test, StepsGiveTheirStates) {
  const Row& row = GetParam();
  const State state = Parse(row.before);
  EditCore core;
  // With the rules in place, the selection set below is snapped to whole clusters, not just out of
  // breaks.
  core.SetCharacterRules(&ui::Utf8CharacterRules());
  core.SetText(state.text);
  core.SetSelection(state.anchor, state.caret);
  core.TakeChanges();
  ASSERT_EQ(Marked(core), row.before) << "the row's start";
  for (std::size_t i = 0; i < row.steps.size(); ++i) {
    row.steps[i].command(core);
    EXPECT_EQ(Marked(core), row.steps[i].after) << "after step " << i + 1;
  }
}

// These are macros and not constants so that they join with the literals around them, as in "a|"
// THUMB "b". Each literal ends its own hex escapes before the joining, so a letter after them is
// not read as another hex digit.
#define THUMB "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"  // thumbs up, medium skin tone: 8 bytes, one character
// Three bytes for one character, so a step over it or a Backspace must move by 3 and never leave
// the mark behind on its own.
#define E_ACUTE "e\xCC\x81"                       // e + combining acute
#define ZHONG "\xE4\xB8\xAD"
// With ZHONG before it, this takes bytes 3 to 6. Moving down from column 4 of "abcd" therefore
// lands inside it and snaps back to 3.
#define WEN "\xE6\x96\x87"
// A flag is a pair of regional indicators of four bytes each. Two flags in a row are four
// indicators, and a step from either side must split them two and two.
#define FLAG_DE "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"
#define FLAG_FR "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"
// Three emoji of four bytes, held together by two zero-width joiners of three bytes: 18 bytes that
// count as one character.
#define FAMILY "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"

// This puts clusters far from the line's start, where a step backward must still find their true
// beginnings.
const std::string LongX(3000, 'x');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Utf8, EditCoreUtf8Test, testing::Values(
    Row{"EmojiWithModifierIsOneStep", "a|" THUMB "b", {
        {Go(Move::CharRight), "a" THUMB "|b"},
        {Go(Move::CharLeft), "a|" THUMB "b"}}},
    Row{"CombiningMarkJoinsItsLetter", "|" E_ACUTE "x", {
        {Go(Move::CharRight), E_ACUTE "|x"},
        {Go(Move::CharLeft), "|" E_ACUTE "x"},
        {Delete, "|x"}}},
    Row{"CjkOneCharacterEach", "|" ZHONG WEN, {
        {Go(Move::CharRight), ZHONG "|" WEN},
        {Go(Move::CharRight), ZHONG WEN "|"},
        {Backspace, ZHONG "|"}}},
    Row{"ZwjSequenceIsOneStep", "|" FAMILY "a", {{Go(Move::CharRight), FAMILY "|a"}, {Backspace, "|a"}}},
    Row{"FlagsPairUp", "|" FLAG_DE FLAG_FR, {
        {Go(Move::CharRight), FLAG_DE "|" FLAG_FR},
        {Go(Move::DocumentEnd), FLAG_DE FLAG_FR "|"},
        {Go(Move::CharLeft), FLAG_DE "|" FLAG_FR}}},
    // E4 B8 starts a three-byte character that never ends: one ill-formed character.
    Row{"IllFormedSubpartIsOneCharacter", "|\xE4\xB8x\xFF\xFE", {
        {Go(Move::CharRight), "\xE4\xB8|x\xFF\xFE"},
        {Go(Move::CharRight), "\xE4\xB8x|\xFF\xFE"},
        {Go(Move::CharRight), "\xE4\xB8x\xFF|\xFE"},
        {Backspace, "\xE4\xB8x|\xFE"}}},
    Row{"IllFormedByteJoinsNoMark", "|e\xCC\x81\x80" "a", {{Go(Move::CharRight), "e\xCC\x81|\x80" "a"}}},
    // U+0600, a prepended sign, joins the digit after it.
    Row{"PrependedSignJoinsItsDigit", "\xD8\x80" "1|", {{Go(Move::CharLeft), "|\xD8\x80" "1"}}},
    Row{"CrLfStaysOne", ZHONG "|\r\n" WEN, {
        {Go(Move::CharRight), ZHONG "\r\n|" WEN},
        {Go(Move::CharLeft), ZHONG "|\r\n" WEN},
        {Delete, ZHONG "|" WEN}}},
    Row{"ShiftLeftSelectsByCluster", "a" THUMB "|", {
        {Extend(Move::CharLeft), "a|" THUMB "^"},
        {Extend(Move::CharLeft), "|a" THUMB "^"}}},
    Row{"BackspaceTakesTheWholeCluster", "a" THUMB E_ACUTE "|", {{Backspace, "a" THUMB "|"}, {Backspace, "a|"}}},
    Row{"SelectionSnapsInsideACluster", "|a" THUMB "b", {{Select(3, 5), "a|" THUMB "b"}}},
    Row{"VerticalSnapsToACharacter", "abcd|\r\n" ZHONG WEN, {{Go(Move::LineDown), "abcd\r\n" ZHONG "|" WEN}}},
    Row{"WordsOfOtherScripts",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80|", {
        {Go(Move::WordLeft), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 |\xD0\xBC\xD0\xB8\xD1\x80"},
        {Go(Move::WordLeft), "|\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80"},
        {Go(Move::WordRight), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 |\xD0\xBC\xD0\xB8\xD1\x80"}}},
    Row{"EmojiIsNoWordCharacter", "ab" THUMB "cd|", {{Go(Move::WordLeft), "ab" THUMB "|cd"}, {WordBackspace, "|cd"}}},
    Row{"CombinedLetterIsAWordCharacter", "|x caf" E_ACUTE " y", {
        {Press(4, Unit::Word), "x ^caf" E_ACUTE "| y"}}},
    Row{"CjkWordByDoubleClick", "|(" ZHONG WEN ")", {{Press(4, Unit::Word), "(^" ZHONG WEN "|)"}}},
    // An edit that joins characters leaves the caret after the character it made.
    Row{"LetterTypedBeforeAMark", "|\xCC\x81x", {{TypeText("e"), E_ACUTE "|x"}, {Undo(), "|\xCC\x81x"}}},
    Row{"RemovalJoinsALetterAndAMark", "e\t|\xCC\x81", {{Backspace, E_ACUTE "|"}}},
    Row{"InsertedSelectedTextTakesTheWholeCharacter", "e|", {{InsertAt(1, "\xCC\x81y", true), "^" E_ACUTE "y|"}}},
    Row{"FarIntoALongLine", LongX + THUMB E_ACUTE "|" + THUMB, {
        {Go(Move::CharLeft), LongX + THUMB "|" E_ACUTE THUMB},
        {Go(Move::CharLeft), LongX + "|" THUMB E_ACUTE THUMB},
        {Go(Move::CharRight), LongX + THUMB "|" E_ACUTE THUMB},
        {Go(Move::LineEnd), LongX + THUMB E_ACUTE THUMB "|"},
        {Go(Move::CharLeft), LongX + THUMB E_ACUTE "|" THUMB}}}),
    RowName{});
// clang-format on

TEST(EditCoreUtf8, RulesSetLaterMoveTheCaretToABoundary) {
  EditCore core;
  core.SetText("a" THUMB "b");
  // The emoji fills bytes 1 to 8. Without rules both 3 and 6 are accepted, although they lie
  // inside it.
  core.SetSelection(3, 6);  // one byte a character: inside the emoji
  // Setting the rules snaps both ends back to 1, the emoji's start, so the selection collapses.
  core.SetCharacterRules(&ui::Utf8CharacterRules());
  EXPECT_EQ(core.Anchor(), 1u);
  EXPECT_EQ(core.Caret(), 1u);
  // From inside a character the next boundary is its end, the previous one its start.
  EXPECT_EQ(core.NextBoundary(3), 9u);
  EXPECT_EQ(core.PreviousBoundary(3), 1u);
  // A null pointer brings back the one-byte characters, and position 3 is accepted again.
  core.SetCharacterRules(nullptr);
  core.SetSelection(3, 3);
  EXPECT_EQ(core.Caret(), 3u);
}

// Text of the code page's repertoire, in UTF-8, has the code page's words and characters.
TEST(EditCoreUtf8, CodePageRepertoireMovesAsInTheCodePage) {
  // The sample mixes letters, digits and signs from both halves of the code page. 0xBD counts as a
  // word character and 0xD7 does not, so the word moves have something to disagree about. It is
  // split after \xDF because the following e would be read as part of the escape.
  const std::string cp =
      "Gr\xFC\xDF"
      "e, K\xF6ln \x80 5\xBD _x\xD7y";
  std::string utf8;
  std::vector<Pos> at{0};  // the UTF-8 offset of each code page byte's position
  for (const char c : cp) {
    // A signed char would make the bytes from 0x80 on negative, and they would pass for ASCII in
    // the test below.
    const auto b = static_cast<unsigned char>(c);
    // The sample's bytes other than 0x80 have the same number in Unicode, so two UTF-8 bytes can
    // be computed from them: 0xFC gives 0xC0 | 3 = C3 and 0x80 | 0x3C = BC. A byte from 0x82 to
    // 0x9F added to the sample would mostly need a case of its own, as the euro sign has.
    if (b < 0x80)
      utf8 += c;
    else if (b == 0x80)
      utf8 += "\xE2\x82\xAC";
    else
      utf8 += {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
    // With the leading 0 the list has one entry more than cp has bytes, so the position behind the
    // last byte can be looked up too.
    at.push_back(utf8.size());
  }
  EditCore a, b;
  a.SetText(cp);
  b.SetCharacterRules(&ui::Utf8CharacterRules());
  b.SetText(utf8);
  // The sample is a single line and none of these moves needs a layout, so the two cores can
  // differ only in their character rules.
  for (const Move move : {Move::CharRight, Move::WordRight, Move::CharLeft, Move::WordLeft}) {
    for (Pos p = 0; p <= cp.size(); ++p) {
      a.SetSelection(p, p);
      b.SetSelection(at[p], at[p]);
      a.Apply(move, false);
      b.Apply(move, false);
      // The caret of the first core is translated into a UTF-8 offset, as the two texts have
      // different lengths.
      EXPECT_EQ(at[a.Caret()], b.Caret()) << "move " << static_cast<int>(move) << " from " << p;
    }
  }
}

// ---- Characters and words -------------------------------------------------------------------

TEST(EditCoreWords, WordBytesAreTheLettersAndDigitsOfTheCodePage) {
  std::string words = "_";
  // Both ends are included, and the int counter lets the range up to 0xFF end without wrapping.
  const auto add = [&](int from, int to) {
    for (int b = from; b <= to; ++b) words += static_cast<char>(b);
  };
  add('0', '9');
  add('A', 'Z');
  add('a', 'z');
  // Single word bytes between the signs: letters such as 0x8A, the modifier letter 0x88, the
  // superscript digits 0xB2, 0xB3 and 0xB9, and the ordinals 0xAA and 0xBA.
  for (const int b : {0x83, 0x88, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB2, 0xB3, 0xB5, 0xB9, 0xBA})
    add(b, b);
  add(0xBC, 0xBE);
  // The ranges from here on leave out 0xD7 and 0xF7, the multiplication and division signs, which
  // sit among the letters.
  add(0xC0, 0xD6);
  add(0xD8, 0xF6);
  add(0xF8, 0xFF);
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    // The search covers only the characters put into the string, so byte 0 is not found by way of
    // the terminator.
    EXPECT_EQ(EditCore::IsWordByte(byte), words.find(byte) != std::string::npos) << "byte " << b;
  }
}

TEST(EditCoreWords, BoundariesStepOverCrLfAsOne) {
  EditCore core;
  // The breaks take bytes 1 to 2 and 3 to 4, and the text ends at 6. Position 2 is inside the
  // first break, so it goes on to 3 and back to 1.
  core.SetText("a\r\n\r\nb");
  // pos: next, previous, snapped
  const std::vector<std::vector<Pos>> expected = {{1, 0, 0}, {3, 0, 1}, {3, 1, 1}, {5, 1, 3},
                                                  {5, 3, 3}, {6, 3, 5}, {6, 5, 6}, {6, 6, 6}};
  // The table runs to 7, one past the text's end, where all three calls must answer 6.
  for (Pos pos = 0; pos < expected.size(); ++pos) {
    EXPECT_EQ(core.NextBoundary(pos), expected[pos][0]) << pos;
    EXPECT_EQ(core.PreviousBoundary(pos), expected[pos][1]) << pos;
    EXPECT_EQ(core.Snap(pos), expected[pos][2]) << pos;
  }
}

// ---- What changed -----------------------------------------------------------------------------

struct Change {
  Pos pos;
  std::size_t removed, inserted;
  std::string removedText;
  // The vectors of expected changes are compared with this, field by field. The order of changes
  // counts as well.
  bool operator==(const Change&) const = default;
};

void PrintTo(const Change& c, std::ostream* os) {
  *os << "{" << c.pos << ", -" << c.removed << ", +" << c.inserted << ", \"" << c.removedText << "\"}";
}

// Taking the changes empties the core's list, so each call returns just what happened since the
// last. The removed text can be moved out because the taken list is not used again.
std::vector<Change> Taken(EditCore& core) {
  std::vector<Change> changes;
  for (TextChange& c : core.TakeChanges()) changes.push_back({c.pos, c.removed, c.inserted, std::move(c.removedText)});
  return changes;
}

TEST(EditCoreChanges, EditsMovesAndUndoReportWhatChanged) {
  EditCore core = CoreOf("ab cd|");
  // This selects "b c", so the X typed next turns "ab cd" into "aXd": three bytes out and one in
  // at position 1.
  core.SetSelection(1, 4);
  core.Type("X");
  EXPECT_EQ(Taken(core), (std::vector<Change>{{1, 3, 1, "b c"}}));
  // Selecting changes no text and must report nothing.
  core.SetSelection(0, 2);  // "aX"
  EXPECT_TRUE(Taken(core).empty());
  // A move is reported as a removal followed by an insertion. The target 3 counts in "aXd", but
  // the insertion is reported at 1, since the two bytes before it are already gone.
  ASSERT_TRUE(core.MoveRange(0, 2, 3));
  ASSERT_EQ(core.Store().Text(), "daX");
  EXPECT_EQ(Taken(core), (std::vector<Change>{{0, 2, 0, "aX"}, {1, 0, 2, ""}}));
  // Undo reports the inverse of each change in reverse order: first the text leaves position 1,
  // then it returns at 0.
  ASSERT_TRUE(core.Undo());
  EXPECT_EQ(Taken(core), (std::vector<Change>{{1, 2, 0, "aX"}, {0, 0, 2, ""}}));
  ASSERT_TRUE(core.Redo());
  EXPECT_EQ(Taken(core), (std::vector<Change>{{0, 2, 0, "aX"}, {1, 0, 2, ""}}));
  ASSERT_TRUE(core.Undo());
  core.TakeChanges();
  // This second undo takes back the typing: the X goes out and the three selected bytes come in,
  // as one change.
  ASSERT_TRUE(core.Undo());
  EXPECT_EQ(Taken(core), (std::vector<Change>{{1, 1, 3, "X"}}));
  EXPECT_EQ(core.Store().Text(), "ab cd");
  // The count inserted is 2, because it is taken after the LF has become CR LF.
  core.InsertAt(5, "\n");
  EXPECT_EQ(Taken(core), (std::vector<Change>{{5, 0, 2, ""}}));
  core.DeleteBackward();
  EXPECT_EQ(Taken(core), (std::vector<Change>{{5, 2, 0, "\r\n"}}));
  // The edits made after the undo have dropped the steps that could be redone.
  EXPECT_FALSE(core.Redo());
  core.DeleteForward();  // at the end: nothing
  EXPECT_TRUE(Taken(core).empty());
}

TEST(EditCoreChanges, WholeTextChangesAndLargeRemovals) {
  EditCore core;
  core.SetText("abc");
  EXPECT_EQ(Taken(core), (std::vector<Change>{{0, 0, 3, ""}}));
  core.SelectAll();
  // The whole text is reported as replaced, 3 bytes by 4, without a search for common parts.
  core.Insert("x\ny");
  EXPECT_EQ(Taken(core), (std::vector<Change>{{0, 3, 4, "abc"}}));
  core.SetText("z");
  EXPECT_EQ(Taken(core), (std::vector<Change>{{0, 4, 1, "x\r\ny"}}));

  // One byte above the limit, so its removal is reported with the size alone.
  const std::string big(EditCore::MaxChangeText + 1, 'b');
  // The leading a stays behind, so this is a removal of a part and not of the whole text.
  core.SetText("a" + big);
  core.TakeChanges();
  core.SetSelection(1, big.size() + 1);
  core.RemoveSelection();
  EXPECT_EQ(Taken(core), (std::vector<Change>{{1, big.size(), 0, ""}}));
  // Nothing is taken between undo and redo, so both changes pile up in order. Undo can put the
  // bytes back even though the report left them out.
  core.Undo();
  core.Redo();
  EXPECT_EQ(Taken(core), (std::vector<Change>{{1, 0, big.size(), ""}, {1, big.size(), 0, ""}}));
  core.SetText("");
  EXPECT_EQ(Taken(core), (std::vector<Change>{{0, 1, 0, "a"}}));
  // Exactly at the limit the bytes are still there.
  core.InsertAt(0, big.substr(1));
  // The text just inserted is MaxChangeText bytes long, one less than big. Dropping the
  // insertion's report leaves only the removal that the undo makes.
  core.TakeChanges();
  core.Undo();
  EXPECT_EQ(Taken(core), (std::vector<Change>{{0, EditCore::MaxChangeText, 0, big.substr(1)}}));
}

}  // namespace
