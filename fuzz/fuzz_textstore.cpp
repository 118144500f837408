// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The text store under random edits, typing, undo and redo: after every operation it must agree
// with a plain model that applies the same rules (lone breaks made CR LF, positions clamped into
// the text and off the inside of a CR LF, typing steps joined within a word) and keeps its history
// as whole texts. The input is a byte choosing how far an edit may lie from the gap, then a list of
// operations, read from the front:
//   kind byte (% 12), then by kind: positions as 2 bytes (0xFFFF: far past the end, else modulo
//   the size + 3), byte strings as a length byte and that many bytes (below 128 mapped onto
//   a table rich in breaks and blanks, from 128 on taken as they are), a merge byte (odd: typing).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzReader.h"
#include "ui/store/TextStore.h"

using namespace zeilomat;

namespace {

using Pos = TextStore::Pos;
using Merge = TextStore::Merge;

// Blanks, breaks and the bytes whose class matters here.
constexpr fuzzref::Reader::Symbols Symbols = {'a',  'b',  'c',  ' ', ' ', '\t',   '\r',   '\n',
                                              '\r', '\n', '\0', 'x', 'y', '\xE4', '\xFF', '\x85'};

Merge MergeKind(fuzzref::Reader& in) { return in.Byte() % 2 ? Merge::Typing : Merge::None; }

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

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsWordStart(char left, char right) { return IsSeparator(left) && !IsSeparator(right); }

// The store's rules, written out with whole texts.
struct Model {
  struct Step {
    std::string before, after;
    Pos pos;
    std::size_t removed, inserted;
  };
  std::string text;
  std::vector<Step> undo, redo;
  bool typingOpen = false;

  Pos Clamped(Pos pos) const {
    pos = std::min(pos, text.size());
    return pos > 0 && text[pos - 1] == '\r' ? pos - 1 : pos;
  }

  void Set(std::string_view bytes) {
    text = Normalised(bytes);
    ClearHistory();
  }

  void ClearHistory() {
    undo.clear();
    redo.clear();
    typingOpen = false;
  }

  Pos Edit(Pos from, Pos to, std::string_view bytes, Merge merge) {
    from = Clamped(from);
    to = Clamped(to);
    if (from > to) std::swap(from, to);
    const std::string inserted = Normalised(bytes);
    if (from == to && inserted.empty()) return from;
    redo.clear();
    std::string next = text;
    next.replace(from, to - from, inserted);
    const bool typing = merge == Merge::Typing;
    bool joined = false;
    if (typing && typingOpen) {
      Step& s = undo.back();
      if (from == to) {
        joined = s.inserted > 0 && from == s.pos + s.inserted && !IsWordStart(text[from - 1], inserted[0]);
        if (joined) s.inserted += inserted.size();
      } else if (inserted.empty() && s.inserted == 0) {
        if (to == s.pos && !IsWordStart(text[to - 1], s.before[s.pos])) {
          s.pos = from;
          s.removed += to - from;
          joined = true;
        } else if (from == s.pos && !IsWordStart(s.before[s.pos + s.removed - 1], text[from])) {
          s.removed += to - from;
          joined = true;
        }
      }
      if (joined) s.after = next;
    }
    if (!joined) undo.push_back({text, next, from, to - from, inserted.size()});
    typingOpen = typing;
    text = std::move(next);
    return from + inserted.size();
  }

  bool Undo(Pos& from, Pos& to) {
    if (undo.empty()) return false;
    const Step& s = undo.back();
    text = s.before;
    from = s.pos;
    to = s.pos + s.removed;
    redo.push_back(s);
    undo.pop_back();
    typingOpen = false;
    return true;
  }

