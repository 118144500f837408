// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// What a text area does with its text, without Qt: the caret and the anchor, every movement as
// data, the rules for characters and words, the edits, and how edits join into undo steps. The
// widget maps keys and clicks to these commands and paints; the store below keeps the bytes,
// the line index and the undo records. Positions the core hands out are always character
// boundaries (never between the CR and the LF of a break), so the store never has to mend one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/store/TextStore.h"

namespace zeilomat {

// How lines are laid out across, for the moves that keep a column (Up, Down, PageUp, PageDown).
// The widget answers in pixels, a test in columns.
class LineLayout {
 public:
  virtual ~LineLayout() = default;
  // x of the boundary `column` bytes into `line` (the line's bytes without its break).
  virtual double XOf(std::string_view line, std::size_t column) const = 0;
  // The boundary in `line` nearest to x (0 left of the line, line.size() right of it).
  virtual std::size_t ColumnAt(std::string_view line, double x) const = 0;
  // How many lines PageUp and PageDown move.
  virtual std::size_t PageLines() const = 0;
};

// What a character and a word character are where a character may be several bytes (UTF-8). Asked
// about the bytes of one line (for a long line a stretch of it around the place in question); the
// line break stays the core's own. Without rules, every byte is a character (code page text).
class CharacterRules {
 public:
  virtual ~CharacterRules() = default;
  // The boundary after pos (pos < text.size(), itself a boundary) and before it (0 < pos).
  virtual std::size_t Next(std::string_view text, std::size_t pos) const = 0;
  virtual std::size_t Previous(std::string_view text, std::size_t pos) const = 0;
  virtual bool IsBoundary(std::string_view text, std::size_t pos) const = 0;
  // Whether the character that `character` starts with belongs to words.
  virtual bool IsWord(std::string_view character) const = 0;
};

enum class Move {
  CharLeft,
  CharRight,
  WordLeft,   // to the start of the word before (across a break at a line's start)
  WordRight,  // to the start of the next word (across a break at a line's end)
  LineStart,
  LineEnd,
  LineUp,
  LineDown,
  PageUp,
  PageDown,
  DocumentStart,
  DocumentEnd,
};

// What a mouse press selects, and by what a drag from it extends the selection.
enum class Unit { Char, Word, Line };

// One change of the text, in the order made: at pos, `removed` bytes gave way to `inserted` bytes.
// removedText holds the removed bytes when they are few (see EditCore::MaxChangeText), else it is
// empty while removed is not.
struct TextChange {
  TextStore::Pos pos = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;
  std::string removedText;
};

class EditCore {
 public:
  using Pos = TextStore::Pos;
  static constexpr std::size_t MaxChangeText = 64 * 1024;

  EditCore();

  TextStore& Store() { return store_; }
  const TextStore& Store() const { return store_; }

  // ---- The text as a whole
  // Replaces the text without an undo step (loading, a run's output); caret and anchor at 0.
  void SetText(std::string bytes);

  // ---- Characters and words: the one place that says where they begin and end.
  // The rules stay the caller's; nullptr for one byte a character. Caret and anchor are moved back
  // to the boundaries of the new rules.
  void SetCharacterRules(const CharacterRules* rules);
  const CharacterRules* Rules() const { return rules_; }
  // The boundary after / before pos (a CR LF is one character); Size() / 0 at the ends.
  Pos NextBoundary(Pos pos) const;
  Pos PreviousBoundary(Pos pos) const;
  // pos itself when it is a boundary, else the boundary before it.
  Pos Snap(Pos pos) const;
  // Letters and digits of code page 1252 and '_'.
  static bool IsWordByte(char byte);
  // Whether the character starting at pos belongs to words: IsWordByte, or the rules' word.
  bool IsWordAt(Pos pos) const;
  // Ctrl+Left and Ctrl+Right: to the start of the word before / of the next word; at a line's
  // start / end across the break.
  Pos WordLeft(Pos pos) const;
  Pos WordRight(Pos pos) const;
  // The word at pos as a double-click takes it: the run of word bytes around pos, or the one
  // character at pos when it is no word byte (nothing at a line's end).
  void WordAt(Pos pos, Pos& from, Pos& to) const;
  // The line holding pos with its break, as a triple click takes it.
  void LineAt(Pos pos, Pos& from, Pos& to) const;

