// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/store/EditCore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zeilomat {

namespace {

using Pos = EditCore::Pos;

// Unicode's letters (L*) and numbers (N*) among the code page's characters, as QChar's
// isLetterOrNumber tells them, and '_'. 0x88 is U+02C6, a modifier letter; 0xAA and 0xBA are
// letters, the superscripts and fractions numbers. The five undefined bytes are C1 controls.
constexpr std::array<bool, 256> WordBytes = [] {
  // Starts all false, so a byte not named below separates words.
  std::array<bool, 256> table{};
  for (int b = '0'; b <= '9'; ++b) table[b] = true;
  for (int b = 'A'; b <= 'Z'; ++b) table[b] = true;
  for (int b = 'a'; b <= 'z'; ++b) table[b] = true;
  table['_'] = true;
  for (const int b :
       {0x83, 0x88, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB2, 0xB3, 0xB5, 0xB9, 0xBA, 0xBC, 0xBD, 0xBE})
    table[b] = true;
  for (int b = 0xC0; b <= 0xFF; ++b) table[b] = b != 0xD7 && b != 0xF7;  // but × and ÷
  return table;
}();

// Without a layout (tools, tests) x is the byte column, and a page this many lines.
constexpr std::size_t PageWithoutLayout = 10;

double XOf(const LineLayout* layout, std::string_view line, std::size_t column) {
  return layout ? layout->XOf(line, column) : static_cast<double>(column);
}

// Without a layout x is rounded and held within the line: in a line of 5 bytes 2.5 gives 3, -1
// gives 0 and 9 gives 5. The result may lie inside a character, which is why Vertical snaps it.
std::size_t ColumnAt(const LineLayout* layout, std::string_view line, double x) {
  if (layout) return std::min(layout->ColumnAt(line, x), line.size());
  return std::min(static_cast<std::size_t>(std::max(0.0, std::round(x))), line.size());
}

}  // namespace

EditCore::EditCore() = default;

void EditCore::SetText(std::string bytes) {
  const std::size_t old = store_.Size();
  // The old bytes have to be copied before the store drops them. The inserted length further down
  // is read from the store, as `bytes` has been moved from by then.
  std::string removedText = ChangeText(0, old);
  store_.SetText(std::move(bytes));
  caret_ = anchor_ = 0;
  preferredX_ = -1;
  pressUnit_ = Unit::Char;
  Report(0, old, store_.Size(), std::move(removedText));
}

// ---- Characters and words

std::string EditCore::Around(Pos pos, Pos& from) const {
  const std::size_t line = store_.LineOf(pos);
  const Pos start = store_.LineStart(line), end = start + store_.LineLength(line);
  // For a line starting at 5000, pos 7000 gives from 5976 and pos 5500 gives 5000. The bound keeps
  // the cost of a step steady in very long lines. Comparing the distance first avoids going below
  // 0 for a small pos.
  from = pos - start > Reach ? pos - Reach : start;
  return store_.Mid(from, std::min(end, pos + Reach) - from);
}

namespace {
// char may be signed, and then byte 0xE9 would be negative and pass as ASCII without the cast.
bool Ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }
}  // namespace

// Cheap tests on the two neighbouring bytes settle most plain text; the rules are asked when one
// of them is not ASCII. A position past the end is no boundary, so that Snap brings it back to the
// end.
bool EditCore::IsBoundary(Pos pos) const {
  if (pos > store_.Size()) return false;
  if (pos == 0) return true;
  const char before = store_.At(pos - 1);
  // Between the CR and the LF of a break there is no boundary, with or without rules.
  if (before == '\r') return false;
  if (pos == store_.Size()) return true;
  const char after = store_.At(pos);
  // Two ASCII bytes never join, and a break ends every character.
  if (!rules_ || (Ascii(before) && Ascii(after)) || before == '\n' || after == '\r') return true;
  Pos from = 0;
  const std::string text = Around(pos, from);
  return rules_->IsBoundary(text, pos - from);
}

