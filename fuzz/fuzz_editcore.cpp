// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The editing core under random commands: keys, moves with and without Shift, clicks, double and
// triple clicks and drags, pastes, drops, drag-moves, undo and redo. After every command it must
// agree with a plain model: a string with a caret and an anchor, characters, words and lines found
// by naive scans (word bytes by ICU's categories, not the core's table), and the history as whole
// texts with the caret each undo and redo leaves. Every position the core holds must be a
// boundary, and the changes it reports must replay onto the text before to give the text after.
// An input that starts with FF runs the core with the UTF-8 rules against characters found by
// ICU's break iterator over each stretch of well-formed text and words by the category of a
// character's first code point. The input is a list of commands, read from the front:
//   kind byte (% 20), then by kind: positions as 2 bytes (0xFFFF: far past the end, else modulo
//   the size + 3), byte strings as a length byte and that many bytes (below 128 mapped onto
//   a table rich in breaks, blanks and word bytes, from 128 on taken as they are), option bytes.

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzReader.h"
#include "IcuCp1252.h"
#include "ui/rules/Utf8Rules.h"
#include "ui/store/EditCore.h"

using namespace zeilomat;

namespace {

using Pos = EditCore::Pos;

// Blanks, breaks and the bytes whose class matters here.
constexpr fuzzref::Reader::Symbols Symbols = {'a',  'b',  'c', ' ', ' ', '\t',   '\r',   '\n',
                                              '\r', '\n', '_', 'x', ',', '\xE4', '\xB2', '\x88'};

// Letters and numbers by ICU, and '_'.
const std::array<bool, 256>& WordTable() {
  // Filled once, on first use: each byte goes through ICU to its UTF-16 unit, whose category
  // decides. The underscore is added by hand because its category is connector punctuation,
  // neither letter nor number.
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> words{};
    for (int b = 0; b < 256; ++b) {
      const auto u = fuzzref::Icu().ToUtf16(std::string(1, static_cast<char>(b)));
      FUZZ_CHECK(u && u->size() == 1);
      words[static_cast<std::size_t>(b)] = b == '_' || (U_GET_GC_MASK((*u)[0]) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
      // The core's own word test is compared with ICU's for the same byte here, so a disagreement
      // ends the run before any command is read.
      FUZZ_CHECK(EditCore::IsWordByte(static_cast<char>(b)) == words[static_cast<std::size_t>(b)]);
    }
    return words;
  }();
  return table;
}

bool IsWord(char c) { return WordTable()[static_cast<unsigned char>(c)]; }

bool utf8 = false;  // this input's mode

// Boundaries of UTF-8 text, by plain means: a break is one character, so is each ill-formed
// subpart (as U8_NEXT steps over it), and ICU's clusters over the well-formed stretches between.
std::vector<bool> Utf8Boundaries(const std::string& text) {
  // bounds[p] tells whether a caret may stand before byte p, with one extra entry for the end of
  // the text. For an empty text both ends are the same entry.
  const auto n = static_cast<std::int32_t>(text.size());
  std::vector<bool> bounds(text.size() + 1, false);
  bounds[0] = bounds[text.size()] = true;
  // One iterator serves every call and stays open; ubrk_setUText points it at each new stretch.
  static UBreakIterator* const it = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* b = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    FUZZ_CHECK(U_SUCCESS(status));
    return b;
  }();
  for (std::int32_t i = 0; i < n;) {
    if (text[static_cast<std::size_t>(i)] == '\r') {
      bounds[static_cast<std::size_t>(i)] = true;
      // The entry between CR and LF stays false, so "a\r\nb" gets boundaries at 0, 1, 3 and 4. The
      // min keeps the index in range should a CR be the last byte.
      i += 2;
      bounds[static_cast<std::size_t>(std::min(i, n))] = true;
      continue;
    }
    // j advances over whole well-formed code points and stops before a CR or an ill-formed byte.
    // U8_NEXT has already moved k past the bad bytes when it reports them, which is why j takes
    // k's value only after the test.
    std::int32_t j = i;
    while (j < n && text[static_cast<std::size_t>(j)] != '\r') {
      std::int32_t k = j;
      UChar32 c;
      U8_NEXT(text.data(), k, n, c);
      if (c < 0) break;
      j = k;
    }
    if (j > i) {
      UErrorCode status = U_ZERO_ERROR;
      UText ut = UTEXT_INITIALIZER;
      utext_openUTF8(&ut, text.data() + i, j - i, &status);
      ubrk_setUText(it, &ut, &status);
      FUZZ_CHECK(U_SUCCESS(status));
      // The iterator counts in bytes from the start of the stretch, hence the added i. Its first
      // and last positions mark both ends of the stretch.
      for (std::int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it))
        bounds[static_cast<std::size_t>(i + b)] = true;
      utext_close(&ut);
      i = j;
    }
    // What stops the stretch before the end, if not a CR, is an ill-formed subpart, and U8_NEXT
    // steps over exactly one. In "a\xE4b" the stray lead byte becomes a character of its own, with
    // boundaries at 0, 1, 2 and 3.
    if (i < n && text[static_cast<std::size_t>(i)] != '\r') {
      std::int32_t k = i;
      UChar32 c;
      U8_NEXT(text.data(), k, n, c);
      bounds[static_cast<std::size_t>(i)] = bounds[static_cast<std::size_t>(k)] = true;
      i = k;
    }
  }
  return bounds;
}

