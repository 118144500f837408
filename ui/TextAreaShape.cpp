// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextAreaShape.h"

#include <QFontMetricsF>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/TextBridge.h"
#include "ui/rules/Utf8Rules.h"

namespace zeilomat::ui {

namespace {

// Caches are dropped whole beyond these; a screen needs a small part of them. A run's layout
// costs some times its bytes.
constexpr std::size_t MaxRuns = 4096;
// Counted in text bytes, not in layout memory. Full pieces of 1024 bytes reach this limit at 2048
// runs, before MaxRuns does; many short runs reach MaxRuns first.
constexpr std::size_t MaxRunBytes = std::size_t{2} << 20;
constexpr std::size_t MaxLines = 1024;
constexpr std::size_t MaxLineBytes = std::size_t{8} << 20;

// The tab falls in the first range too, so both callers handle it before they ask.
bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

// Where a long run is cut depends on the bytes there, not on where the run began: after an edit,
// the cuts behind it fall where they fell before, and those pieces are laid out already. One
// place in PieceBytes qualifies by the four bytes before it; a run that finds none is cut at four
// times the size.
bool CutsHere(const char* at) {
  // Reads the four bytes before `at`, so the caller must be at least that far into the text. Shape
  // asks only once a run has 256 bytes. memcpy, because the address need not be aligned.
  std::uint32_t v;
  std::memcpy(&v, at - 4, 4);
  // The shift keeps the top ten bits of the 32-bit product; all ten are zero for about one value
  // in 1024.
  return (v * 2654435761u) >> 22 == 0;  // one in 1024, PieceBytes
}

}  // namespace

// Cached runs hold glyphs of the old font, and cached lines hold box widths and tab positions, so
// both caches go. The lower limit of 1 keeps the tab computation in Shape from dividing by zero.
void LineShaper::SetFont(const QFont& font, double boxWidth, double tabStop) {
  font_ = font;
  boxWidth_ = boxWidth;
  tabStop_ = std::max(1.0, tabStop);
  runs_.clear();
  lines_.clear();
  runBytes_ = lineBytes_ = 0;
}

// Lays out one run of valid text without tabs or controls and builds the tables between its bytes
// and UTF-16 units. For "aé" (3 bytes, 2 units) u16OfByte is 0, 1, 1, 2 and byteOfU16 is 0, 1, 3.
std::shared_ptr<const LineShaper::Run> LineShaper::RunOf(std::string_view bytes) const {
  std::string key(bytes);
  if (const auto it = runs_.find(key); it != runs_.end()) return it->second;
  // Clearing the map does not pull a run from under a line that uses it: the pieces share
  // ownership.
  if (runs_.size() >= MaxRuns || runBytes_ + bytes.size() > MaxRunBytes) {
    runs_.clear();
    runBytes_ = 0;
  }
  runBytes_ += bytes.size();
  auto run = std::make_shared<Run>();
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  run->u16OfByte.assign(bytes.size() + 1, 0);
  const char* const base = bytes.data();
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = NextUtf8(base + i, base + bytes.size());
    // Each byte of a character gets the unit where the character starts, so a column inside it is
    // drawn at its left edge.
    for (std::size_t k = 0; k < step.length; ++k) run->u16OfByte[i + k] = static_cast<int>(text.size());
    // Both halves of a surrogate pair lead back to the same first byte, so no unit index gives a
    // column inside the character.
    for (std::size_t u = 0; u < (step.code >= 0x10000 ? 2u : 1u); ++u)
      run->byteOfU16.push_back(static_cast<std::uint32_t>(i));
    if (step.code >= 0x10000) {
      text += QChar(QChar::highSurrogate(step.code));
      text += QChar(QChar::lowSurrogate(step.code));
    } else {
      text += QChar(static_cast<char16_t>(step.code));
    }
    i += step.length;
  }
  // The extra entry in each table stands for the end of the run, a valid caret position.
  run->u16OfByte[bytes.size()] = static_cast<int>(text.size());
  run->byteOfU16.push_back(static_cast<std::uint32_t>(bytes.size()));
  run->layout.setText(text);
  run->layout.setFont(font_);
  QTextOption option;
  // Without wrapping and with a width of a million, the whole run is one line; XOf and ColumnAt
  // rely on that when they ask for lineAt(0).
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  run->layout.setTextOption(option);
  // QTextLayout otherwise drops most of its layout data at endLayout, and the position queries
  // come later.
  run->layout.setCacheEnabled(true);
  run->layout.beginLayout();
  QTextLine line = run->layout.createLine();
  if (line.isValid()) line.setLineWidth(1e6);
  run->layout.endLayout();
  if (line.isValid()) {
    run->width = line.horizontalAdvance();
    run->ascent = line.ascent();
  }
  runs_.emplace(std::move(key), run);
  return run;
}