EditCore::Pos EditCore::NextBoundary(Pos pos) const {
  const Pos size = store_.Size();
  if (pos >= size) return size;
  // From inside a CR LF the LF's end is next; the text has no CR without its LF.
  const char c = store_.At(pos);
  if (c == '\r') return pos + 2;
  // A break ends every character (and from between CR and LF the LF's end is next).
  if (!rules_ || c == '\n' || (Ascii(c) && Ascii(store_.At(pos + 1)))) return pos + 1;
  Pos from = 0;
  const std::string text = Around(pos, from);
  std::size_t at = pos - from;
  // From inside a character, its end is next.
  if (!rules_->IsBoundary(text, at)) at = rules_->Previous(text, at);
  // In UTF-8 "aé" (3 bytes) pos 2 lies inside the é: `at` first goes back to 1, and the boundary
  // after that is 3.
  return from + rules_->Next(text, at);
}

EditCore::Pos EditCore::PreviousBoundary(Pos pos) const {
  const Pos size = store_.Size();
  if (pos > size) return size;
  if (pos == 0) return 0;
  // At pos 1 there is no second byte. '\n' in its place is ASCII and no CR, so no pair is seen.
  const char b1 = store_.At(pos - 1), b2 = pos >= 2 ? store_.At(pos - 2) : '\n';
  // In "a\r\nb" this goes from 3 to 1, over both bytes of the break.
  if (b1 == '\n' && b2 == '\r') return pos - 2;
  if (!rules_ || (Ascii(b1) && Ascii(b2))) return pos - 1;
  Pos from = 0;
  const std::string text = Around(pos, from);
  if (pos == from) return pos - 1;  // at a line's start: the break before it is handled above
  return from + rules_->Previous(text, pos - from);
}

void EditCore::SetCharacterRules(const CharacterRules* rules) {
  // The new rules have to be in place first, because Snap asks them. If a position moves, Place
  // also ends the typing step.
  rules_ = rules;
  Select(Snap(anchor_), Snap(caret_));
}

EditCore::Pos EditCore::Snap(Pos pos) const { return IsBoundary(pos) ? pos : PreviousBoundary(pos); }

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
bool EditCore::IsWordByte(char byte) { return WordBytes[static_cast<unsigned char>(byte)]; }

bool EditCore::IsWordAt(Pos pos) const {
  const char byte = store_.At(pos);
  if (!rules_ || Ascii(byte)) return IsWordByte(byte);
  // A UTF-8 code point has at most 4 bytes, so this is enough for the first one, which decides for
  // the whole character.
  return rules_->IsWord(store_.Mid(pos, 4));
}

// Goes back first over what is not a word, then over the word. In "foo, bar" 8 leads to 5, and 5
// over the space and the comma to 0.
EditCore::Pos EditCore::WordLeft(Pos pos) const {
  pos = Snap(pos);
  const Pos start = store_.LineStart(store_.LineOf(pos));
  // At a line's start only the break is crossed, so the caret lands at the end of the line before.
  if (pos == start) return PreviousBoundary(pos);
  const auto wordBefore = [&](Pos p) { return IsWordAt(PreviousBoundary(p)); };
  while (pos > start && !wordBefore(pos)) pos = PreviousBoundary(pos);
  while (pos > start && wordBefore(pos)) pos = PreviousBoundary(pos);
  return pos;
}

// Mirrors WordLeft but ends at a word's start: in "foo, bar" 0 leads over the word, the comma and
// the space to 5, and 5 to the line's end at 8.
EditCore::Pos EditCore::WordRight(Pos pos) const {
  pos = Snap(pos);
  const std::size_t line = store_.LineOf(pos);
  const Pos end = store_.LineStart(line) + store_.LineLength(line);
  if (pos >= end) return NextBoundary(pos);
  while (pos < end && IsWordAt(pos)) pos = NextBoundary(pos);
  while (pos < end && !IsWordAt(pos)) pos = NextBoundary(pos);
  return pos;
}

