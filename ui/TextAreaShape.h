// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// UTF-8 lines with characters beyond ASCII, laid out by QTextLayout (font fallback, marks over
// their letters, left to right). A line is cut into pieces: runs of text of about PieceBytes, cut
// at character boundaries chosen by the bytes there, each laid out on its own and kept by its
// bytes, so that a long line is laid out once a piece at a time and an edit lays out again only
// the pieces it changed; tabs, controls and ill-formed bytes are pieces of their own, drawn as the
// code page draws them. Each run maps its bytes to its UTF-16 units and back.

#include <QFont>
#include <QTextLayout>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/store/WidestLine.h"

namespace zeilomat::ui {

class LineShaper {
 public:
  static constexpr std::size_t PieceBytes = 1024;
  static constexpr std::size_t NoCut = static_cast<std::size_t>(-1);

  struct Run {
    QTextLayout layout;
    std::vector<int> u16OfByte;            // one more than the bytes; inside a unit: the unit's start
    std::vector<std::uint32_t> byteOfU16;  // one more than the units
    double width = 0;
    double ascent = 0;
  };
  struct Piece {
    enum class Kind { Text, Tab, Box };
    Kind kind = Kind::Text;
    std::size_t from = 0, to = 0;  // bytes of the line
    double x = 0, width = 0;
    unsigned code = 0;  // what a box shows
    std::shared_ptr<const Run> run;
  };
  struct Line {
    std::vector<Piece> pieces;
    double width = 0;
    double XOf(std::size_t column) const;
    // The column nearest to x (a boundary of QTextLayout's; the core snaps it to its own).
    std::size_t ColumnAt(double x, std::size_t size) const;
  };

  void SetFont(const QFont& font, double boxWidth, double tabStop);
  // `cut` makes a piece start there (the caret, where an input method's text pushes the rest).
  std::shared_ptr<const Line> Shape(std::string_view line, std::size_t cut = NoCut) const;

 private:
  std::shared_ptr<const Run> RunOf(std::string_view bytes) const;

  QFont font_;
  double boxWidth_ = 10;
  double tabStop_ = 64;
  mutable std::unordered_map<std::string, std::shared_ptr<const Run>> runs_;
  mutable std::unordered_map<std::string, std::shared_ptr<const Line>> lines_;
  mutable std::size_t runBytes_ = 0, lineBytes_ = 0;
};

// Widths of UTF-8 lines for the horizontal range, without laying them out: the advances of their
// characters in the font or its fallback, marks and format characters none, added up. Shaping
// only joins what this adds apart (ligatures, marks, emoji sequences), so the sum is not less than
// the line as drawn, and a scroll range from it reaches every line's end.
class Utf8Widths : public WidestLine::LineMeasure {
 public:
  void SetFont(const QFont& font, WidestLine::Width box, WidestLine::Width tabStop);
  WidestLine::Width LineWidth(std::string_view line) const override;

 private:
  QFont font_;
  WidestLine::Width box_ = 640;
  WidestLine::Width tabStop_ = 512;
  mutable std::unordered_map<char32_t, WidestLine::Width> advances_;
};

}  // namespace zeilomat::ui