// Needs p below the text's size, because U8_NEXT reads at p without testing. An ill-formed
// sequence gives a negative c and so belongs to no word.
bool IsUtf8Word(std::string_view text, std::size_t p) {
  std::int32_t k = static_cast<std::int32_t>(p);
  UChar32 c;
  U8_NEXT(text.data(), k, static_cast<std::int32_t>(text.size()), c);
  return c == '_' || (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0);
}
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// True between a blank or break and whatever follows it that is neither. The undo history splits
// runs of typing and deleting at such places.
bool IsWordStart(char left, char right) { return IsSeparator(left) && !IsSeparator(right); }

// CR LF, a lone CR and a lone LF each become one CR LF, so "a\r\r\nb\n" gets three breaks. The
// model's scans rely on this: a CR in its text has its LF right behind it.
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

// Widths of 1 to 3 by byte, tabs to stops of 8, three lines a page: x is not the column.
class Layout : public LineLayout {
 public:
  // A tab at x = 3 is 5 wide and ends at 8, while one at x = 8 is 8 wide and ends at 16. Since the
  // width depends on x, a line has to be measured from its start.
  static double Advance(char c, double x) {
    return c == '\t' ? (std::floor(x / 8) + 1) * 8 - x : 1 + static_cast<unsigned char>(c) % 3;
  }
  double XOf(std::string_view line, std::size_t column) const override {
    double x = 0;
    for (std::size_t i = 0; i < column && i < line.size(); ++i) x += Advance(line[i], x);
    return x;
  }
  // The middle of a character divides its left side from its right. In "ab", with widths 2 and 3,
  // x = 0.9 gives column 0, x = 1 gives column 1 and x = 3.5 gives column 2.
  std::size_t ColumnAt(std::string_view line, double x) const override {
    double at = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const double w = Advance(line[i], at);
      if (x < at + w / 2) return i;
      at += w;
    }
    return line.size();
  }
  std::size_t PageLines() const override { return 3; }
};

const Layout layout;

// The core's rules over a plain string.
struct Model {
  // One undo step: the whole text on either side of it, the caret that undo and redo leave, and
  // how many changes the core must report each time the step is undone or redone.
  struct Step {
    std::string before, after;
    Pos undoCaret, redoCaret;
    std::size_t records;
  };
  enum class Typing { Closed, Inserting, Removing };

  std::string text;
  // Both stand on character boundaries between commands; equal values mean that nothing is
  // selected.
  Pos caret = 0, anchor = 0;
  // The x that a run of vertical moves aims for; a negative value means none is recorded.
  double preferredX = -1;
  Unit pressUnit = Unit::Char;
  // The range taken by the last press. A drag by words or lines keeps it selected whichever way
  // the drag goes.
  Pos pressFrom = 0, pressTo = 0;
  std::vector<Step> undo, redo;
  Typing typing = Typing::Closed;
  std::string typedAway;  // what the open removal step has removed