// Walks the line character by character. Plain text only extends the pending run; a tab, a
// control, an ill-formed byte, the cut or a long run's cutting place flushes it as a piece. The
// pieces follow one another without gaps from byte 0 to the end, which XOf counts on.
std::shared_ptr<const LineShaper::Line> LineShaper::Shape(std::string_view text, std::size_t cut) const {
  std::string key;
  // The key is the text alone, so a line with a cut is neither looked up nor stored; its runs
  // still come from their cache.
  if (cut == NoCut) {
    key.assign(text);
    if (const auto it = lines_.find(key); it != lines_.end()) return it->second;
  }
  auto line = std::make_shared<Line>();
  double x = 0;
  const auto add = [&](Piece piece) {
    piece.x = x;
    x += piece.width;
    line->pieces.push_back(std::move(piece));
  };
  // Start of the text run being gathered, NoCut while there is none.
  std::size_t textFrom = NoCut;
  const auto flush = [&](std::size_t to) {
    if (textFrom == NoCut || textFrom == to) return;
    Piece piece;
    piece.from = textFrom;
    piece.to = to;
    piece.run = RunOf(text.substr(textFrom, to - textFrom));
    piece.width = piece.run->width;
    add(std::move(piece));
    textFrom = NoCut;
  };
  const auto box = [&](std::size_t from, std::size_t to, unsigned code) {
    Piece piece;
    piece.kind = Piece::Kind::Box;
    piece.from = from;
    piece.to = to;
    piece.width = boxWidth_;
    piece.code = code;
    add(std::move(piece));
  };
  const char* const base = text.data();
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    // A cut inside a character is never met by i, and then no piece starts there.
    if (i == cut) flush(i);
    // The cheap tests come first, the boundary test last. Past 4096 bytes each further character
    // is tried until one starts at a boundary, so a run can grow somewhat longer than that.
    if (textFrom != NoCut && i - textFrom >= PieceBytes / 4 && (CutsHere(base + i) || i - textFrom >= 4 * PieceBytes) &&
        Utf8CharacterRules().IsBoundary(text, i))
      flush(i);
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\t') {
      flush(i);
      Piece piece;
      piece.kind = Piece::Kind::Tab;
      piece.from = i;
      piece.to = i + 1;
      // To the next stop strictly after x: with stops every 64, a tab at 70 is 58 wide and one at
      // 64 is a full 64. The small addend counts an x that rounding left just below a stop as on
      // it; otherwise the tab would be almost invisible.
      piece.width = (std::floor(x / tabStop_ + 1e-9) + 1) * tabStop_ - x;
      add(std::move(piece));
      ++i;
      continue;
    }
    const Utf8Step step = b < 0x80 ? Utf8Step{1, b, true} : NextUtf8(base + i, base + n);
    if (!step.valid) {
      flush(i);
      // One box for each byte, so that each keeps a column of its own.
      for (std::size_t k = 0; k < step.length; ++k) box(i + k, i + k + 1, static_cast<unsigned char>(text[i + k]));
    } else if (IsControl(step.code)) {
      flush(i);
      // A control from 0x80 up takes two bytes in UTF-8 but gets one box.
      box(i, i + step.length, static_cast<unsigned>(step.code));
    } else if (textFrom == NoCut) {
      textFrom = i;
    }
    i += step.length;
  }
  flush(n);
  line->width = x;
  if (cut == NoCut) {
    if (lines_.size() >= MaxLines || lineBytes_ + key.size() > MaxLineBytes) {
      lines_.clear();
      lineBytes_ = 0;
    }
    lineBytes_ += key.size();
    lines_.emplace(std::move(key), line);
  }
  return line;
}

