// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextArea.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

#include "ui/TextAreaAccessible.h"
#include "ui/TextAreaMime.h"
#include "ui/TextBridge.h"
#include "ui/rules/Utf8Rules.h"

namespace zeilomat::ui {

namespace {

// Pixels kept free left of and above the text. Both hit testing and painting add it, so positionAt
// subtracts exactly what TopOf and the x computations put in.
constexpr int Margin = 4;
// Lines of a pending count of line widths measured per idle turn: a few milliseconds' worth.
constexpr std::size_t RefineSlice = 100000;

// A key's text that types: a printable character, one outside the Basic Multilingual Plane
// (a surrogate pair) included.
bool IsTypedText(const QString& text) {
  // at(0) below needs at least one code unit, and keys such as Shift alone carry no text.
  if (text.isEmpty()) return false;
  const char32_t first = text.at(0).isHighSurrogate() && text.size() > 1
                             ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                             : char32_t{text.at(0).unicode()};
  // The first character decides for the whole text. Control characters that some keys deliver,
  // U+0008 for Backspace for example, are not printable and so are not typed.
  return QChar::isPrint(first);
}

}  // namespace

// ---- Construction and font ----------------------------------------------------------------------

TextArea::TextArea(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallTextAreaAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  // Qt sends input method events only to widgets with this attribute, so without it
  // inputMethodEvent would never see a composition.
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  // paintEvent draws selection, glyphs and carets but no background. The viewport has to fill
  // itself with the palette's Base first, or old pixels would show through.
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  // With both bars permanently shown, a new range cannot make a bar appear or vanish. Thus
  // UpdateScrollBars, which reads the viewport's size, does not change that size itself.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The tables come first: UpdateScrollBars divides by lineHeight_ and needs the widest line
  // measured with the current font.
  BuildFontTables();
  UpdateScrollBars();
}

TextArea::~TextArea() = default;

// Derives everything that depends on the font: line height, ascent, and glyph, advance and box
// flag for each of the 256 byte values. The shaper and both width measures then get the same
// metrics. It has to run again after a font change, followed by UpdateScrollBars.
void TextArea::BuildFontTables() {
  const QFont f = font();
  rawFont_ = QRawFont::fromFont(f);
  const QFontMetricsF metrics(f);
  // At least 1, because VisibleLines, positionAt and paintEvent divide by it.
  lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
  ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
  QString all(256, QChar(' '));
  for (int b = 0; b < 256; ++b) all[b] = QChar(CharOfByte(static_cast<unsigned char>(b)));
  // The string holds one UTF-16 unit per byte value, so glyphs[b] belongs to byte b. An invalid
  // raw font leaves both lists empty; the size checks in the loop then take advances from the
  // metrics, and every byte except tab and blank becomes a box.
  QList<quint32> glyphs = rawFont_.isValid() ? rawFont_.glyphIndexesForString(all) : QList<quint32>();
  QList<QPointF> advances = rawFont_.isValid() ? rawFont_.advancesForGlyphIndexes(glyphs) : QList<QPointF>();
  // Wide enough for two small hex digits and a frame: if "00" is 16 pixels wide, the box gets
  // ceil(12.8) + 4 = 17.
  const double boxWidth = std::ceil(metrics.horizontalAdvance(QStringLiteral("00")) * 0.8) + 4;
  std::array<std::int32_t, 256> advances64{};
  for (int b = 0; b < 256; ++b) {
    const auto i = static_cast<std::size_t>(b);
    const char16_t c = CharOfByte(static_cast<unsigned char>(b));
    // A byte from 0x80 to 0x9F counts as a control only if CharOfByte leaves it below U+00A0. One
    // that maps to a higher character is drawn as that character, provided the font has it.
    const bool control = b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F && c < 0xA0);
    const bool missing = b >= glyphs.size() || glyphs[b] == 0;
    // Tab and blank are exempt even when the font lacks a glyph for them, since paintEvent only
    // advances over them and draws nothing.
    placeholder_[i] = (control && b != '\t') || (missing && b != '\t' && b != ' ');
    glyph_[i] = b < glyphs.size() ? glyphs[b] : 0;
    double advance = b < advances.size() ? advances[b].x() : metrics.horizontalAdvance(all[b]);
    if (placeholder_[i]) advance = boxWidth;
    // Whole 64ths of a pixel, so that the layout, the hit test and the widest line agree exactly.
    advances64[i] = static_cast<std::int32_t>(std::lround(advance * 64));
    // An advance of 7.3 pixels becomes 467 units, and advance_ then holds 7.296875 rather than
    // 7.3.
    advance_[i] = advances64[i] / 64.0;
  }
  // A tab spans eight blanks. If the blank has no advance, the average character width stands in,
  // with at least one pixel each, so the tab distance stays positive.
  double tab = 8 * advance_[' '];
  if (tab <= 0) tab = 8 * std::max(1.0, metrics.averageCharWidth());
  const auto tab64 = static_cast<std::int32_t>(std::lround(tab * 64));
  boxWidth_ = std::lround(boxWidth * 64) / 64.0;
  shaper_.SetFont(f, boxWidth_, tab64 / 64.0);
  // The units differ between these calls: the shaper takes pixels, the two width measures take
  // 64ths. Both come from the same rounded numbers, so shaped and unshaped lines agree.
  utf8Widths_.SetFont(f, std::lround(boxWidth * 64), tab64);
  widest_.SetMetrics(advances64, tab64);
  widest_.SetLineMeasure(utf8_ ? &utf8Widths_ : nullptr);
  // Widths measured with the former metrics are worthless now, so the whole text is measured
  // again, after the metrics and the line measure are in place.
  widest_.Measure(core_.Store());
}

void TextArea::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    BuildFontTables();
    UpdateScrollBars();
  }
  QAbstractScrollArea::changeEvent(event);
}

// ---- Text in and out ----------------------------------------------------------------------------