  // ---- Characters, words, lines
  std::size_t Size() const { return text.size(); }
  // Boundaries are costly to find and asked for at each step of a scan, so they are kept with the
  // text they belong to and rebuilt when the text differs.
  mutable std::string boundsOf_;
  mutable std::vector<bool> bounds_;
  const std::vector<bool>& Bounds() const {
    // The size test also covers the first call on an empty text: boundsOf_ already equals it, but
    // bounds_ has no entry yet where one is needed.
    if (bounds_.size() != text.size() + 1 || boundsOf_ != text) {
      boundsOf_ = text;
      bounds_ = Utf8Boundaries(text);
    }
    return bounds_;
  }
  bool IsBoundary(Pos p) const {
    if (utf8) return p <= Size() && Bounds()[p];
    // Without the UTF-8 rules, the place between CR and LF is the only one inside the text where a
    // caret may not stand.
    return p <= Size() && !(p > 0 && text[p - 1] == '\r');
  }
  Pos Next(Pos p) const {
    if (p >= Size()) return Size();
    // Adding 2 for a break cannot pass the end, because a CR is followed by its LF. In UTF-8 the
    // loop stops at the end at the latest, whose entry is true.
    if (!utf8) return p + (text[p] == '\r' ? 2 : 1);
    do ++p;
    while (!Bounds()[p]);
    return p;
  }
  Pos Previous(Pos p) const {
    // A position past the end goes to the end itself, not to the character before it.
    if (p > Size()) return Size();
    if (p == 0) return 0;
    if (!utf8) return p >= 2 && text[p - 1] == '\n' ? p - 2 : p - 1;
    do --p;
    while (!Bounds()[p]);
    return p;
  }
  // A position inside a character goes back to that character's start, since Previous stops at the
  // nearest boundary on the left; a position between CR and LF lands before the CR.
  Pos Snap(Pos p) const { return p > Size() ? Size() : IsBoundary(p) ? p : Previous(p); }
  // The character starting at p belongs to words.
  bool WordAtPos(Pos p) const { return utf8 ? IsUtf8Word(text, p) : IsWord(text[p]); }
  Pos LineStartOf(Pos p) const {
    while (p > 0 && text[p - 1] != '\n') --p;
    return p;
  }
  Pos LineEndOf(Pos p) const {
    while (p < Size() && text[p] != '\r') ++p;
    return p;
  }
  // Skips what is not a word, then the word, without leaving the line. In "ab, cd" position 6 goes
  // to 4 and 4 goes to 0. From a line's start it steps over the break to the end of the line
  // above.
  Pos WordLeft(Pos p) const {
    p = Snap(p);
    const Pos start = LineStartOf(p);
    if (p == start) return Previous(p);
    while (p > start && !WordAtPos(Previous(p))) p = Previous(p);
    while (p > start && WordAtPos(Previous(p))) p = Previous(p);
    return p;
  }
  // Skips the rest of a word, then what separates it from the next, so 0 in "ab, cd" goes to 4. At
  // a line's end it crosses the break and stops at the next line's start.
  Pos WordRight(Pos p) const {
    p = Snap(p);
    const Pos end = LineEndOf(p);
    if (p >= end) return Next(p);
    while (p < end && WordAtPos(p)) p = Next(p);
    while (p < end && !WordAtPos(p)) p = Next(p);
    return p;
  }
  // In "ab, cd" position 1 gives 0 to 2, while the comma at 2 gives just itself, 2 to 3. At a
  // line's end the range is empty, so a break is never taken as a word.
  std::pair<Pos, Pos> WordAt(Pos p) const {
    p = Snap(p);
    const Pos start = LineStartOf(p), end = LineEndOf(p);
    if (p >= end) return {p, p};
    if (!WordAtPos(p)) return {p, Next(p)};
    Pos from = p, to = p;
    while (from > start && WordAtPos(Previous(from))) from = Previous(from);
    while (to < end && WordAtPos(to)) to = Next(to);
    return {from, to};
  }
  std::pair<Pos, Pos> LineAt(Pos p) const {
    p = Snap(p);
    const Pos end = LineEndOf(p);
    // The range includes the line's break, two bytes, except on the last line, which has none.
    return {LineStartOf(p), end < Size() ? end + 2 : Size()};
  }