void EditCore::WordAt(Pos pos, Pos& from, Pos& to) const {
  pos = Snap(pos);
  const std::size_t line = store_.LineOf(pos);
  const Pos start = store_.LineStart(line), end = start + store_.LineLength(line);
  from = to = pos;
  // Returns before IsWordAt would read a byte of the break or one past the text.
  if (pos >= end) return;
  if (!IsWordAt(pos)) {
    to = NextBoundary(pos);
    return;
  }
  while (from > start && IsWordAt(PreviousBoundary(from))) from = PreviousBoundary(from);
  while (to < end && IsWordAt(to)) to = NextBoundary(to);
}

void EditCore::LineAt(Pos pos, Pos& from, Pos& to) const {
  const std::size_t line = store_.LineOf(Snap(pos));
  from = store_.LineStart(line);
  // The last line has no break, so it ends with the text.
  to = line + 1 < store_.LineCount() ? store_.LineStart(line + 1) : store_.Size();
}

// ---- Caret and selection

std::string EditCore::SelectedBytes() const { return store_.Mid(SelectionStart(), SelectionEnd() - SelectionStart()); }

void EditCore::Place(Pos anchor, Pos caret) {
  // Setting the same positions again leaves the typing step open, so a move that goes nowhere does
  // not split an undo step. pressUnit_ stays untouched because DragTo comes through here and needs
  // it for the next drag.
  if (anchor != anchor_ || caret != caret_) store_.EndTyping();
  anchor_ = anchor;
  caret_ = caret;
  preferredX_ = -1;
}

void EditCore::Select(Pos anchor, Pos caret) {
  Place(anchor, caret);
  pressUnit_ = Unit::Char;
}

void EditCore::SetSelection(Pos anchor, Pos caret) { Select(Snap(anchor), Snap(caret)); }

void EditCore::SelectAll() { Select(0, store_.Size()); }

void EditCore::Apply(Move move, bool keepAnchor, const LineLayout* layout) {
  const std::size_t line = store_.LineOf(caret_);
  Pos to = caret_;
  bool vertical = false;
  switch (move) {
    case Move::CharLeft:
      to = !keepAnchor && HasSelection() ? SelectionStart() : PreviousBoundary(caret_);
      break;
    case Move::CharRight:
      to = !keepAnchor && HasSelection() ? SelectionEnd() : NextBoundary(caret_);
      break;
    case Move::WordLeft:
      to = WordLeft(caret_);
      break;
    case Move::WordRight:
      to = WordRight(caret_);
      break;
    case Move::LineStart:
      to = store_.LineStart(line);
      break;
    case Move::LineEnd:
      to = store_.LineStart(line) + store_.LineLength(line);
      break;
    case Move::LineUp:
    case Move::LineDown:
    case Move::PageUp:
    case Move::PageDown: {
      const bool down = move == Move::LineDown || move == Move::PageDown;
      std::size_t lines = 1;
      if (move == Move::PageUp || move == Move::PageDown)
        lines = std::max<std::size_t>(1, layout ? layout->PageLines() : PageWithoutLayout);
      to = Vertical(down, lines, layout);
      vertical = true;
      break;
    }
    case Move::DocumentStart:
      to = 0;
      break;
    case Move::DocumentEnd:
      to = store_.Size();
      break;
  }
  // Select clears preferredX_ through Place, so a vertical move saves the x and puts it back;
  // after other moves it stays cleared.
  const double x = preferredX_;
  Select(keepAnchor ? anchor_ : to, to);
  if (vertical) preferredX_ = x;
}

// Up and down go to the boundary nearest to the x the first of them started from; off the first
// line up to the text's start, off the last down to its end.
EditCore::Pos EditCore::Vertical(bool down, std::size_t lines, const LineLayout* layout) {
  std::string scratch;
  const std::size_t line = store_.LineOf(caret_);
  // Set before the early returns, so Up from column 5 of the first line goes to 0 and Down then to
  // column 5 of the second. Likewise, without a layout, column 8 leads through a line of 3 bytes
  // to column 3 and in a longer line back to 8.
  if (preferredX_ < 0) preferredX_ = XOf(layout, store_.Line(line, scratch), caret_ - store_.LineStart(line));
  const std::size_t last = store_.LineCount() - 1;
  if (!down && line == 0) return 0;
  if (down && line == last) return store_.Size();
  const std::size_t target = down ? line + std::min(lines, last - line) : line - std::min(lines, line);
  const std::string_view text = store_.Line(target, scratch);
  return Snap(store_.LineStart(target) + ColumnAt(layout, text, preferredX_));
}