QString TextArea::toPlainText() const {
  // The store may hold its text in two runs. If the second is empty, the first is converted in
  // place; otherwise the text is joined first, so that a UTF-8 character lying across the gap is
  // not torn into two invalid halves.
  const auto [a, b] = store().Runs();
  if (utf8_) return FromUtf8Text(b.empty() ? a : std::string_view(store().Text()));
  if (b.empty()) return FromEngineText(a);
  return FromEngineText(store().Text());
}

void TextArea::setPlainText(const QString& text) { setEngineText(BytesOf(text)); }

std::string TextArea::BytesOf(QStringView text) const { return utf8_ ? ToUtf8AreaText(text) : ToEngineText(text); }

std::string TextArea::bytesOfPasted(QStringView text) const {
  return utf8_ ? ToUtf8PastedText(text) : ToPastedText(text);
}

QString TextArea::charactersOf(std::string_view bytes) const {
  return utf8_ ? FromUtf8Bytes(bytes) : FromEngineBytes(bytes);
}

// Returns a copy of its own, unlike engineBytes, whose view owns nothing and has to be used before
// the text changes.
std::string TextArea::engineText() const { return store().Text(); }

std::string_view TextArea::engineBytes() { return core_.Store().Contiguous(); }

// The lines are views, not copies, so the result must be used before the next edit.
std::vector<std::string_view> TextArea::engineLines() {
  const std::string_view text = core_.Store().Contiguous();
  return ModelLines(store(), text);
}