  // ---- Caret and selection
  Pos Start() const { return std::min(caret, anchor); }
  Pos End() const { return std::max(caret, anchor); }
  void Forget() {
    preferredX = -1;
    pressUnit = Unit::Char;
  }
  void Place(Pos a, Pos c) {
    // Only a real change of caret or anchor ends the open typing step, so a move that goes nowhere
    // lets the next key still join it. The press unit is left alone because Drag comes through
    // here and needs it for further drags.
    if (a != anchor || c != caret) typing = Typing::Closed;
    anchor = a;
    caret = c;
    preferredX = -1;
  }
  void Select(Pos a, Pos c) {
    Place(a, c);
    pressUnit = Unit::Char;
  }

  void Set(std::string_view bytes) {
    text = Normalised(bytes);
    caret = anchor = 0;
    undo.clear();
    redo.clear();
    typing = Typing::Closed;
    Forget();
  }

  // Gives the target of a move by the given number of lines. Without a layout the column itself
  // serves as x.
  Pos Vertical(bool down, std::size_t lines, const LineLayout* l) {
    const Pos start = LineStartOf(caret);
    const std::string line = text.substr(start, LineEndOf(caret) - start);
    // Recorded by the first vertical move of a run and reused by the next ones, so passing through
    // a short line does not lose the original x.
    if (preferredX < 0) preferredX = l ? l->XOf(line, caret - start) : static_cast<double>(caret - start);
    const std::size_t index = static_cast<std::size_t>(std::count(text.begin(), text.begin() + caret, '\n'));
    const std::size_t last = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // Moving up from the first line goes to the start of the text, and moving down from the last
    // one to its end, whatever the column.
    if (!down && index == 0) return 0;
    if (down && index == last) return Size();
    // A page longer than the way left stops at the first or last line: from index 1, three lines
    // up gives index 0.
    const std::size_t target = down ? std::min(last, index + lines) : index - std::min(index, lines);
    Pos at = 0;
    for (std::size_t i = 0; i < target; ++i) at = text.find('\n', at) + 1;
    const std::string targetLine = text.substr(at, LineEndOf(at) - at);
    const std::size_t column =
        l ? l->ColumnAt(targetLine, preferredX) : static_cast<std::size_t>(std::max(0.0, std::round(preferredX)));
    // The wanted column may lie beyond a shorter line, or inside a character of several bytes.
    return Snap(at + std::min(column, targetLine.size()));
  }

  void Apply(Move move, bool keep, const LineLayout* l) {
    Pos to = caret;
    bool vertical = false;
    switch (move) {
      case Move::CharLeft:
        // With a selection and no Shift, the arrow only collapses the selection to the side it
        // points to. The other moves start from the caret even then.
        to = !keep && caret != anchor ? Start() : Previous(caret);
        break;
      case Move::CharRight:
        to = !keep && caret != anchor ? End() : Next(caret);
        break;
      case Move::WordLeft:
        to = WordLeft(caret);
        break;
      case Move::WordRight:
        to = WordRight(caret);
        break;
      case Move::LineStart:
        to = LineStartOf(caret);
        break;
      case Move::LineEnd:
        to = LineEndOf(caret);
        break;
      case Move::LineUp:
      case Move::LineDown:
        to = Vertical(move == Move::LineDown, 1, l);
        vertical = true;
        break;
      case Move::PageUp:
      case Move::PageDown:
        to = Vertical(move == Move::PageDown, l ? l->PageLines() : 10, l);
        vertical = true;
        break;
      case Move::DocumentStart:
        to = 0;
        break;
      case Move::DocumentEnd:
        to = Size();
        break;
    }
    // Select clears the preferred x, so it is saved first and put back after a vertical move;
    // otherwise each line would set a new one.
    const double x = preferredX;
    Select(keep ? anchor : to, to);
    if (vertical) preferredX = x;
  }