  // ---- Caret and selection
  Pos Caret() const { return caret_; }
  Pos Anchor() const { return anchor_; }
  bool HasSelection() const { return caret_ != anchor_; }
  Pos SelectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  Pos SelectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  std::string SelectedBytes() const;

  // Both snapped to boundaries and clamped into the text.
  void SetSelection(Pos anchor, Pos caret);
  void SelectAll();
  // A move from the caret; keepAnchor extends the selection (Shift). Without it, CharLeft and
  // CharRight on a selection only drop it, at its start or end. The vertical moves need a layout
  // and keep the x of the first of them until another command comes.
  void Apply(Move move, bool keepAnchor, const LineLayout* layout = nullptr);

  // A mouse press at pos selecting by unit (click, double click, triple click); extend keeps the
  // anchor (Shift+click). DragTo extends from what the press selected by the same unit: whole
  // words or lines on either side of it.
  void PressAt(Pos pos, Unit unit, bool extend = false);
  void DragTo(Pos pos);

  // ---- Edits. Each ends with the caret after what it inserted and no selection, unless said.
  // Typing: replaces the selection; typed text joins one undo step a word at a time, and a
  // selection replaced by typing is undone together with the word typed over it.
  void Type(std::string_view bytes);
  // Paste: replaces the selection, a step of its own. Over the whole text the buffer becomes the
  // text (no copy of either).
  void Insert(std::string bytes);
  // Backspace and Delete: the selection when there is one, else the character (or with word the
  // rest of the word, as Ctrl+Backspace and Ctrl+Delete) before / after the caret. Characters
  // deleted one after another are undone together, as typing is.
  void DeleteBackward(bool word = false);
  void DeleteForward(bool word = false);
  void RemoveSelection();
  // Inserts at pos as a step of its own (middle-click, a dropped copy); with select the inserted
  // bytes end selected, the caret after them.
  void InsertAt(Pos pos, std::string_view bytes, bool select = false);
  // A drag-move: [from, to) leaves its place and arrives at `at` (a place in the text as it is
  // before the move), one undo step; the moved bytes end selected. False and nothing changed
  // when at lies inside [from, to] or the range is empty.
  bool MoveRange(Pos from, Pos to, Pos at);

  // Undo and redo leave the caret at the end of what the step restored or made, no selection.
  bool CanUndo() const { return store_.CanUndo(); }
  bool CanRedo() const { return store_.CanRedo(); }
  bool Undo();
  bool Redo();

  // ---- What changed, for the widget's notices (repaint, scroll range, screen reader).
  // The changes since the last call, in order; each command adds one (a move adds two, undo and
  // redo one per record).
  std::vector<TextChange> TakeChanges();

 private:
  using Merge = TextStore::Merge;

  bool IsBoundary(Pos pos) const;
  // The bytes of pos's line within Reach of pos; `from` is where they start.
  std::string Around(Pos pos, Pos& from) const;
  static constexpr std::size_t Reach = 1024;
  // Caret and anchor as a move, a selection or a press sets them: a change of either ends the
  // typing step.
  void Place(Pos anchor, Pos caret);
  void Select(Pos anchor, Pos caret);  // Place, and a drag no longer extends by the press's unit
  // Another command came: the x of the vertical moves and the press's unit are forgotten.
  void Forget();
  // After an edit, which leaves the typing step to the store to keep or close.
  void Edited(Pos anchor, Pos caret);
  // Replaces [from, to) (boundaries, from <= to) and reports the change.
  Pos Edit(Pos from, Pos to, std::string_view bytes, Merge merge);
  void Report(Pos pos, std::size_t removed, std::size_t inserted, std::string removedText);
  std::string ChangeText(Pos from, Pos to) const;
  Pos Vertical(bool down, std::size_t lines, const LineLayout* layout);
  bool Restore(bool undo);

  TextStore store_;
  const CharacterRules* rules_ = nullptr;
  Pos caret_ = 0;
  Pos anchor_ = 0;
  double preferredX_ = -1;  // the x that LineUp and LineDown keep, or none
  // What the last press selected, which a drag extends from.
  Unit pressUnit_ = Unit::Char;
  Pos pressFrom_ = 0;
  Pos pressTo_ = 0;
  std::vector<TextChange> changes_;
};

}  // namespace zeilomat