void TextArea::setEngineText(std::string bytes) {
  Do([&] { core_.SetText(std::move(bytes)); });
  // Set after the text, so that no scroll position from the former text or from the command itself
  // remains.
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

void TextArea::clear() { setEngineText({}); }

QString TextArea::selectedText() const {
  return utf8_ ? FromUtf8Text(selectedBytes()) : FromEngineText(selectedBytes());
}

// ---- Offsets for screen readers and input methods -----------------------------------------------

void TextArea::CountUtf16Lines(std::size_t line) const {
  const TextStore& s = store();
  if (utf16Starts_.empty()) utf16Starts_.push_back(0);
  std::string scratch;
  // utf16Starts_[n] is the UTF-16 offset at which line n starts. The table grows only as far as
  // asked, each line adding its own length plus 2 for CR LF. With a first line "aé" (3 bytes, 2
  // units) the entries are 0 and 4. Notify cuts off what an edit made stale.
  while (utf16Starts_.size() <= line) {
    const std::size_t prev = utf16Starts_.size() - 1;
    utf16Starts_.push_back(utf16Starts_.back() + Utf16Length(s.Line(prev, scratch)) + 2);
  }
}

// Turns a byte position into the offset a screen reader uses. In the single-byte encoding the two
// are equal; in UTF-8 the units of the lines before come from the table and just the line itself
// is counted. Offsets past INT_MAX are cut to it.
int TextArea::accessibleOffset(Pos pos) const {
  const TextStore& s = store();
  pos = std::min(pos, s.Size());
  if (!utf8_) return static_cast<int>(std::min<Pos>(pos, INT_MAX));
  const std::size_t line = s.LineOf(pos);
  CountUtf16Lines(line);
  std::string scratch;
  const std::string_view text = s.Line(line, scratch);
  // A position inside the line break lies beyond the line's text. For "aé" at line start 0,
  // position 4 gives column 3; the remaining 1 is added below, so the offset is 2 + 1 = 3.
  const std::size_t column = std::min(pos - s.LineStart(line), text.size());
  // Inside the break: its CR counts.
  const std::uint64_t offset =
      utf16Starts_[line] + Utf16Length(text.substr(0, column)) + (pos - s.LineStart(line) - column);
  return static_cast<int>(std::min<std::uint64_t>(offset, INT_MAX));
}

// The reverse of accessibleOffset. Negative offsets count as 0, and offsets past the end give the
// text's end.
TextArea::Pos TextArea::positionOfAccessibleOffset(int offset) const {
  const TextStore& s = store();
  const auto target = static_cast<std::uint64_t>(std::max(0, offset));
  if (!utf8_) return std::min<Pos>(target, s.Size());
  // The target may lie in any line, so the table has to reach the last one before it can be
  // searched.
  CountUtf16Lines(s.LineCount() - 1);
  const auto it =
      std::upper_bound(utf16Starts_.begin(), utf16Starts_.begin() + static_cast<std::ptrdiff_t>(s.LineCount()), target);
  const auto line = static_cast<std::size_t>(it - utf16Starts_.begin() - 1);
  std::string scratch;
  const std::string_view text = s.Line(line, scratch);
  std::uint64_t at = utf16Starts_[line];
  std::size_t column = 0;
  // Steps over whole characters, counting two units for those beyond U+FFFF. A target in the
  // middle of a surrogate pair therefore ends behind the character: offset 1 in a single emoji
  // gives column 4, not a byte inside it.
  while (column < text.size() && at < target) {
    const Utf8Step step = NextUtf8(text.data() + column, text.data() + text.size());
    at += step.code >= 0x10000 ? 2 : 1;
    column += step.length;
  }
  // What is left of the target falls into the line break, which is two bytes and two units long.
  // The last line has no break, and there the final clamp to the text's size takes over.
  if (column == text.size() && at < target) column += std::min<std::uint64_t>(target - at, 2);
  return std::min(s.LineStart(line) + column, s.Size());
}

void TextArea::setSelection(Pos anchor, Pos caret) {
  Do([&] { core_.SetSelection(anchor, caret); });
}

void TextArea::insertBytes(Pos at, std::string_view bytes) {
  Do([&] { core_.InsertAt(at, bytes); });
}

// The replacement goes through the selection, so whatever was selected before is given up.
void TextArea::replaceBytes(Pos from, Pos to, std::string_view bytes) {
  Do([&] {
    core_.SetSelection(from, to);
    core_.Insert(std::string(bytes));
  });
}

// ---- Commands and their notices -----------------------------------------------------------------

void TextArea::Notify(Pos oldCaret, Pos oldAnchor) {
  // Brings everything derived from the core into step after a command: first the offset table,
  // widths, scroll ranges and screen readers for changed text, then the view, then the signals.
  // oldCaret and oldAnchor are the positions from before the command, since the core knows only
  // the new ones.
  const std::vector<TextChange> changes = core_.TakeChanges();
  const TextStore& s = store();
  if (!changes.empty()) {
    // Bytes before the first change kept their place, and so the offsets of lines up to its own.
    if (!utf16Starts_.empty()) {
      Pos first = changes.front().pos;
      for (const TextChange& change : changes) first = std::min(first, change.pos);
      utf16Starts_.resize(std::min(utf16Starts_.size(), s.LineOf(std::min(first, s.Size())) + 1));
    }
    const TextChange& c = changes.front();
    if (changes.size() == 1 && c.pos == 0 && c.inserted == s.Size())
      widest_.Measure(s);  // a new text
    else
      widest_.Edited(s, changes);
    // Has to come before EnsureCaretVisible: a scroll bar clamps its value to its range, so a
    // caret on a newly added last line could not be reached with the old range.
    UpdateScrollBars();
    AccessibleTextChanged(this, changes);
  }
  const Pos caret = core_.Caret(), anchor = core_.Anchor();
  const bool moved = caret != oldCaret;
  const Pos oldFrom = std::min(oldCaret, oldAnchor), oldTo = std::max(oldCaret, oldAnchor);
  // Two empty selections count as equal, wherever they are: a caret going from 3 to 5 is no
  // selection change. Collapsing 3..5 to 5 is one. Swapping anchor and caret of 3..5 is not, as
  // the bounds stay the same.
  const bool selectionChanged =
      (oldFrom != oldTo || hasSelection()) && (oldFrom != core_.SelectionStart() || oldTo != core_.SelectionEnd());
  // A command that left text, caret and anchor as they were ends here, with no scrolling, repaint
  // or signal.
  if (changes.empty() && !moved && !selectionChanged && anchor == oldAnchor) return;
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  // Signals go out after the scroll bars and the view are settled, so a slot that asks for caret
  // or character rectangles gets current ones.
  if (!changes.empty()) emit textChanged();
  if (moved) {
    emit cursorPositionChanged();
    AccessibleCaretMoved(this, caret);
  }
  if (selectionChanged) {
    // The local bool of the same name hides the signal, hence the this->.
    emit this->selectionChanged();
    AccessibleSelectionChanged(this, core_.SelectionStart(), core_.SelectionEnd());
    PublishPrimarySelection();
  }
}

void TextArea::ApplyMove(Move move, bool keepAnchor) {
  // The layout is a local, so the pointer given to the core is good for this one command only.
  const Layout layout(*this);
  Do([&] { core_.Apply(move, keepAnchor, &layout); });
}

void TextArea::selectAll() {
  Do([&] { core_.SelectAll(); });
}

void TextArea::copy() {
  // Without a selection the clipboard keeps what it has; cut does the same.
  if (!hasSelection()) return;
  // The whole text is read in place, so that a large copy is not held twice while it is made.
  const bool whole = core_.SelectionStart() == 0 && core_.SelectionEnd() == store().Size();
  QGuiApplication::clipboard()->setMimeData(whole ? new ByteMimeData(engineBytes(), utf8_)
                                                  : new ByteMimeData(selectedBytes(), utf8_));
}

void TextArea::cut() {
  if (!hasSelection()) return;
  // The copy must be made before the removal, because its data comes from the selected bytes.
  copy();
  Do([&] { core_.RemoveSelection(); });
}

void TextArea::paste() { PasteFrom(QGuiApplication::clipboard()->mimeData()); }

void TextArea::PasteFrom(const QMimeData* mime) {
  if (!HasPlainText(mime)) return;
  // Qualified, because the member BytesOf would otherwise hide the free function that reads mime
  // data.
  pasteBytes(zeilomat::ui::BytesOf(mime, utf8_));
}

void TextArea::pasteBytes(std::string bytes) {
  Do([&] { core_.Insert(std::move(bytes)); });
}

void TextArea::undo() {
  Do([&] { core_.Undo(); });
}

void TextArea::redo() {
  Do([&] { core_.Redo(); });
}

std::size_t TextArea::ClipboardTextLength() { return TextLengthOf(QGuiApplication::clipboard()->mimeData()); }

void TextArea::PublishPrimarySelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Platforms without a primary selection leave here. An empty selection leaves it alone too, so
  // clicking elsewhere does not take away what was last published.
  if (!clipboard->supportsSelection() || !hasSelection()) return;
  // The data reads whatever is selected when asked, so owning the selection once is enough.
  if (const auto* own = dynamic_cast<const SelectionMimeData*>(clipboard->mimeData(QClipboard::Selection));
      own && clipboard->ownsSelection() && own->Area() == this)
    return;
  clipboard->setMimeData(new SelectionMimeData(this), QClipboard::Selection);
}

// ---- Layout ---------------------------------------------------------------------------------------

bool TextArea::Shaped(std::string_view line) const {
  // Chooses between two layouts used throughout this class. Lines with a non-ASCII byte in UTF-8
  // go to the shaper, since several bytes form a character; all others use the table of byte
  // advances. The cast matters where char is signed: there, no char would ever compare as 0x80 or
  // more.
  return utf8_ && std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The x is in pixels from the line's start, without margin, scrolling or preedit. The cut matters
// only to shaped lines, because a byte from the table has the same advance whatever stands next to
// it.
double TextArea::XOfColumn(std::string_view line, std::size_t column, std::size_t cut) const {
  if (Shaped(line)) return shaper_.Shape(line, cut)->XOf(column);
  return static_cast<double>(widest_.XOf(line, column)) / 64.0;
}

std::size_t TextArea::ColumnAtX(std::string_view line, double x) const {
  if (Shaped(line)) return shaper_.Shape(line)->ColumnAt(x, line.size());
  const auto target = static_cast<WidestLine::Width>(std::llround(x * 64));
  WidestLine::Width at = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const WidestLine::Width w = widest_.Advance(static_cast<unsigned char>(line[i]), at);
    // The nearer edge wins: left of a character's middle gives the column before it. Both sides
    // are doubled to avoid halving units. With characters 7 pixels (448 units) wide, x = 3 gives
    // 384 < 448 and column 0, while x = 4 gives 512 and column 1. A negative x ends at column 0.
    if (2 * target < 2 * at + w) return i;
    at += w;
  }
  return line.size();
}