  // Sets the pressed range, then lets Drag select it. With extend, the range is the existing
  // anchor alone, even for words and lines, so the selection grows from there to the unit under p.
  void Press(Pos pos, Unit unit, bool extend) {
    const Pos p = Snap(pos);
    pressUnit = unit;
    if (extend)
      pressFrom = pressTo = anchor;
    else if (unit == Unit::Word)
      std::tie(pressFrom, pressTo) = WordAt(p);
    else if (unit == Unit::Line)
      std::tie(pressFrom, pressTo) = LineAt(p);
    else
      pressFrom = pressTo = p;
    if (unit == Unit::Char && !extend) return Place(p, p);
    Drag(p);
  }

  void Drag(Pos pos) {
    const Pos p = Snap(pos);
    if (pressUnit == Unit::Char) return Place(anchor, p);
    // The end of the pressed range farther from the pointer becomes the anchor. After a double
    // click on "cd" in "ab, cd", range 4 to 6, a drag to 1 gives anchor 6 and caret 0, with both
    // words selected.
    const auto [from, to] = pressUnit == Unit::Word ? WordAt(p) : LineAt(p);
    if (p < pressFrom)
      Place(pressTo, from);
    else if (p > pressTo)
      Place(pressFrom, to);
    else
      Place(pressFrom, pressTo);
  }

  // ---- Edits; each gives the number of changes the core must report.
  std::size_t Done(std::string after, Pos undoCaret, Pos redoCaret, std::size_t records, Pos newAnchor, Pos newCaret,
                   Typing kind) {
    // The old text has to be stored before it is overwritten below. A new edit also drops what
    // could be redone, as those steps no longer fit the text.
    undo.push_back({text, after, undoCaret, redoCaret, records});
    redo.clear();
    text = std::move(after);
    typing = kind;
    anchor = newAnchor;
    caret = newCaret;
    // Comes after the new text is in place, because the boundaries to snap to are those of the new
    // text.
    SnapEdit();
    Forget();
    return records;
  }

  // After an edit in UTF-8 the caret leaves a character it would be inside at its end, the start
  // of a selection at its start.
  void SnapEdit() {
    if (!utf8) return;
    const auto forward = [&](Pos p) { return IsBoundary(p) ? p : Next(p); };
    // A letter typed before a lone two-byte combining mark joins it into one character, so a caret
    // at 1 moves on to 3. The anchor is settled first, since its test for a selection needs the
    // caret as it was.
    anchor = anchor == caret ? forward(anchor) : Snap(anchor);
    caret = forward(caret);
  }

  // A step of its own over [from, to); nothing when it changes nothing.
  std::size_t Own(Pos from, Pos to, std::string_view bytes) {
    const std::string inserted = Normalised(bytes);
    // An edit without effect adds no step, keeps the redo steps and leaves an open typing step
    // open.
    if (from == to && inserted.empty()) return Forget(), 0;
    std::string after = text;
    after.replace(from, to - from, inserted);
    const Pos end = from + inserted.size();
    return Done(std::move(after), to, end, 1, end, end, Typing::Closed);
  }

  std::size_t Type(std::string_view bytes) {
    // Empty input leaves even a selection in place, whereas Own with no bytes removes the range it
    // is given.
    if (bytes.empty()) return Forget(), 0;
    const std::string inserted = Normalised(bytes);
    const Pos from = Start(), to = End();
    std::string after = text;
    after.replace(from, to - from, inserted);
    const Pos end = from + inserted.size();
    // A key joins the open step when nothing is selected, the caret is where that step ended and
    // no word begins here. Typing "ab cd" thus makes two steps, "ab " and "cd". An open inserting
    // step has put in at least one byte before the caret, so from - 1 is valid.
    if (typing == Typing::Inserting && from == to && from == undo.back().redoCaret &&
        !IsWordStart(text[from - 1], inserted[0])) {
      undo.back().after = after;
      // Only the result and the redo caret move on; the step keeps the text and undo caret from
      // before its first key.
      undo.back().redoCaret = end;
      redo.clear();
      text = std::move(after);
      caret = anchor = end;
      SnapEdit();
      Forget();
      return 1;
    }
    return Done(std::move(after), to, end, 1, end, end, Typing::Inserting);
  }