// The x of a byte column: inside a text run from the layout, inside a tab or box its left edge,
// past the end the line's width.
double LineShaper::Line::XOf(std::size_t column) const {
  // The piece holding column: the last that starts at or before it.
  const auto it =
      std::upper_bound(pieces.begin(), pieces.end(), column, [](std::size_t c, const Piece& p) { return c < p.from; });
  // The first piece starts at 0, so this is the empty line.
  if (it == pieces.begin()) return 0;
  const Piece& piece = *std::prev(it);
  if (column >= piece.to) return piece.x + piece.width;
  if (piece.kind != Piece::Kind::Text) return piece.x;
  const QTextLine line = piece.run->layout.lineAt(0);
  return piece.x + line.cursorToX(piece.run->u16OfByte[column - piece.from]);
}

// The piece hit is the first whose right edge lies beyond x. The line does not keep its byte
// length, so the caller passes it as `size` for points past the end.
std::size_t LineShaper::Line::ColumnAt(double x, std::size_t size) const {
  if (pieces.empty() || x <= 0) return 0;
  const auto it =
      std::upper_bound(pieces.begin(), pieces.end(), x, [](double v, const Piece& p) { return v < p.x + p.width; });
  if (it == pieces.end()) return size;
  const Piece& piece = *it;
  // Tabs and boxes split in the middle: for a box at 64 that is 10 wide, 68 gives its start and 69
  // its end.
  if (piece.kind != Piece::Kind::Text) return 2 * (x - piece.x) < piece.width ? piece.from : piece.to;
  const QTextLine line = piece.run->layout.lineAt(0);
  const int u16 = line.xToCursor(x - piece.x, QTextLine::CursorBetweenCharacters);
  const auto index =
      static_cast<std::size_t>(std::clamp<int>(u16, 0, static_cast<int>(piece.run->byteOfU16.size()) - 1));
  return piece.from + piece.run->byteOfU16[index];
}

// ---- Widths for the scroll range

void Utf8Widths::SetFont(const QFont& font, WidestLine::Width box, WidestLine::Width tabStop) {
  font_ = font;
  box_ = box;
  // LineWidth divides by this as an integer, so it must not be 0.
  tabStop_ = std::max<WidestLine::Width>(1, tabStop);
  advances_.clear();
}

// Sums in 64ths of a pixel, so box and tabStop must come in that unit too. It fills advances_
// without a lock although it is const: one object serves one thread at a time.
WidestLine::Width Utf8Widths::LineWidth(std::string_view line) const {
  const char* const base = line.data();
  const std::size_t n = line.size();
  WidestLine::Width x = 0;
  QFontMetricsF metrics(font_);
  for (std::size_t i = 0; i < n;) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (b == '\t') {
      // Integer division finds the stop: with stops every 512, an x of 600 moves to 1024.
      x = (x / tabStop_ + 1) * tabStop_;
      ++i;
      continue;
    }
    const Utf8Step step = b < 0x80 ? Utf8Step{1, b, true} : NextUtf8(base + i, base + n);
    i += step.length;
    if (!step.valid) {
      // As many boxes as Shape makes for these bytes.
      x += box_ * static_cast<WidestLine::Width>(step.length);
      continue;
    }
    if (IsControl(step.code)) {
      x += box_;
      continue;
    }
    auto it = advances_.find(step.code);
    if (it == advances_.end()) {
      WidestLine::Width advance = 0;
      const QChar::Category category = QChar::category(step.code);
      // The 0 for marks and format characters is cached like any other advance. The others are
      // rounded up, 7.01 pixels to 449 rather than 448, so that the sum does not fall short by
      // rounding.
      if (category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing && category != QChar::Other_Format)
        advance =
            static_cast<WidestLine::Width>(std::ceil(metrics.horizontalAdvance(QString::fromUcs4(&step.code, 1)) * 64));
      it = advances_.emplace(step.code, advance).first;
    }
    x += it->second;
  }
  return x;
}

}  // namespace zeilomat::ui