double TextArea::PreeditWidth() const {
  return preedit_.isEmpty() ? 0.0 : QFontMetricsF(font()).horizontalAdvance(preedit_);
}

// For the caret's own position this is the left edge of the preedit, not its end. CaretRect,
// characterRect and paintEvent build on that and add the part of the preedit they need.
double TextArea::XOfPos(Pos pos) const {
  std::string scratch;
  const TextStore& s = store();
  const std::size_t line = s.LineOf(pos);
  const bool preeditLine = !preedit_.isEmpty() && line == s.LineOf(core_.Caret());
  // While something is being composed, the caret's line is shaped in two parts, split at the
  // caret, so that the text behind it can be moved aside as a whole.
  const std::size_t cut = preeditLine ? core_.Caret() - s.LineStart(line) : LineShaper::NoCut;
  double x = XOfColumn(s.Line(line, scratch), pos - s.LineStart(line), cut);
  // The text after the caret makes room for what an input method is composing.
  if (preeditLine && pos > core_.Caret()) x += PreeditWidth();
  return x;
}

// Far off lines of a long text lie beyond int pixels: they are clamped well outside the view.
int TextArea::TopOf(std::size_t line) const {
  const long long top = Margin + (static_cast<long long>(line) - verticalScrollBar()->value()) * lineHeight_;
  return static_cast<int>(std::clamp<long long>(top, -(1 << 29), 1 << 29));
}

// Counts only lines that fit completely, but at least one, so that paging still moves in a very
// low viewport.
int TextArea::VisibleLines() const { return std::max(1, (viewport()->height() - Margin) / lineHeight_); }

TextArea::Pos TextArea::positionAt(QPoint p) const {
  const TextStore& s = store();
  const long first = verticalScrollBar()->value();
  // Integer division rounds towards zero, so just above the margin it would still give the first
  // visible line; the extra 1 corrects that. With line height 16, y = 3 gives -1 / 16 = 0, less 1:
  // the line above the view. The clamp keeps points above the first or below the last line inside
  // the text.
  const long line = std::clamp<long>(first + (p.y() - Margin) / lineHeight_ - (p.y() < Margin ? 1 : 0), 0,
                                     static_cast<long>(s.LineCount()) - 1);
  std::string scratch;
  const auto l = static_cast<std::size_t>(line);
  const double x = p.x() - Margin + horizontalScrollBar()->value();
  const Pos pos = s.LineStart(l) + ColumnAtX(s.Line(l, scratch), x);
  // The layout's clusters are Qt's; the caret's are the core's.
  return utf8_ ? core_.Snap(pos) : pos;
}

QRect TextArea::characterRect(Pos pos) const {
  const TextStore& s = store();
  // The position may come from outside and may lie past the end or inside a character, so it is
  // brought to a boundary first.
  pos = core_.Snap(std::min(pos, s.Size()));
  const std::size_t line = s.LineOf(pos);
  const Pos lineEnd = s.LineStart(line) + s.LineLength(line);
  // The character at the caret is drawn after an input method's preedit.
  const double x0 = XOfPos(pos) + (pos == core_.Caret() ? PreeditWidth() : 0.0);
  // A break (or the text's end) is as wide as a blank, as the selection draws it.
  const double x1 = pos < lineEnd ? XOfPos(core_.NextBoundary(pos)) : x0 + advance_[' '];
  const int left = Margin + static_cast<int>(std::lround(x0)) - horizontalScrollBar()->value();
  const int top = TopOf(line);
  // At least one pixel wide, even if the next boundary lies no further right.
  return {left, top, std::max(1, static_cast<int>(std::lround(x1 - x0))), lineHeight_};
}

QRect TextArea::CaretRect() const {
  const TextStore& s = store();
  const Pos caret = core_.Caret();
  const std::size_t line = s.LineOf(caret);
  double x = XOfPos(caret);
  // Inside what an input method composes, the caret sits where it says (at its end unless told).
  if (!preedit_.isEmpty()) x += QFontMetricsF(font()).horizontalAdvance(preedit_.left(preeditCursor_));
  const int left = Margin + static_cast<int>(std::lround(x)) - horizontalScrollBar()->value();
  const int top = TopOf(line);
  return {left, top, 1, lineHeight_};
}

double TextArea::widestLineWidth() const { return static_cast<double>(widest_.Widest()) / 64.0; }

// Vertical values are lines, horizontal ones pixels. With 100 lines and 30 visible the vertical
// range is 0 to 70; a widest line of 500 pixels needs 500 + 8 + 1 = 509, so a viewport of 400 gets
// 0 to 109. It must run whenever the line count, the widest line, the font or the viewport's size
// changes.
void TextArea::UpdateScrollBars() {
  const int visible = VisibleLines();
  QScrollBar* v = verticalScrollBar();
  const auto lines = static_cast<long long>(store().LineCount());
  v->setRange(0, static_cast<int>(std::clamp<long long>(lines - visible, 0, INT32_MAX)));
  v->setPageStep(visible);
  v->setSingleStep(1);
  QScrollBar* h = horizontalScrollBar();
  // Room for the caret behind the widest line.
  const double width = widestLineWidth() + 2 * Margin + 1;
  // The limit of 2e9 keeps the conversion to int in range for extremely long lines.
  h->setRange(0, static_cast<int>(std::clamp(std::ceil(width - viewport()->width()), 0.0, 2e9)));
  h->setPageStep(std::max(1, viewport()->width()));
  h->setSingleStep(std::max(1, static_cast<int>(advance_['x'])));
}