  std::size_t DeleteChar(bool backward) {
    if (caret != anchor) return Own(Start(), End(), {});
    const Pos from = backward ? Previous(caret) : caret, to = backward ? caret : Next(caret);
    // Backspace at the start of the text or Delete at its end has no character to take.
    if (from == to) return Forget(), 0;
    const std::string removed = text.substr(from, to - from);
    std::string after = text;
    after.erase(from, to - from);
    if (typing == Typing::Removing) {
      Step& step = undo.back();
      // The two bytes compared are neighbours in the original text, one just removed and one
      // removed now. Backspacing through "ab cd" takes "cd" in one step, and the blank begins
      // another because a word started behind it.
      const bool joins = backward ? to == step.redoCaret && !IsWordStart(text[to - 1], typedAway.front())
                                  : from == step.redoCaret && !IsWordStart(typedAway.back(), text[from]);
      if (joins) {
        step.after = after;
        step.redoCaret = from;
        // Undo leaves the caret after everything it brings back. Deleting forward twice at 0 in
        // "abc" moves that place from 1 to 2, while for Backspace it stays where the first removal
        // ended.
        if (!backward) step.undoCaret += to - from;
        // Keeps the removed bytes in text order, so front and back are the ones next to the gap.
        typedAway = backward ? removed + typedAway : typedAway + removed;
        redo.clear();
        text = std::move(after);
        caret = anchor = from;
        SnapEdit();
        Forget();
        return 1;
      }
    }
    typedAway = removed;
    return Done(std::move(after), to, from, 1, from, from, Typing::Removing);
  }

  std::size_t DeleteWord(bool backward) {
    if (caret != anchor) return Own(Start(), End(), {});
    // Word deletions are steps of their own and do not join one another, unlike those by
    // character.
    return backward ? Own(WordLeft(caret), caret, {}) : Own(caret, WordRight(caret), {});
  }

  std::size_t Paste(std::string_view bytes) {
    // Covers an empty text as well as a full selection. Pasting no bytes over a selected text
    // still makes a step that empties it.
    if (Start() == 0 && End() == Size()) {
      const std::string inserted = Normalised(bytes);
      if (inserted.empty() && text.empty()) return Forget(), 0;
      const Pos old = Size();
      return Done(inserted, old, inserted.size(), 1, inserted.size(), inserted.size(), Typing::Closed);
    }
    return Own(Start(), End(), bytes);
  }

  std::size_t InsertAt(Pos pos, std::string_view bytes, bool select) {
    if (bytes.empty()) return Forget(), 0;
    const Pos p = Snap(pos);
    const std::size_t changes = Own(p, p, bytes);
    // The inserted bytes become the selection, with the caret already behind them. Their start may
    // now lie inside a character joined with the text before it, so the ends are snapped once
    // more.
    if (select) anchor = p;
    SnapEdit();
    return changes;
  }

  std::size_t MoveRange(Pos from, Pos to, Pos at, bool& moved) {
    from = Snap(from);
    to = Snap(to);
    at = Snap(at);
    if (from > to) std::swap(from, to);
    // A target inside the range or at either of its edges would leave the text as it is, so it
    // does not count as a move.
    moved = from != to && (at < from || at > to);
    if (!moved) return Forget(), 0;
    const std::string bytes = text.substr(from, to - from);
    // Taking the range out shifts a later target left by its length. Moving 1 to 3 of "abcdef" to
    // 5 leaves "adef", puts "bc" in at 3 and gives "adebcf".
    const Pos place = at > to ? at - bytes.size() : at;
    std::string after = text;
    after.erase(from, to - from);
    after.insert(place, bytes);
    return Done(std::move(after), to, place + bytes.size(), 2, place, place + bytes.size(), Typing::Closed);
  }

  // Undo and redo are one operation with the two stacks exchanged: the step leaves one, sets the
  // text and caret, and goes onto the other.
  std::size_t Restore(bool isUndo, bool& done) {
    std::vector<Step>& from = isUndo ? undo : redo;
    std::vector<Step>& to = isUndo ? redo : undo;
    done = !from.empty();
    Forget();
    if (!done) return 0;
    Step step = std::move(from.back());
    from.pop_back();
    text = isUndo ? step.before : step.after;
    caret = anchor = isUndo ? step.undoCaret : step.redoCaret;
    caret = anchor = Snap(caret);  // inside a character (UTF-8), back to its start
    // The next key after an undo or redo starts a new step instead of growing the one now on top
    // of the history.
    typing = Typing::Closed;
    // Read before the step is moved away on the next line.
    const std::size_t records = step.records;
    to.push_back(std::move(step));
    return records;
  }
};

