// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The text of a text area, without Qt: code page 1252 bytes in a gap buffer, CR LF between lines
// (a lone CR or LF never stays: it becomes CR LF on the way in), and the starts of the lines.
// Edits near the last one cost time in proportion to the edit; the gap moves at memmove speed.
// An edit far from the gap leaves the buffer as it is and goes to an overlay of replaced lines
// instead, so that a key costs the same on a line at the start of a gigabyte as at its end; the
// overlay is merged into the buffer, in one sweep, when the text is asked for in one piece.
// Undo and redo keep only what an edit removed or inserted, never a copy of the whole text.
// Not thread-safe, not even for const calls (LongestLine fills a cache, Runs may merge the overlay).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeilomat {

class TextStore {
 public:
  // Byte offsets into the text; a position never lies between the CR and the LF of a break.
  using Pos = std::size_t;

  // How an edit joins the undo history.
  enum class Merge {
    None,    // a step of its own
    Typing,  // joins the previous typing step while it goes on where that one ended, within a word
    // A record of its own that undo and redo take together with the step before it, so that an
    // edit made of several (a drag-move: a removal and an insert) is one step for the user.
    WithPrevious,
  };

  // What undo or redo did to the text with one record: at pos, `removed` bytes gave way to
  // `inserted` bytes; removedText holds the removed ones when there are at most the limit asked.
  struct Change {
    Pos pos = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    std::string removedText;
  };

  // What the steps that can be undone hold at most, by default: the oldest go first once an edit
  // passes it.
  static constexpr std::size_t DefaultUndoLimit = std::size_t{64} << 20;

  TextStore();

  // The whole text; clears undo and redo. Lone CR and LF become CR LF; the buffer is taken over
  // (no copy when the bytes already have CR LF breaks). Spare capacity of the string becomes the
  // gap, so a caller that reserves some saves the first edit from reallocating the text.
  void SetText(std::string bytes);
  // The whole text as one string: a copy, or with Take the buffer itself (the store is then empty,
  // undo and redo cleared). Take copies only when edits have grown the text into a second piece
  // of memory (see the private part).
  std::string Text() const;
  std::string Take();
  // The text as two runs, for writing without a copy; may move the gap to get them. Valid, like
  // the views from Line(), until the next edit or Runs().
  std::pair<std::string_view, std::string_view> Runs() const;
  // The whole text as one view, for reading it in one piece without a copy (the gap moves to the
  // end). Valid until the next edit.
  std::string_view Contiguous();

  std::size_t Size() const { return patches_.empty() ? BaseSize() : overlaySize_; }  // bytes
  bool Empty() const { return Size() == 0; }

  // Lines: the text split at CR LF; an empty text, and a text ending in CR LF, end in an empty line.
  // A line number past the last gives Size() as start and an empty line.
  std::size_t LineCount() const { return patches_.empty() ? BaseLineCount() : overlayLines_; }
  Pos LineStart(std::size_t line) const;
  std::size_t LineLength(std::size_t line) const;  // without its CR LF
  std::size_t LineOf(Pos pos) const;               // the line holding pos (the last line for Size())
  // The bytes of a line, without its CR LF; uses scratch when they are not in one piece.
  std::string_view Line(std::size_t line, std::string& scratch) const;
  // The longest line's length, kept up to date cheaply enough for a scroll range.
  std::size_t LongestLine() const;

  char At(Pos pos) const;  // '\0' for pos >= Size()
  std::string Mid(Pos pos, std::size_t length) const;
  // Where an edit at pos takes place: clamped into [0, Size()] and off the inside of a CR LF.
  Pos Clamp(Pos pos) const;

  // Edits. Inserted bytes get their lone CR and LF made into CR LF. Positions are clamped into the
  // text and off the inside of a CR LF; from and to may come in either order. Each returns where
  // the caret goes after it: the end of the inserted bytes, or from after a removal. An edit that
  // changes nothing leaves the history as it is.
  //
  // Merge::Typing joins the previous edit's step when that one was typing too, nothing came
  // between (EndTyping, Undo, Redo, another edit), and the new edit continues it: an insert right
  // at the end of what the step inserted, or a removal (Backspace, Delete) right before or after
  // what a step that inserted nothing removed. Steps never join at a word's start, i.e. where a
  // blank, tab or line break is followed by any other byte, so a typing step is a word with the
  // blanks and breaks typed after it. A replace with Merge::Typing (typing over a selection)
  // opens a typing step too, which the word typed after it joins.
  Pos Insert(Pos pos, std::string_view bytes, Merge merge = Merge::None);
  Pos Remove(Pos from, Pos to, Merge merge = Merge::None);
  Pos Replace(Pos from, Pos to, std::string_view bytes, Merge merge = Merge::None);
  // The whole text replaced as one step that can be undone, taking the buffer over as SetText
  // does: a paste over everything costs no copy of either text.
  Pos ReplaceAll(std::string bytes);