void EditCore::PressAt(Pos pos, Unit unit, bool extend) {
  pos = Snap(pos);
  // The unit has to be set before DragTo, which chooses by it.
  pressUnit_ = unit;
  if (extend) {
    // From the anchor, as if the press had selected nothing there.
    pressFrom_ = pressTo_ = anchor_;
  } else if (unit == Unit::Word) {
    WordAt(pos, pressFrom_, pressTo_);
  } else if (unit == Unit::Line) {
    LineAt(pos, pressFrom_, pressTo_);
  } else {
    pressFrom_ = pressTo_ = pos;
  }
  // A plain click sets both ends itself, since DragTo would keep the old anchor for Unit::Char.
  // For a word or line, DragTo at the pressed place selects the whole of it.
  if (unit == Unit::Char && !extend) return Place(pos, pos);
  DragTo(pos);
}

void EditCore::DragTo(Pos pos) {
  pos = Snap(pos);
  if (pressUnit_ == Unit::Char) return Place(anchor_, pos);
  Pos from = pos, to = pos;
  if (pressUnit_ == Unit::Word)
    WordAt(pos, from, to);
  else
    LineAt(pos, from, to);
  // The pressed unit stays selected whichever way the drag goes, so the anchor changes sides. In
  // "one two three" with "two" pressed (4 to 7), a drag to 1 gives anchor 7 and caret 0, one to 9
  // gives anchor 4 and caret 13.
  if (pos < pressFrom_)
    Place(pressTo_, from);
  else if (pos > pressTo_)
    Place(pressFrom_, to);
  else
    Place(pressFrom_, pressTo_);
}

// ---- Edits

std::string EditCore::ChangeText(Pos from, Pos to) const {
  // Call it before the store changes, while the bytes are still there.
  return to - from <= MaxChangeText ? store_.Mid(from, to - from) : std::string();
}

void EditCore::Report(Pos pos, std::size_t removed, std::size_t inserted, std::string removedText) {
  changes_.push_back({pos, removed, inserted, std::move(removedText)});
}

EditCore::Pos EditCore::Edit(Pos from, Pos to, std::string_view bytes, Merge merge) {
  // Nothing removed and nothing inserted makes neither an undo record nor a report, as for
  // Backspace at the text's start.
  if (from == to && bytes.empty()) return from;
  std::string removedText = ChangeText(from, to);
  const Pos end = store_.Replace(from, to, bytes, merge);
  // The inserted length comes from the end the store returned, not from bytes.size().
  Report(from, to - from, end - from, std::move(removedText));
  return end;
}

void EditCore::Forget() {
  preferredX_ = -1;
  pressUnit_ = Unit::Char;
}

void EditCore::Edited(Pos anchor, Pos caret) {
  // An edit can join characters around it (a mark typed after a letter, a letter typed before a
  // mark): the caret goes to the end of the character it would be inside, a selection's start to
  // its start.
  if (rules_) {
    // If the text starts with a combining mark of 2 bytes and "e" is typed before it, the caret at
    // 1 is inside the joined character and goes to 3.
    const auto forward = [&](Pos p) { return IsBoundary(p) ? p : NextBoundary(p); };
    anchor = anchor == caret ? forward(anchor) : Snap(anchor);
    caret = forward(caret);
  }
  // Set directly and not through Place, whose EndTyping would make each typed character an undo
  // step of its own.
  anchor_ = anchor;
  caret_ = caret;
  Forget();
}

void EditCore::Type(std::string_view bytes) {
  // Empty input leaves the selection standing, where Insert with no bytes deletes it.
  if (bytes.empty()) return Forget();
  const Pos end = Edit(SelectionStart(), SelectionEnd(), bytes, Merge::Typing);
  Edited(end, end);
}