// The reported changes, replayed on the text before: removed bytes as reported where known,
// inserted ones unknown (-1) until compared with the text after.
void CheckChanges(const std::string& before, const std::string& after, const std::vector<TextChange>& changes,
                  std::size_t expected) {
  FUZZ_CHECK(changes.size() == expected);
  // Wider than a byte, so that -1 can stand for an unknown one without clashing with any of the
  // 256 values.
  std::vector<int> text(before.size());
  for (std::size_t i = 0; i < before.size(); ++i) text[i] = static_cast<unsigned char>(before[i]);
  for (const TextChange& c : changes) {
    FUZZ_CHECK(c.pos + c.removed <= text.size());
    FUZZ_CHECK(c.removedText.size() == c.removed);  // the fuzzer's texts stay below the limit
    for (std::size_t i = 0; i < c.removed; ++i)
      FUZZ_CHECK(text[c.pos + i] < 0 || text[c.pos + i] == static_cast<unsigned char>(c.removedText[i]));
    const auto at = text.begin() + static_cast<std::ptrdiff_t>(c.pos);
    text.erase(at, at + static_cast<std::ptrdiff_t>(c.removed));
    // The start is taken anew because the erase may have invalidated the earlier iterator. Each
    // change counts its position in the text as the changes before it left it.
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(c.pos), c.inserted, -1);
  }
  FUZZ_CHECK(text.size() == after.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    FUZZ_CHECK(text[i] < 0 || text[i] == static_cast<unsigned char>(after[i]));
}