  // Undo and redo give the range the step covers afterwards (to select or put the caret at its
  // end): after Undo the bytes the step had removed (empty at the place of an undone insert),
  // after Redo the bytes it inserted. False, and from and to untouched, when there is nothing to
  // undo or redo. A new edit after an undo drops what could be redone. A step of several records
  // (Merge::WithPrevious) is undone and redone whole; the range is then the last record's. With
  // changes given, each record applied is appended to it in the order applied, its removed bytes
  // copied when they are at most textLimit.
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  bool Undo(Pos& from, Pos& to, std::vector<Change>* changes = nullptr, std::size_t textLimit = 0);
  bool Redo(Pos& from, Pos& to, std::vector<Change>* changes = nullptr, std::size_t textLimit = 0);
  // Closes the current typing step, so that the next typing starts a new one (caret moved, focus
  // lost).
  void EndTyping() { typingOpen_ = false; }
  void ClearUndo();

  // The bound on the bytes the undo history holds (the bytes its steps removed, and a fixed cost
  // per step). An edit that passes it drops the oldest steps, a step of several records whole;
  // the newest step stays whatever its size, so the last edit can always be undone. Undoing
  // drops nothing: the redo steps are not counted, and the next edit clears them.
  void SetUndoLimit(std::size_t bytes);
  std::size_t UndoLimit() const { return undoLimit_; }
  std::size_t UndoBytes() const { return undoBytes_; }
  // The memory the text and its line index hold, spare room included.
  std::size_t HeldBytes() const;

  // How far from the gap an edit may lie and still move it, in bytes; farther ones go to the
  // overlay. Moving the gap costs a memmove of that distance and the line starts it passes.
  static constexpr std::size_t DefaultFarEdit = std::size_t{4} << 20;
  void SetFarEdit(std::size_t bytes) { farEdit_ = bytes; }

 private:
  // One edit: at pos, `removed` gave way to `inserted`.
  // What a step inserted is in the text while the step can be undone; only an undone step holds
  // those bytes, for its redo, so a paste of the whole text is not kept twice.
  struct Step {
    Pos pos = 0;
    std::string removed;
    std::size_t insertedLength = 0;
    std::string inserted;  // while undone
    bool grouped = false;  // undone and redone with the step before it
  };

  static std::size_t Held(const Step& step) { return sizeof(Step) + step.removed.size() + step.inserted.size(); }
  void TrimUndo();

  Pos Edit(Pos from, Pos to, std::string_view bytes, Merge merge);
  bool JoinTyping(Pos from, Pos to, std::string_view bytes);
  // Replaces the removeLength bytes at pos by inserted; the removed bytes go to removed if given.
  void Apply(Pos pos, std::size_t removeLength, std::string_view inserted, std::string* removed);
  void BaseApply(Pos pos, std::size_t removeLength, std::string_view inserted, std::string* removed);
  void OverlayApply(Pos pos, std::size_t removeLength, std::string_view inserted, std::string* removed);

  // The gap buffer alone, without the overlay: its own positions and lines.
  std::size_t BaseSize() const { return End() - (gapEnd_ - gapStart_); }
  std::size_t BaseLineCount() const { return lines_.size() - (lineGapEnd_ - lineGapStart_); }
  std::size_t BaseLineOf(Pos pos) const;
  std::string_view BaseLine(std::size_t line, std::string& scratch) const;
  void BaseAppend(std::string& out, Pos pos, std::size_t length) const;