void TextArea::EnsureCaretVisible() {
  const std::size_t line = store().LineOf(core_.Caret());
  QScrollBar* v = verticalScrollBar();
  const int visible = VisibleLines();
  if (static_cast<long long>(line) < v->value())
    v->setValue(static_cast<int>(line));
  else if (static_cast<long long>(line) >= static_cast<long long>(v->value()) + visible)
    v->setValue(static_cast<int>(line) - visible + 1);
  const double x = XOfPos(core_.Caret()) + PreeditWidth();
  QScrollBar* h = horizontalScrollBar();
  const int width = viewport()->width() - 2 * Margin - 1;
  // Leaving on the left puts the caret a quarter of the width in, leaving on the right three
  // quarters. With width 400 and value 0, x = 1000 scrolls to 700 and the caret stands at 300;
  // going back to x = 500 scrolls to 400 and it stands at 100.
  if (x < h->value())
    h->setValue(static_cast<int>(std::max(0.0, x - width / 4.0)));
  else if (x > h->value() + width)
    h->setValue(static_cast<int>(std::ceil(x - width * 3 / 4.0)));
}

void TextArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// The deltas are in scroll bar units, which vertically are lines, so they cannot serve as a pixel
// shift; the view is drawn anew.
void TextArea::scrollContentsBy(int, int) { viewport()->update(); }

// ---- Painting -------------------------------------------------------------------------------------

void TextArea::paintEvent(QPaintEvent*) {
  // The widths of a new or much edited text are counted once it is on the screen, not before.
  if (widest_.Pending() && !refine_.isActive()) refine_.start(0, this);
  QPainter painter(viewport());
  const TextStore& s = store();
  const QPalette& pal = palette();
  const QColor textColor = pal.color(QPalette::Text);
  const QColor highlight = pal.color(QPalette::Highlight);
  const QColor highlightedText = pal.color(QPalette::HighlightedText);
  const int hScroll = horizontalScrollBar()->value();
  const int width = viewport()->width();
  const std::size_t first = static_cast<std::size_t>(verticalScrollBar()->value());
  // The division drops a partly visible line, so extra ones are added to cover the lower edge.
  const std::size_t count = static_cast<std::size_t>(viewport()->height() / lineHeight_) + 2;
  const Pos selFrom = core_.SelectionStart(), selTo = core_.SelectionEnd();
  const Pos caret = core_.Caret();
  const std::size_t caretLine = s.LineOf(caret);
  const double preeditWidth = PreeditWidth();
  QFont small = font();
  small.setPixelSize(std::max(6, lineHeight_ * 5 / 9));

  std::string scratch;
  QList<quint32> glyphs;
  QList<QPointF> positions;
  for (std::size_t line = first; line < std::min(s.LineCount(), first + count); ++line) {
    const std::string_view text = s.Line(line, scratch);
    const Pos start = s.LineStart(line);
    const int top = Margin + static_cast<int>(line - first) * lineHeight_;
    const double baseline = top + ascent_;
    // The columns from here on are drawn right of an input method's preedit.
    const std::size_t pushFrom = line == caretLine && preeditWidth > 0 ? caret - start : text.size() + 1;
    // In a line without preedit, pushFrom is one past the last possible column, so nothing is
    // shifted. With the caret at column 3 and a preedit of 20 pixels, columns from 3 on move right
    // by 20 and columns 0 to 2 stay.
    const auto shift = [&](std::size_t column) { return column >= pushFrom ? preeditWidth : 0.0; };
    const std::size_t cut = pushFrom <= text.size() ? pushFrom : LineShaper::NoCut;
    // The selection, with the width of a blank for a selected line break.
    if (selFrom < selTo) {
      const Pos lineEnd = start + text.size();
      // The <= lets in a line of which only the break is selected. For a line from 10 to 15 with
      // 15 to 17 selected, a and b are both 5, so the text part is empty and only the blank for
      // the break is painted.
      if (selTo > start && selFrom <= lineEnd) {
        const std::size_t a = selFrom > start ? selFrom - start : 0;
        const std::size_t b = std::min<std::size_t>(selTo - start, text.size());
        double x0 = XOfColumn(text, a, cut) + shift(a), x1 = XOfColumn(text, b, cut) + shift(b);
        // The last line has no break to show.
        if (selTo > lineEnd && line + 1 < s.LineCount()) x1 += advance_[' '];
        painter.fillRect(QRectF(Margin + x0 - hScroll, top, x1 - x0, lineHeight_), highlight);
      }
    }
    // Draws a byte or character code as framed hex, 0x0A as "0A". It leaves its pen and small font
    // set in the painter, so whatever is drawn afterwards sets its own.
    const auto drawBox = [&](QRectF box, unsigned code, bool selected) {
      painter.setPen(selected ? highlightedText : textColor);
      painter.drawRect(box);
      painter.setFont(small);
      painter.drawText(box, Qt::AlignCenter, QStringLiteral("%1").arg(code, 2, 16, QChar('0')).toUpper());
    };
    if (Shaped(text)) {
      // Pieces in sight only, each laid out on its own; the selected part of a run in its colour.
      const std::shared_ptr<const LineShaper::Line> shaped = shaper_.Shape(text, cut);
      for (const LineShaper::Piece& piece : shaped->pieces) {
        const double left = Margin + piece.x + shift(piece.from) - hScroll;
        if (left + piece.width < 0) continue;
        // The break relies on the pieces lying in order from left to right.
        if (left > width) break;
        const Pos from = start + piece.from, to = start + piece.to;
        if (piece.kind == LineShaper::Piece::Kind::Box) {
          drawBox(QRectF(left + 1, top + 2, piece.width - 2, lineHeight_ - 4), piece.code,
                  from >= selFrom && from < selTo);
        } else if (piece.kind == LineShaper::Piece::Kind::Text) {
          const LineShaper::Run& run = *piece.run;
          QList<QTextLayout::FormatRange> selected;
          if (selFrom < to && selTo > from) {
            // QTextLayout counts in UTF-16 units, the selection in bytes. In a piece "aé€" with
            // "é" selected, bytes 1 to 3 become units 1 to 2, a range of length 1. The end may
            // equal the piece's length, so u16OfByte needs an entry there too.
            const int u0 = run.u16OfByte[std::max(selFrom, from) - from];
            const int u1 = run.u16OfByte[std::min(selTo, to) - from];
            QTextLayout::FormatRange range;
            range.start = u0;
            range.length = u1 - u0;
            range.format.setForeground(highlightedText);
            selected.push_back(range);
          }
          painter.setPen(textColor);
          // A layout is drawn from its top, so its own ascent is taken off. Runs with differing
          // ascents thus share the line's baseline.
          run.layout.draw(&painter, QPointF(left, baseline - run.ascent), selected);
        }
      }
      continue;
    }
    // Glyphs of the part in sight only: a long line is walked, not drawn.
    WidestLine::Width x = 0;
    // Skips what lies left of the view but still adds up every advance, because a tab's width
    // depends on where it starts. Afterwards x is the left edge of byte i, and both passes begin
    // there.
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
      const WidestLine::Width w = widest_.Advance(static_cast<unsigned char>(text[i]), x);
      if (Margin + static_cast<double>(x + w) / 64.0 + shift(i) - hScroll >= 0) break;
      x += w;
    }
    // A glyph run is drawn with a single pen, so each colour needs a run of its own. Boxes are
    // drawn directly in the pass they belong to.
    for (int pass = 0; pass < 2; ++pass) {
      // Pass 0: the unselected glyphs, pass 1: the selected ones in their own colour.
      glyphs.clear();
      positions.clear();
      WidestLine::Width gx = x;
      for (std::size_t k = i; k < text.size(); ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        const WidestLine::Width w = widest_.Advance(byte, gx);
        const double left = Margin + static_cast<double>(gx) / 64.0 + shift(k) - hScroll;
        if (left > width) break;
        const bool selected = start + k >= selFrom && start + k < selTo;
        if (selected == (pass == 1)) {
          if (placeholder_[byte]) {
            drawBox(QRectF(left + 1, top + 2, static_cast<double>(w) / 64.0 - 2, lineHeight_ - 4), byte, selected);
          } else if (byte != '\t' && byte != ' ') {
            glyphs.push_back(glyph_[byte]);
            positions.push_back(QPointF(left, baseline));
          }
        }
        gx += w;
      }
      if (!glyphs.isEmpty() && rawFont_.isValid()) {
        QGlyphRun run;
        run.setRawFont(rawFont_);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter.setPen(pass == 1 ? highlightedText : textColor);
        painter.drawGlyphRun(QPointF(0, 0), run);
      }
    }
  }
  // The text an input method is composing, underlined, in the room the line made for it.
  if (preeditWidth > 0) {
    const int left = Margin + static_cast<int>(std::lround(XOfPos(caret))) - hScroll;
    const int top = TopOf(caretLine);
    const QRect r(left, top, static_cast<int>(std::ceil(preeditWidth)), lineHeight_);
    // Font and pen may still be those of a box or of selected text.
    painter.setFont(font());
    painter.setPen(textColor);
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop, preedit_);
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  }
  if (hasFocus() && caretShown_) painter.fillRect(CaretRect(), textColor);
  // This second caret marks dropCaret_ and depends on neither focus nor blinking.
  if (dropShown_) {
    const std::size_t line = s.LineOf(dropCaret_);
    const int top = TopOf(line);
    painter.fillRect(QRect(Margin + static_cast<int>(XOfPos(dropCaret_)) - hScroll, top, 1, lineHeight_), textColor);
  }
}