  bool Redo(Pos& from, Pos& to) {
    if (redo.empty()) return false;
    const Step& s = redo.back();
    text = s.after;
    from = s.pos;
    to = s.pos + s.inserted;
    undo.push_back(s);
    redo.pop_back();
    typingOpen = false;
    return true;
  }
};

// Everything the store answers, without calls that move its gap (those are operations of their own).
void Check(const TextStore& store, const Model& model) {
  const std::string& text = model.text;
  FUZZ_CHECK(store.Text() == text);
  FUZZ_CHECK(store.Size() == text.size());
  FUZZ_CHECK(store.Empty() == text.empty());
  FUZZ_CHECK(store.CanUndo() == !model.undo.empty());
  FUZZ_CHECK(store.CanRedo() == !model.redo.empty());

  std::vector<Pos> starts{0};
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(i + 2);
  FUZZ_CHECK(store.LineCount() == starts.size());
  std::size_t longest = 0;
  std::string scratch;
  std::size_t line = 0;
  for (Pos pos = 0; pos <= text.size(); ++pos) {
    if (line + 1 < starts.size() && starts[line + 1] == pos) ++line;
    FUZZ_CHECK(store.LineOf(pos) == line);
    FUZZ_CHECK(store.At(pos) == (pos < text.size() ? text[pos] : '\0'));
    FUZZ_CHECK(store.Clamp(pos) == model.Clamped(pos));
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const Pos end = i + 1 < starts.size() ? starts[i + 1] - 2 : text.size();
    longest = std::max(longest, end - starts[i]);
    FUZZ_CHECK(store.LineStart(i) == starts[i]);
    FUZZ_CHECK(store.LineLength(i) == end - starts[i]);
    FUZZ_CHECK(store.Line(i, scratch) == std::string_view(text).substr(starts[i], end - starts[i]));
  }
  FUZZ_CHECK(store.LineStart(starts.size()) == text.size());
  FUZZ_CHECK(store.LineLength(starts.size()) == 0);
  FUZZ_CHECK(store.LineOf(std::numeric_limits<Pos>::max()) == starts.size() - 1);
  FUZZ_CHECK(store.LongestLine() == longest);
  for (Pos pos = 0; pos <= text.size(); pos += 7)
    FUZZ_CHECK(store.Mid(pos, 9) == std::string_view(text).substr(pos, 9));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzref::Reader in(data, size, Symbols);
  TextStore store;
  // Edits that move the gap, edits that all go to the overlay, and both by their distance.
  const std::uint8_t far = in.Byte() % 3;
  store.SetFarEdit(far == 0 ? TextStore::DefaultFarEdit : far == 1 ? 0 : 8);
  Model model;
  Pos caret = 0;  // where typing goes on, as the widget's caret
  for (int ops = 0; ops < 128 && !in.Done(); ++ops) {
    const std::size_t n = model.text.size();
    switch (in.Byte() % 13) {
      case 0: {  // with or without spare capacity, which becomes the gap
        const std::string bytes = in.Bytes(64);
        std::string given;
        given.reserve(bytes.size() + in.Byte() % 32);
        given = bytes;
        store.SetText(std::move(given));
        model.Set(bytes);
        caret = 0;
        break;
      }
      case 1: {
        const Pos pos = in.Position(n);
        const std::string bytes = in.Bytes(16);
        const Merge merge = MergeKind(in);
        caret = store.Insert(pos, bytes, merge);
        FUZZ_CHECK(caret == model.Edit(pos, pos, bytes, merge));
        break;
      }
      case 2: {
        const Pos from = in.Position(n), to = in.Position(n);
        const Merge merge = MergeKind(in);
        caret = store.Remove(from, to, merge);
        FUZZ_CHECK(caret == model.Edit(from, to, {}, merge));
        break;
      }
      case 3: {
        const Pos from = in.Position(n), to = in.Position(n);
        const std::string bytes = in.Bytes(16);
        const Merge merge = MergeKind(in);
        caret = store.Replace(from, to, bytes, merge);
        FUZZ_CHECK(caret == model.Edit(from, to, bytes, merge));
        break;
      }
      case 4:
      case 5: {  // a key typed
        const char key = in.Symbol();
        const Pos at = caret;
        caret = store.Insert(at, std::string_view(&key, 1), Merge::Typing);
        FUZZ_CHECK(caret == model.Edit(at, at, std::string_view(&key, 1), Merge::Typing));
        break;
      }
      case 6: {  // Backspace, or Delete of one or two bytes
        const std::uint8_t b = in.Byte() % 3;
        const Pos from = b == 0 ? (caret > 0 ? caret - 1 : 0) : caret;
        const Pos to = b == 0 ? caret : caret + b;
        caret = store.Remove(from, to, Merge::Typing);
        FUZZ_CHECK(caret == model.Edit(from, to, {}, Merge::Typing));
        break;
      }
      case 7:
      case 8: {
        const bool undo = in.Byte() % 2;
        Pos from = 7, to = 7, modelFrom = 7, modelTo = 7;
        const bool done = undo ? store.Undo(from, to) : store.Redo(from, to);
        FUZZ_CHECK(done == (undo ? model.Undo(modelFrom, modelTo) : model.Redo(modelFrom, modelTo)));
        FUZZ_CHECK(from == modelFrom && to == modelTo);
        if (done) caret = to;
        break;
      }
      case 9:  // the caret moved, or focus went
        if (in.Byte() % 2) {
          caret = in.Position(n);
        } else {
          store.EndTyping();
          model.typingOpen = false;
        }
        break;
      case 10:
        store.ClearUndo();
        model.ClearHistory();
        break;
      case 12: {  // a paste over everything
        const std::string bytes = in.Bytes(64);
        caret = store.ReplaceAll(bytes);
        FUZZ_CHECK(caret == model.Edit(0, n, bytes, Merge::None));
        break;
      }
      case 11:
        switch (in.Byte() % 3) {
          case 0: {
            const auto [before, after] = store.Runs();
            FUZZ_CHECK(std::string(before) + std::string(after) == model.text);
            break;
          }
          case 1:
            FUZZ_CHECK(store.Contiguous() == model.text);
            break;
          default:
            FUZZ_CHECK(store.Take() == model.text);
            model.Set("");
            caret = 0;
            break;
        }
        break;
    }
    Check(store, model);
  }
  return 0;
}