  // Places in the byte sequence (buffer_ then extension_), not in the text.
  std::size_t Seam() const { return buffer_.size(); }
  std::size_t End() const { return buffer_.size() + extension_.size(); }
  std::size_t Place(Pos pos) const { return pos < gapStart_ ? pos : pos + (gapEnd_ - gapStart_); }
  char* Byte(std::size_t at) const { return at < Seam() ? buffer_.data() + at : extension_.data() + (at - Seam()); }
  void Shift(std::size_t to, std::size_t from, std::size_t count) const;
  void AppendBytes(std::string& out, std::size_t at, std::size_t count) const;
  void MoveGap(Pos pos) const;
  void ReserveGap(std::size_t length);
  void MakeOneBuffer(std::size_t addedGap);

  void MoveLineGap(Pos pos);
  void ReserveLineGap(std::size_t count);
  Pos StartOf(std::size_t line) const {
    return line < lineGapStart_ ? lines_[line] : BaseSize() - lines_[line + (lineGapEnd_ - lineGapStart_)];
  }
  std::size_t BaseLengthOf(std::size_t line) const;
  // The longest of the base lines [from, to), each ending in CR LF.
  std::size_t BaseLongest(std::size_t from, std::size_t to) const;
  std::size_t LengthOf(std::size_t line) const;
  std::size_t CountLongest() const;
  void ResetLines();

  // The overlay: runs of whole base lines, [from, to) in base positions, replaced by the lines in
  // bytes; sorted, apart from each other or touching. The text is then made of segments, each
  // whole lines of the base or of a patch (every segment but the last ends in CR LF), so that a
  // line never spans two.
  struct Patch {
    Pos from = 0, to = 0;
    std::string bytes;
    std::vector<std::size_t> breaks;  // offsets just past each CR LF in bytes
  };
  struct Segment {
    Pos pos = 0;             // in the text
    std::size_t line = 0;    // the line starting at pos
    std::size_t size = 0;    // never 0
    std::size_t breaks = 0;  // CR LFs inside
    std::size_t patch = 0;   // base: the patches before it; else the patch it shows
    bool base = false;
    Pos baseFrom = 0;          // base: where it starts in the base
    std::size_t baseLine = 0;  // base: the base line at baseFrom
  };
  void BuildSegments(std::vector<Segment>& out, const std::vector<Patch>& patches) const;
  std::size_t SegmentAt(Pos pos) const;
  std::size_t SegmentOfLine(std::size_t line) const;
  // Applies the overlay to the buffer and drops it: the text stays as it is.
  void Flatten();

  // The bytes are buffer_ followed by extension_, one sequence split in memory at Seam(); the
  // text is that sequence without [gapStart_, gapEnd_). A buffer taken over without spare room
  // grows the first time by an extension, so that only the bytes shifted past its end land in
  // new memory: on a big text, faulting in fresh pages costs far more than moving bytes in warm
  // ones. The next growth makes it one buffer again. Mutable because Runs() may move the gap.
  mutable std::string buffer_;
  mutable std::string extension_;
  mutable std::size_t gapStart_ = 0;
  mutable std::size_t gapEnd_ = 0;
  // Line starts with a gap at [lineGapStart_, lineGapEnd_): before it absolute, after it counted
  // back from the end of the text, so that an edit at the gap changes no entry, and moving the gap
  // converts only the entries it passes.
  // Grown without zero-filling, as every entry added is written.
  template <typename T>
  struct Unfilled : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = Unfilled<U>;
    };
    Unfilled() = default;
    template <typename U>
    Unfilled(const Unfilled<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };
  using Starts = std::vector<std::size_t, Unfilled<std::size_t>>;
  Starts lines_;
  std::size_t lineGapStart_ = 0;
  std::size_t lineGapEnd_ = 0;
  // The longest line's length; when stale, an edit may have shortened it and it is counted anew
  // when asked.
  mutable std::size_t longest_ = 0;
  mutable bool longestStale_ = false;

  // Empty while the buffer holds the text as it is.
  std::vector<Patch> patches_;
  std::vector<Segment> segments_;
  std::size_t overlaySize_ = 0;
  std::size_t overlayLines_ = 0;
  std::size_t farEdit_ = DefaultFarEdit;

  std::vector<Step> undo_;
  std::vector<Step> redo_;
  std::size_t undoBytes_ = 0;  // Held() summed over undo_
  std::size_t undoLimit_ = DefaultUndoLimit;
  bool typingOpen_ = false;  // the last step is typing and may still grow
};

}  // namespace zeilomat