void EditCore::Insert(std::string bytes) {
  const Pos size = store_.Size();
  // Also true for an empty text, where both ends are 0.
  if (SelectionStart() == 0 && SelectionEnd() == size) {
    if (bytes.empty() && size == 0) return Forget();
    std::string removedText = ChangeText(0, size);
    const Pos end = store_.ReplaceAll(std::move(bytes));
    Report(0, size, store_.Size(), std::move(removedText));
    return Edited(end, end);
  }
  const Pos end = Edit(SelectionStart(), SelectionEnd(), bytes, Merge::None);
  Edited(end, end);
}

// Single characters join as typing does; a word at a time, each is a step of its own.
void EditCore::DeleteBackward(bool word) {
  if (HasSelection()) return RemoveSelection();
  // At a line's start this takes the whole break, CR and LF together. At the text's start the
  // range is empty and Edit does nothing.
  const Pos from = word ? WordLeft(caret_) : PreviousBoundary(caret_);
  const Pos end = Edit(from, caret_, {}, word ? Merge::None : Merge::Typing);
  Edited(end, end);
}

void EditCore::DeleteForward(bool word) {
  if (HasSelection()) return RemoveSelection();
  const Pos to = word ? WordRight(caret_) : NextBoundary(caret_);
  const Pos end = Edit(caret_, to, {}, word ? Merge::None : Merge::Typing);
  Edited(end, end);
}

void EditCore::RemoveSelection() {
  const Pos end = Edit(SelectionStart(), SelectionEnd(), {}, Merge::None);
  Edited(end, end);
}

// The present selection is not replaced; its bytes stay and just the marking goes.
void EditCore::InsertAt(Pos pos, std::string_view bytes, bool select) {
  if (bytes.empty()) return Forget();
  pos = Snap(pos);
  const Pos end = Edit(pos, pos, bytes, Merge::None);
  Edited(select ? pos : end, end);
}

bool EditCore::MoveRange(Pos from, Pos to, Pos at) {
  from = Snap(from);
  to = Snap(to);
  at = Snap(at);
  if (from > to) std::swap(from, to);
  if (from == to || (at >= from && at <= to)) {
    Forget();
    return false;
  }
  std::string bytes = store_.Mid(from, to - from);
  const std::size_t length = bytes.size();
  // Behind the range, `at` comes closer by what leaves.
  const Pos place = at > to ? at - length : at;
  // Moving 1 to 3 of "abcdef" to 5 leaves "adef" with place 3, and the insertion gives "adebcf".
  // Merge::WithPrevious ties the insertion to the removal, so one undo takes back both.
  store_.Remove(from, to, Merge::None);
  const Pos end = store_.Insert(place, bytes, Merge::WithPrevious);
  // Reported in the order made, each position counted in the text as it stood then: `from` before
  // the removal, `place` after it. The bytes are given away here because Insert needed them until
  // now.
  Report(from, length, 0, length <= MaxChangeText ? std::move(bytes) : std::string());
  Report(place, 0, end - place, {});
  Edited(place, end);
  return true;
}

bool EditCore::Restore(bool undo) {
  Pos from = 0, to = 0;
  std::vector<TextStore::Change> applied;
  const bool done =
      undo ? store_.Undo(from, to, &applied, MaxChangeText) : store_.Redo(from, to, &applied, MaxChangeText);
  for (TextStore::Change& change : applied)
    Report(change.pos, change.removed, change.inserted, std::move(change.removedText));
  if (!done) {
    Forget();
    return false;
  }
  // The rules may have changed since the step was recorded, so its end can lie inside what is now
  // one character.
  to = Snap(to);
  Edited(to, to);
  return true;
}

bool EditCore::Undo() { return Restore(true); }
bool EditCore::Redo() { return Restore(false); }

// Hands the list over and leaves an empty one, so no change is reported twice.
std::vector<TextChange> EditCore::TakeChanges() { return std::exchange(changes_, {}); }

}  // namespace zeilomat