void Check(const EditCore& core, const Model& model) {
  const std::string& text = model.text;
  // Checked first, since all that follows is measured against the model's text.
  FUZZ_CHECK(core.Store().Text() == text);
  FUZZ_CHECK(core.Caret() == model.caret);
  FUZZ_CHECK(core.Anchor() == model.anchor);
  FUZZ_CHECK(model.IsBoundary(core.Caret()) && model.IsBoundary(core.Anchor()));
  FUZZ_CHECK(core.SelectedBytes() == text.substr(model.Start(), model.End() - model.Start()));
  FUZZ_CHECK(core.CanUndo() == !model.undo.empty());
  FUZZ_CHECK(core.CanRedo() == !model.redo.empty());
  // Every position of a short text, a spread of them in a long one, and past the end.
  std::vector<Pos> probes;
  // A text of 200 bytes is probed at every third position, as 200 / 61 is 3.
  for (Pos p = 0; p < text.size(); p += text.size() <= 128 ? 1 : text.size() / 61) probes.push_back(p);
  // The largest value shows whether the core tests against the size before it adds to a position,
  // where the sum would wrap to 0.
  probes.insert(probes.end(), {text.size(), text.size() + 1, std::numeric_limits<Pos>::max()});
  for (const Pos p : probes) {
    FUZZ_CHECK(core.NextBoundary(p) == model.Next(p));
    FUZZ_CHECK(core.PreviousBoundary(p) == model.Previous(p));
    FUZZ_CHECK(core.Snap(p) == model.Snap(p));
    FUZZ_CHECK(core.WordLeft(p) == model.WordLeft(p));
    FUZZ_CHECK(core.WordRight(p) == model.WordRight(p));
    Pos from = 0, to = 0;
    core.WordAt(p, from, to);
    FUZZ_CHECK(std::make_pair(from, to) == model.WordAt(p));
    core.LineAt(p, from, to);
    FUZZ_CHECK(std::make_pair(from, to) == model.LineAt(p));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WordTable();
  // The mode has to be set before the model is asked for anything, and its byte is taken off so
  // that it is not read as a command.
  utf8 = size > 0 && data[0] == 0xFF;
  if (utf8) ++data, --size;
  fuzzref::Reader in(data, size, Symbols);
  EditCore core;
  if (utf8) core.SetCharacterRules(&ui::Utf8CharacterRules());
  Model model;
  for (int ops = 0; ops < 128 && !in.Done(); ++ops) {
    // The size before the command, which the random positions of this round are scaled to.
    const std::size_t n = model.text.size();
    const std::string before = model.text;
    // Stays 0 for commands that only move the caret or selection, and the core must then report no
    // change.
    std::size_t changes = 0;
    switch (in.Byte() % 20) {
      case 0: {
        const std::string bytes = in.Bytes(48);
        core.SetText(bytes);
        model.Set(bytes);
        // Setting the text counts as one change even when the new text equals the old.
        changes = 1;
        break;
      }
      case 1: {
        // The declarators are evaluated in order, so the anchor's bytes are read before the
        // caret's.
        const Pos anchor = in.Position(n), caret = in.Position(n);
        core.SetSelection(anchor, caret);
        // The core gets the raw positions and has to snap them itself; Select expects boundaries,
        // so the model's are snapped here.
        model.Select(model.Snap(anchor), model.Snap(caret));
        break;
      }
      case 2:
        core.SelectAll();
        model.Select(0, n);
        break;
      case 3:
      case 4: {
        const std::uint8_t b = in.Byte();
        // One byte holds three choices: 38 gives move 2, with Shift (38 / 12 = 3, odd) and with
        // the layout (38 / 24 = 1).
        const auto move = static_cast<Move>(b % 12);
        const bool keep = b / 12 % 2, withLayout = b / 24 % 2;
        core.Apply(move, keep, withLayout ? &layout : nullptr);
        model.Apply(move, keep, withLayout ? &layout : nullptr);
        break;
      }
      case 5: {
        const Pos pos = in.Position(n);
        const std::uint8_t b = in.Byte();
        const auto unit = static_cast<Unit>(b % 3);
        core.PressAt(pos, unit, b / 3 % 2);
        model.Press(pos, unit, b / 3 % 2);
        break;
      }
      case 6: {
        const Pos pos = in.Position(n);
        // May come without a press before it; the unit is then a character and the drag extends
        // from the current anchor.
        core.DragTo(pos);
        model.Drag(pos);
        break;
      }
      case 7:
      case 8:
      case 9: {  // a key
        const char key = in.Symbol();
        core.Type(std::string_view(&key, 1));
        changes = model.Type(std::string_view(&key, 1));
        break;
      }
      case 10: {  // an input method's text
        const std::string bytes = in.Bytes(8);
        core.Type(bytes);
        changes = model.Type(bytes);
        break;
      }
      case 11: {
        const std::string bytes = in.Bytes(16);
        core.Insert(bytes);
        changes = model.Paste(bytes);
        break;
      }
      case 12:
      case 13: {
        const bool backward = in.Byte() % 2 == 0;
        const bool word = in.Byte() % 4 == 0;
        if (backward)
          core.DeleteBackward(word);
        else
          core.DeleteForward(word);
        changes = word ? model.DeleteWord(backward) : model.DeleteChar(backward);
        break;
      }
      case 14:
        core.RemoveSelection();
        // With nothing selected the range is empty and no change is expected.
        changes = model.Own(model.Start(), model.End(), {});
        break;
      case 15: {
        const Pos pos = in.Position(n);
        const std::string bytes = in.Bytes(8);
        const bool select = in.Byte() % 2;
        core.InsertAt(pos, bytes, select);
        changes = model.InsertAt(pos, bytes, select);
        break;
      }
      case 16: {
        const Pos from = in.Position(n), to = in.Position(n), at = in.Position(n);
        bool moved = false;
        const bool coreMoved = core.MoveRange(from, to, at);
        changes = model.MoveRange(from, to, at, moved);
        FUZZ_CHECK(coreMoved == moved);
        break;
      }
      case 17:
      case 18:
      case 19: {
        // Two of three values undo, so steps gather for the redo that the third asks for.
        const bool undo = in.Byte() % 3 != 0;
        bool done = false;
        const bool coreDone = undo ? core.Undo() : core.Redo();
        changes = model.Restore(undo, done);
        FUZZ_CHECK(coreDone == done);
        break;
      }
    }
    // Runs after every command, so that each report is compared with that command alone.
    CheckChanges(before, model.text, core.TakeChanges(), changes);
    Check(core, model);
  }
  return 0;
}