// Shows the caret at once, so that it does not vanish in the middle of typing or moving. The flash
// time covers a whole cycle, on and off: 1000 ms means a change every 500 ms. A time of zero or
// less means no blinking, and the caret stays on.
void TextArea::RestartBlink() {
  caretShown_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0)
    blink_.start(flash / 2, this);
  else
    blink_.stop();
}

void TextArea::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caretShown_ = !caretShown_;
    // Only the caret's strip, widened by a pixel on either side, is repainted, not the whole view.
    viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
    return;
  }
  if (event->timerId() == autoScroll_.timerId()) {
    AutoScrollStep();
    return;
  }
  if (event->timerId() == refine_.timerId()) {
    // Each timeout measures one slice, so input is handled in between. Only when Refine reports
    // the end does the timer stop and the horizontal range take the final width.
    if (widest_.Refine(store(), RefineSlice)) {
      refine_.stop();
      UpdateScrollBars();
    }
    return;
  }
  QAbstractScrollArea::timerEvent(event);
}

void TextArea::focusInEvent(QFocusEvent* event) {
  RestartBlink();
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
}

void TextArea::focusOutEvent(QFocusEvent* event) {
  blink_.stop();
  // paintEvent shows the caret only with focus, so this repaint removes it.
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

// ---- Context menu -------------------------------------------------------------------------------------

QString TextArea::encoding() const { return utf8_ ? QStringLiteral("UTF-8") : QStringLiteral("windows-1252"); }

// Rereads the same bytes and converts nothing: "é" in UTF-8, bytes C3 A9, becomes the two
// characters "Ã©" in windows-1252. Every name other than the two spellings of UTF-8 selects
// windows-1252, unknown ones included.
void TextArea::setEncoding(const QString& name) {
  const bool utf8 = name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
                    name.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
  if (utf8 == utf8_) return;
  // Has to be read before utf8_ changes, since afterwards the old characters cannot be had any
  // more and screen readers are told what the text was.
  const QString heard = AccessibleText(this);
  utf8_ = utf8;
  utf16Starts_.clear();
  widest_.SetLineMeasure(utf8_ ? &utf8Widths_ : nullptr);
  widest_.Measure(store());
  UpdateScrollBars();
  // The same bytes, other characters: the caret goes back to a boundary of them.
  AccessibleTextReread(this, heard);
  Do([&] { core_.SetCharacterRules(utf8_ ? &Utf8CharacterRules() : nullptr); });
  viewport()->update();
  emit encodingChanged();
}

// The menu is a child of the area and lives as long as it does unless deleted earlier;
// ShowContextMenu sees to that on closing. Which entries are enabled is settled here once, so each
// opening needs a new menu.
QMenu* TextArea::createContextMenu() {
  auto* menu = new QMenu(this);
  auto add = [&](const QString& text, const QKeySequence& keys, bool enabled, const char* name, auto slot) {
    QAction* a = menu->addAction(text, this, slot);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(keys);
    // Otherwise Qt may leave the keys out of context menus, depending on platform.
    a->setShortcutVisibleInContextMenu(true);
    a->setEnabled(enabled);
  };
  const bool canPaste = HasPlainText(QGuiApplication::clipboard()->mimeData());
  add(QStringLiteral("Rückgängig"), QKeySequence(Qt::CTRL | Qt::Key_Z), core_.CanUndo(), "undo", &TextArea::undo);
  add(QStringLiteral("Wiederherstellen"), QKeySequence(Qt::CTRL | Qt::Key_Y), core_.CanRedo(), "redo", &TextArea::redo);
  menu->addSeparator();
  add(QStringLiteral("Ausschneiden"), QKeySequence(Qt::CTRL | Qt::Key_X), hasSelection(), "cut", &TextArea::cut);
  add(QStringLiteral("Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C), hasSelection(), "copy", &TextArea::copy);
  add(QStringLiteral("Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V), canPaste, "paste", &TextArea::paste);
  add(QStringLiteral("Löschen"), QKeySequence(Qt::Key_Delete), hasSelection(), "delete",
      [this] { Do([&] { core_.RemoveSelection(); }); });
  menu->addSeparator();
  add(QStringLiteral("Alles markieren"), QKeySequence(Qt::CTRL | Qt::Key_A), !store().Empty(), "selectAll",
      &TextArea::selectAll);
  menu->addSeparator();
  QMenu* encodings = menu->addMenu(QStringLiteral("Kodierung"));
  encodings->setObjectName(QStringLiteral("encoding"));
  // An action group is exclusive by default, so ticking one encoding unticks the other.
  auto* group = new QActionGroup(encodings);
  for (const auto& [text, name, value] :
       {std::tuple{"UTF-8", "utf8", "UTF-8"}, std::tuple{"Windows-1252 (ANSI)", "cp1252", "windows-1252"}}) {
    QAction* a = encodings->addAction(QString::fromUtf8(text));
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    a->setChecked(encoding() == QLatin1String(value));
    a->setActionGroup(group);
    const QString chosen = QString::fromLatin1(value);
    connect(a, &QAction::triggered, this, [this, chosen] { setEncoding(chosen); });
  }
  return menu;
}

void TextArea::ShowContextMenu(QPoint globalPos) {
  QMenu* menu = createContextMenu();
  // popup returns at once while the menu is still open, so the menu has to delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

void TextArea::contextMenuEvent(QContextMenuEvent* e) {
  // From the keyboard (the Menu key) the menu opens at the caret, not where the mouse happens to be.
  if (e->reason() == QContextMenuEvent::Keyboard)
    return ShowContextMenu(viewport()->mapToGlobal(CaretRect().bottomLeft()));
  ShowContextMenu(e->globalPos());
}

// ---- Keys ---------------------------------------------------------------------------------------------

bool TextArea::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      // A click on the area itself (a test's, an accessibility tool's) acts as one on its text.
      auto* m = static_cast<QMouseEvent*>(event);
      // The mouse handlers expect viewport coordinates. If the frame puts the viewport at (1, 1),
      // a click at (11, 21) on the area becomes (10, 20).
      const QPointF at = m->position() - QPointF(viewport()->pos());
      QMouseEvent mapped(m->type(), at, m->scenePosition(), m->globalPosition(), m->button(), m->buttons(),
                         m->modifiers(), m->pointingDevice());
      if (m->type() == QEvent::MouseButtonPress)
        mousePressEvent(&mapped);
      else if (m->type() == QEvent::MouseButtonRelease)
        mouseReleaseEvent(&mapped);
      else if (m->type() == QEvent::MouseButtonDblClick)
        mouseDoubleClickEvent(&mapped);
      else
        mouseMoveEvent(&mapped);
      return true;
    }
    default:
      break;
  }
  // Qt asks here before it triggers a shortcut. Accepting makes the key arrive in keyPressEvent
  // instead, so a key newly handled there must be accepted here too if a window shortcut might
  // claim it.
  if (event->type() == QEvent::ShortcutOverride) {
    // The area's own keys are not for the window's shortcuts.
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys on the numeric keypad carry an extra modifier; without it they compare equal to the
    // main ones.
    const auto mods = key->modifiers() & ~(Qt::KeypadModifier);
    const bool ctrl = mods & Qt::ControlModifier;
    switch (key->key()) {
      case Qt::Key_A:
      case Qt::Key_C:
      case Qt::Key_V:
      case Qt::Key_X:
      case Qt::Key_Y:
      case Qt::Key_Z:
        if (ctrl) key->accept();
        break;
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Backspace:
      case Qt::Key_Delete:
      case Qt::Key_Insert:
        key->accept();
        break;
      case Qt::Key_F10:
        if (mods == Qt::ShiftModifier) key->accept();
        break;
      default:
        if (!(mods & (Qt::ControlModifier | Qt::MetaModifier)) && IsTypedText(key->text())) key->accept();
    }
    if (key->isAccepted()) return true;
  }
  return QAbstractScrollArea::event(event);
}

void TextArea::keyPressEvent(QKeyEvent* e) {
  const auto mods = e->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  const bool shift = mods & Qt::ShiftModifier;
  const bool alt = mods & (Qt::AltModifier | Qt::MetaModifier);
  const int key = e->key();
  // Accepted in advance, because most branches return directly. The ones that leave the key to
  // others call ignore again.
  e->accept();
  if (!alt) {
    if (ctrl && !shift && key == Qt::Key_A) return selectAll();
    if ((ctrl && !shift && key == Qt::Key_C) || (ctrl && !shift && key == Qt::Key_Insert)) return copy();
    if ((ctrl && !shift && key == Qt::Key_X) || (shift && !ctrl && key == Qt::Key_Delete)) return cut();
    if ((ctrl && !shift && key == Qt::Key_V) || (shift && !ctrl && key == Qt::Key_Insert)) return paste();
    if (ctrl && !shift && key == Qt::Key_Z) return undo();
    if ((ctrl && !shift && key == Qt::Key_Y) || (ctrl && shift && key == Qt::Key_Z)) return redo();
    if (shift && !ctrl && key == Qt::Key_F10) return ShowContextMenu(viewport()->mapToGlobal(CaretRect().bottomLeft()));
  }
  switch (key) {
    case Qt::Key_Left:
      return ApplyMove(ctrl ? Move::WordLeft : Move::CharLeft, shift);
    case Qt::Key_Right:
      return ApplyMove(ctrl ? Move::WordRight : Move::CharRight, shift);
    case Qt::Key_Up:
      // With Ctrl only the view scrolls; the caret stays and may go out of sight.
      if (ctrl) return verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
      return ApplyMove(Move::LineUp, shift);
    case Qt::Key_Down:
      if (ctrl) return verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      return ApplyMove(Move::LineDown, shift);
    case Qt::Key_PageUp:
      // The view moves by a page before the caret does, so that the caret keeps about the same row
      // on the screen instead of ending at the edge.
      verticalScrollBar()->setValue(verticalScrollBar()->value() - VisibleLines());
      return ApplyMove(Move::PageUp, shift);
    case Qt::Key_PageDown:
      verticalScrollBar()->setValue(verticalScrollBar()->value() + VisibleLines());
      return ApplyMove(Move::PageDown, shift);
    case Qt::Key_Home:
      return ApplyMove(ctrl ? Move::DocumentStart : Move::LineStart, shift);
    case Qt::Key_End:
      return ApplyMove(ctrl ? Move::DocumentEnd : Move::LineEnd, shift);
    case Qt::Key_Backspace:
      return Do([&] { core_.DeleteBackward(ctrl); });
    case Qt::Key_Delete:
      return Do([&] { core_.DeleteForward(ctrl); });
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (ctrl || alt) break;  // left to the window (a run, say)
      // Line breaks are stored as CR LF, which is also the two units that CountUtf16Lines adds per
      // line.
      return Do([&] { core_.Type("\r\n"); });
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      e->ignore();  // focus moves on; a tab character comes only by paste
      return;
    default:
      break;
  }
  const QString text = e->text();
  // Ctrl alone does not type, but Ctrl with Alt may: on Windows AltGr arrives as both, and "@" on
  // a German keyboard is typed that way.
  if (!(ctrl && !alt) && IsTypedText(text)) {
    const std::string bytes = BytesOf(text);
    return Do([&] { core_.Type(bytes); });
  }
  e->ignore();
  QAbstractScrollArea::keyPressEvent(e);
}

// ---- Input methods -----------------------------------------------------------------------------------

void TextArea::inputMethodEvent(QInputMethodEvent* e) {
  const QString commit = e->commitString();
  // The preedit never enters the core's text; it is only drawn and given room. Each event replaces
  // it completely, and an empty one ends the composition. It is set before the commit is typed, so
  // the layout already fits the new state.
  preedit_ = e->preeditString();
  preeditCursor_ = static_cast<int>(preedit_.size());
  for (const QInputMethodEvent::Attribute& a : e->attributes())
    if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = std::clamp(a.start, 0, static_cast<int>(preedit_.size()));
  if (!commit.isEmpty()) {
    const std::string bytes = BytesOf(commit);
    Do([&] { core_.Type(bytes); });
  }
  EnsureCaretVisible();
  viewport()->update();
  // Makes the input method ask again for the caret's rectangle, so that its candidate window
  // follows.
  updateMicroFocus();
  e->accept();
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const {
  const TextStore& s = store();
  const Pos caret = core_.Caret();
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      // CaretRect is in viewport coordinates, but the answer must be in the widget's own.
      return CaretRect().translated(viewport()->pos());
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
      // In UTF-16 units of the caret's line, the surrounding text.
      const std::size_t line = s.LineOf(caret);
      const Pos start = s.LineStart(line);
      // Positions are relative to the caret's line, so an anchor in another line is moved to the
      // nearer end of this one: for a line from 10 to 15, an anchor at 3 is reported as 0.
      const Pos at =
          query == Qt::ImCursorPosition ? caret : std::clamp(core_.Anchor(), start, start + s.LineLength(line));
      if (!utf8_) return static_cast<int>(std::min<Pos>(at - start, INT_MAX));
      std::string scratch;
      return static_cast<int>(std::min<std::size_t>(Utf16Length(s.Line(line, scratch).substr(0, at - start)), INT_MAX));
    }
    case Qt::ImSurroundingText: {
      std::string scratch;
      // Only the caret's line is handed out. The cursor and anchor positions above count from its
      // start, so these cases have to change together.
      const std::string_view text = s.Line(s.LineOf(caret), scratch);
      return utf8_ ? FromUtf8Bytes(text) : FromEngineText(text);
    }
    case Qt::ImCurrentSelection:
      // A selection of 4096 bytes or more is reported as empty, so a query never converts a huge
      // text.
      return hasSelection() && core_.SelectionEnd() - core_.SelectionStart() < 4096 ? selectedText() : QString();
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoPredictiveText);
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace zeilomat::ui
