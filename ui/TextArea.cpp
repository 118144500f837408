#include "ui/TextArea.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "engine/Cp1252.h"
#include "engine/TextFormat.h"
#include "ui/TextBridge.h"

namespace zeilomat::ui {

namespace {

constexpr int Margin = 4;
const QString PlainTextFormat = QStringLiteral("text/plain");

// The text a copy or a drag hands out: its bytes are taken at once, the characters made only
// when another program asks for them, so copying a million lines costs one memcpy.
class ByteMimeData : public QMimeData {
 public:
  explicit ByteMimeData(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& Bytes() const { return bytes_; }

  QStringList formats() const override { return {PlainTextFormat}; }
  bool hasFormat(const QString& mimeType) const override { return mimeType == PlainTextFormat; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType != PlainTextFormat) return {};
    const QString text = FromEngineBytes(bytes_);
    if (type.id() == QMetaType::QByteArray) return text.toUtf8();
    return text;
  }

 private:
  std::string bytes_;
};

// The X11 primary selection: whatever is selected when another program asks.
class SelectionMimeData : public QMimeData {
 public:
  explicit SelectionMimeData(TextArea* area) : area_(area) {}
  const TextArea* Area() const { return area_; }
  QStringList formats() const override { return {PlainTextFormat}; }
  bool hasFormat(const QString& mimeType) const override { return mimeType == PlainTextFormat; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType != PlainTextFormat || !area_) return {};
    const QString text = FromEngineBytes(area_->selectedBytes());
    if (type.id() == QMetaType::QByteArray) return text.toUtf8();
    return text;
  }

 private:
  QPointer<TextArea> area_;
};

std::string BytesOf(const QMimeData* mime) {
  if (const auto* own = dynamic_cast<const ByteMimeData*>(mime)) return own->Bytes();
  return ToEngineText(mime->text());
}

QString LocalFileOf(const QMimeData* mime) {
  if (!mime || !mime->hasUrls() || dynamic_cast<const ByteMimeData*>(mime)) return {};
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

}  // namespace

// ---- Accessibility --------------------------------------------------------------------------------

// Offsets are bytes of the store, line breaks included as CR LF, so that nothing in proportion
// to the text is computed unless a screen reader asks for it.
class TextAreaAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TextAreaAccessible(TextArea* area) : QAccessibleWidget(area, QAccessible::EditableText) {}

  TextArea* Area() const { return static_cast<TextArea*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return text(0, characterCount());
    return QAccessibleWidget::text(t);
  }

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !Area()->hasSelection()) return;
    *startOffset = static_cast<int>(std::min(Area()->anchorPosition(), Area()->cursorPosition()));
    *endOffset = static_cast<int>(std::max(Area()->anchorPosition(), Area()->cursorPosition()));
  }
  int selectionCount() const override { return Area()->hasSelection() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int) override { Area()->setSelection(Area()->cursorPosition(), Area()->cursorPosition()); }
  void setSelection(int, int startOffset, int endOffset) override {
    Area()->setSelection(static_cast<Pos>(std::max(0, startOffset)), static_cast<Pos>(std::max(0, endOffset)));
  }
  int cursorPosition() const override { return static_cast<int>(Area()->cursorPosition()); }
  void setCursorPosition(int position) override {
    const auto p = static_cast<Pos>(std::max(0, position));
    Area()->setSelection(p, p);
  }
  QString text(int startOffset, int endOffset) const override {
    const auto from = static_cast<Pos>(std::max(0, startOffset));
    const auto to = static_cast<Pos>(std::max(startOffset, endOffset));
    return FromEngineBytes(Area()->store().Mid(from, to - from));
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const override {
    const TextStore& s = Area()->store();
    const auto pos = static_cast<Pos>(std::clamp<int>(offset, 0, characterCount()));
    Pos from = pos, to = std::min<Pos>(pos + 1, s.Size());
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary ||
        type == QAccessible::SentenceBoundary) {
      const std::size_t line = s.LineOf(pos);
      from = s.LineStart(line);
      to = line + 1 < s.LineCount() ? s.LineStart(line + 1) : s.Size();
    } else if (type == QAccessible::WordBoundary) {
      from = Area()->WordLeft(std::min(pos + 1, s.Size()));
      to = Area()->WordRight(pos);
    } else if (type == QAccessible::NoBoundary) {
      from = 0;
      to = s.Size();
    }
    *startOffset = static_cast<int>(from);
    *endOffset = static_cast<int>(to);
    return text(*startOffset, *endOffset);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                           int* endOffset) const override {
    if (offset <= 0) {
      *startOffset = *endOffset = 0;
      return {};
    }
    int s = 0, e = 0;
    textAtOffset(offset, type, &s, &e);
    return s > 0 ? textAtOffset(s - 1, type, startOffset, endOffset) : (*startOffset = *endOffset = 0, QString());
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                          int* endOffset) const override {
    int s = 0, e = 0;
    textAtOffset(offset, type, &s, &e);
    if (e >= characterCount()) {
      *startOffset = *endOffset = characterCount();
      return {};
    }
    return textAtOffset(e, type, startOffset, endOffset);
  }
  int characterCount() const override {
    return static_cast<int>(std::min<std::size_t>(Area()->store().Size(), INT32_MAX));
  }
  QRect characterRect(int offset) const override {
    const QRect caret = Area()->CaretRect();
    (void)offset;
    return QRect(Area()->viewport()->mapToGlobal(caret.topLeft()), caret.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return static_cast<int>(Area()->PosAt(Area()->viewport()->mapFromGlobal(point)));
  }
  void scrollToSubstring(int startIndex, int) override { setCursorPosition(startIndex); }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  using Pos = TextArea::Pos;
};

namespace {

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("zeilomat::ui::TextArea") && object && object->isWidgetType())
    return new TextAreaAccessible(static_cast<TextArea*>(object));
  return nullptr;
}

}  // namespace

// ---- Construction and font ----------------------------------------------------------------------

TextArea::TextArea(QWidget* parent) : QAbstractScrollArea(parent) {
  static const bool factoryInstalled = (QAccessible::installFactory(AccessibleFactory), true);
  (void)factoryInstalled;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  store_.SetText({});
  BuildFontTables();
  UpdateScrollBars();
}

TextArea::~TextArea() = default;

void TextArea::BuildFontTables() {
  const QFont f = font();
  rawFont_ = QRawFont::fromFont(f);
  const QFontMetricsF metrics(f);
  lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
  ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
  QString all(256, QChar(' '));
  for (int b = 0; b < 256; ++b) all[b] = QChar(Cp1252Char(static_cast<unsigned char>(b)));
  QList<quint32> glyphs = rawFont_.isValid() ? rawFont_.glyphIndexesForString(all) : QList<quint32>();
  QList<QPointF> advances = rawFont_.isValid() ? rawFont_.advancesForGlyphIndexes(glyphs) : QList<QPointF>();
  const double boxWidth = std::ceil(metrics.horizontalAdvance(QStringLiteral("00")) * 0.8) + 4;
  maxAdvance_ = 1;
  for (int b = 0; b < 256; ++b) {
    const bool control =
        b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F && Cp1252Char(static_cast<unsigned char>(b)) < 0xA0);
    const bool missing = b >= glyphs.size() || glyphs[b] == 0;
    placeholder_[static_cast<std::size_t>(b)] = (control && b != '\t') || (missing && b != '\t' && b != ' ');
    glyph_[static_cast<std::size_t>(b)] = b < glyphs.size() ? glyphs[b] : 0;
    double advance = b < advances.size() ? advances[b].x() : metrics.horizontalAdvance(all[b]);
    if (placeholder_[static_cast<std::size_t>(b)]) advance = boxWidth;
    advance_[static_cast<std::size_t>(b)] = advance;
    if (b != '\t') maxAdvance_ = std::max(maxAdvance_, advance);
  }
  tabWidth_ = 8 * advance_[' '];
  if (tabWidth_ <= 0) tabWidth_ = 8 * std::max(1.0, metrics.averageCharWidth());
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
  const auto [a, b] = store_.Runs();
  if (b.empty()) return FromEngineText(a);
  return FromEngineText(store_.Text());
}

void TextArea::setPlainText(const QString& text) { setEngineText(ToEngineText(text)); }

std::string TextArea::engineText() const { return store_.Text(); }

std::string_view TextArea::engineBytes() { return store_.Contiguous(); }

std::vector<std::string_view> TextArea::engineLines() {
  const std::string_view text = store_.Contiguous();
  // The store's lines are the line model's: breaks are CR LF only. The model drops the empty
  // piece after a last break and cuts each line at MaxLineLength.
  std::size_t count = store_.LineCount();
  if (count > 0 && store_.LineLength(count - 1) == 0) --count;
  std::vector<std::string_view> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    lines.emplace_back(text.data() + store_.LineStart(i), std::min(store_.LineLength(i), MaxLineLength));
  return lines;
}

void TextArea::setEngineText(std::string bytes) {
  store_.SetText(std::move(bytes));
  caret_ = anchor_ = 0;
  preferredX_ = -1;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
  emit textChanged();
  emit selectionChanged();
  emit cursorPositionChanged();
  if (QAccessible::isActive()) {
    QAccessibleEvent e(this, QAccessible::TextUpdated);
    QAccessible::updateAccessibility(&e);
  }
}

void TextArea::clear() { setEngineText({}); }

std::string TextArea::selectedBytes() const {
  const Pos from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
  return store_.Mid(from, to - from);
}

QString TextArea::selectedText() const { return FromEngineText(selectedBytes()); }

// ---- Caret, selection and movement -------------------------------------------------------------

void TextArea::setSelection(Pos anchor, Pos caret) {
  const Pos size = store_.Size();
  anchor = std::min(anchor, size);
  caret = std::min(caret, size);
  // Never between the CR and the LF of a break.
  auto off = [&](Pos p) { return p > 0 && p < size && store_.At(p) == '\n' && store_.At(p - 1) == '\r' ? p - 1 : p; };
  anchor_ = off(anchor);
  MoveCaret(off(caret), true);
}

void TextArea::MoveCaret(Pos pos, bool select, bool vertical) {
  const Pos oldCaret = caret_, oldAnchor = anchor_;
  caret_ = pos;
  if (!select) anchor_ = pos;
  if (!vertical) preferredX_ = -1;
  if (caret_ != oldCaret) store_.EndTyping();
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  if (caret_ != oldCaret) emit cursorPositionChanged();
  if ((oldCaret != oldAnchor || caret_ != anchor_) && (oldCaret != caret_ || oldAnchor != anchor_))
    emit selectionChanged();
  if (select && hasSelection()) PublishPrimarySelection();
  if (QAccessible::isActive() && caret_ != oldCaret) {
    QAccessibleTextCursorEvent e(this, static_cast<int>(caret_));
    QAccessible::updateAccessibility(&e);
  }
}

TextArea::Pos TextArea::StepLeft(Pos pos) const {
  if (pos == 0) return 0;
  if (pos >= 2 && store_.At(pos - 1) == '\n' && store_.At(pos - 2) == '\r') return pos - 2;
  return pos - 1;
}

TextArea::Pos TextArea::StepRight(Pos pos) const {
  const Pos size = store_.Size();
  if (pos >= size) return size;
  if (pos + 1 < size && store_.At(pos) == '\r' && store_.At(pos + 1) == '\n') return pos + 2;
  return pos + 1;
}

bool TextArea::IsWordByte(Pos pos) const {
  const char c = store_.At(pos);
  if (c == '_') return true;
  return QChar(Cp1252Char(static_cast<unsigned char>(c))).isLetterOrNumber();
}

// Words as Ctrl+Left and Ctrl+Right go: to the start of the word before, to the start of the next.
TextArea::Pos TextArea::WordLeft(Pos pos) const {
  const std::size_t line = store_.LineOf(pos);
  const Pos start = store_.LineStart(line);
  if (pos == start) return StepLeft(pos);
  while (pos > start && !IsWordByte(pos - 1)) --pos;
  while (pos > start && IsWordByte(pos - 1)) --pos;
  return pos;
}

TextArea::Pos TextArea::WordRight(Pos pos) const {
  const std::size_t line = store_.LineOf(pos);
  const Pos end = store_.LineStart(line) + store_.LineLength(line);
  if (pos >= end) return StepRight(pos);
  while (pos < end && IsWordByte(pos)) ++pos;
  while (pos < end && !IsWordByte(pos)) ++pos;
  return pos;
}

TextArea::Pos TextArea::LineVertical(Pos pos, long lines) const {
  std::string scratch;
  const std::size_t line = store_.LineOf(pos);
  if (preferredX_ < 0) {
    const std::string_view text = store_.Line(line, scratch);
    const_cast<TextArea*>(this)->preferredX_ = XOfColumn(text, pos - store_.LineStart(line));
  }
  const long last = static_cast<long>(store_.LineCount()) - 1;
  const long target = std::clamp(static_cast<long>(line) + lines, 0L, last);
  if (lines < 0 && line == 0) return 0;
  if (lines > 0 && static_cast<long>(line) == last) return store_.Size();
  const auto t = static_cast<std::size_t>(target);
  return store_.LineStart(t) + ColumnAtX(store_.Line(t, scratch), preferredX_);
}

// ---- Layout ---------------------------------------------------------------------------------------

double TextArea::Advance(unsigned char byte, double x) const {
  if (byte == '\t') return (std::floor(x / tabWidth_ + 1e-9) + 1) * tabWidth_ - x;
  return advance_[byte];
}

double TextArea::XOfColumn(std::string_view line, std::size_t column) const {
  double x = 0;
  column = std::min(column, line.size());
  for (std::size_t i = 0; i < column; ++i) x += Advance(static_cast<unsigned char>(line[i]), x);
  return x;
}

std::size_t TextArea::ColumnAtX(std::string_view line, double x) const {
  double at = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const double w = Advance(static_cast<unsigned char>(line[i]), at);
    if (x < at + w / 2) return i;
    at += w;
  }
  return line.size();
}

int TextArea::VisibleLines() const { return std::max(1, (viewport()->height() - Margin) / lineHeight_); }

TextArea::Pos TextArea::PosAt(QPoint p) const {
  const long first = verticalScrollBar()->value();
  const long line = std::clamp<long>(first + (p.y() - Margin) / lineHeight_ - (p.y() < Margin ? 1 : 0), 0,
                                     static_cast<long>(store_.LineCount()) - 1);
  std::string scratch;
  const auto l = static_cast<std::size_t>(line);
  const double x = p.x() - Margin + horizontalScrollBar()->value();
  return store_.LineStart(l) + ColumnAtX(store_.Line(l, scratch), x);
}

QRect TextArea::CaretRect() const {
  std::string scratch;
  const std::size_t line = store_.LineOf(caret_);
  const double x = XOfColumn(store_.Line(line, scratch), caret_ - store_.LineStart(line));
  const int left = Margin + static_cast<int>(std::lround(x)) - horizontalScrollBar()->value();
  const int top = Margin + (static_cast<int>(line) - verticalScrollBar()->value()) * lineHeight_;
  return {left, top, 1, lineHeight_};
}

void TextArea::UpdateScrollBars() {
  const int visible = VisibleLines();
  QScrollBar* v = verticalScrollBar();
  const auto lines = static_cast<long long>(store_.LineCount());
  v->setRange(0, static_cast<int>(std::clamp<long long>(lines - visible, 0, INT32_MAX)));
  v->setPageStep(visible);
  v->setSingleStep(1);
  QScrollBar* h = horizontalScrollBar();
  const double width = static_cast<double>(store_.LongestLine()) * maxAdvance_ + 2 * Margin + 1;
  h->setRange(0, static_cast<int>(std::clamp(width - viewport()->width(), 0.0, 2e9)));
  h->setPageStep(std::max(1, viewport()->width()));
  h->setSingleStep(std::max(1, static_cast<int>(advance_['x'])));
}

void TextArea::EnsureCaretVisible() {
  const std::size_t line = store_.LineOf(caret_);
  QScrollBar* v = verticalScrollBar();
  const int visible = VisibleLines();
  if (static_cast<long long>(line) < v->value())
    v->setValue(static_cast<int>(line));
  else if (static_cast<long long>(line) >= static_cast<long long>(v->value()) + visible)
    v->setValue(static_cast<int>(line) - visible + 1);
  std::string scratch;
  const double x = XOfColumn(store_.Line(line, scratch), caret_ - store_.LineStart(line));
  QScrollBar* h = horizontalScrollBar();
  const int width = viewport()->width() - 2 * Margin;
  if (x < h->value())
    h->setValue(static_cast<int>(std::max(0.0, x - width / 4.0)));
  else if (x > h->value() + width)
    h->setValue(static_cast<int>(x - width * 3 / 4.0));
}

void TextArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void TextArea::scrollContentsBy(int, int) { viewport()->update(); }

// ---- Painting -------------------------------------------------------------------------------------

void TextArea::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& pal = palette();
  const QColor textColor = pal.color(QPalette::Text);
  const QColor highlight = pal.color(QPalette::Highlight);
  const QColor highlightedText = pal.color(QPalette::HighlightedText);
  const int hScroll = horizontalScrollBar()->value();
  const int width = viewport()->width();
  const std::size_t first = static_cast<std::size_t>(verticalScrollBar()->value());
  const std::size_t count = static_cast<std::size_t>(viewport()->height() / lineHeight_) + 2;
  const Pos selFrom = std::min(caret_, anchor_), selTo = std::max(caret_, anchor_);
  QFont small = font();
  small.setPixelSize(std::max(6, lineHeight_ * 5 / 9));

  std::string scratch;
  QList<quint32> glyphs;
  QList<QPointF> positions;
  for (std::size_t line = first; line < std::min(store_.LineCount(), first + count); ++line) {
    const std::string_view text = store_.Line(line, scratch);
    const Pos start = store_.LineStart(line);
    const int top = Margin + static_cast<int>(line - first) * lineHeight_;
    const double baseline = top + ascent_;
    // The selection, with the width of a blank for a selected line break.
    if (selFrom < selTo) {
      const Pos lineEnd = start + text.size();
      if (selTo > start && selFrom <= lineEnd) {
        const std::size_t a = selFrom > start ? selFrom - start : 0;
        const std::size_t b = std::min<std::size_t>(selTo - start, text.size());
        double x0 = XOfColumn(text, a), x1 = XOfColumn(text, b);
        if (selTo > lineEnd && line + 1 < store_.LineCount()) x1 += advance_[' '];
        painter.fillRect(QRectF(Margin + x0 - hScroll, top, x1 - x0, lineHeight_), highlight);
      }
    }
    // Glyphs of the part in sight only: a long line is walked, not drawn.
    double x = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
      const double w = Advance(static_cast<unsigned char>(text[i]), x);
      if (Margin + x + w - hScroll >= 0) break;
      x += w;
    }
    for (int pass = 0; pass < 2; ++pass) {
      // Pass 0: the unselected glyphs, pass 1: the selected ones in their own colour.
      glyphs.clear();
      positions.clear();
      double gx = x;
      for (std::size_t k = i; k < text.size(); ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        const double w = Advance(byte, gx);
        const double left = Margin + gx - hScroll;
        if (left > width) break;
        const bool selected = start + k >= selFrom && start + k < selTo;
        if (selected == (pass == 1)) {
          if (placeholder_[byte]) {
            const QRectF box(left + 1, top + 2, w - 2, lineHeight_ - 4);
            painter.setPen(selected ? highlightedText : textColor);
            painter.drawRect(box);
            painter.setFont(small);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("%1").arg(byte, 2, 16, QChar('0')).toUpper());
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
  // The text an input method is composing, underlined at the caret.
  const QRect caret = CaretRect();
  if (!preedit_.isEmpty() && hasFocus()) {
    painter.setFont(font());
    painter.setPen(textColor);
    const QRect r(caret.left(), caret.top(), width, lineHeight_);
    painter.fillRect(QRect(caret.left(), caret.top(), QFontMetrics(font()).horizontalAdvance(preedit_), lineHeight_),
                     pal.color(QPalette::Base));
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop, preedit_);
    painter.drawLine(caret.left(), caret.bottom(), caret.left() + QFontMetrics(font()).horizontalAdvance(preedit_),
                     caret.bottom());
  }
  if (hasFocus() && caretShown_) painter.fillRect(caret, textColor);
  if (dropShown_) {
    std::string s;
    const std::size_t line = store_.LineOf(dropCaret_);
    const double dx = XOfColumn(store_.Line(line, s), dropCaret_ - store_.LineStart(line));
    const int top = Margin + (static_cast<int>(line) - verticalScrollBar()->value()) * lineHeight_;
    painter.fillRect(QRect(Margin + static_cast<int>(dx) - hScroll, top, 1, lineHeight_), textColor);
  }
}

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
    viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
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
  store_.EndTyping();
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

// ---- Edits ------------------------------------------------------------------------------------------

void TextArea::EditDone(Pos caret) {
  caret_ = anchor_ = std::min(caret, store_.Size());
  preferredX_ = -1;
  UpdateScrollBars();
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  emit textChanged();
  emit selectionChanged();
  emit cursorPositionChanged();
  if (QAccessible::isActive()) {
    QAccessibleTextCursorEvent e(this, static_cast<int>(caret_));
    QAccessible::updateAccessibility(&e);
  }
}

void TextArea::ReplaceSelection(std::string_view bytes, TextStore::Merge merge) {
  const Pos from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
  if (from == to && bytes.empty()) return;
  const Pos caret = from == to      ? store_.Insert(from, bytes, merge)
                    : bytes.empty() ? store_.Remove(from, to, merge)
                                    : store_.Replace(from, to, bytes);
  EditDone(caret);
}

void TextArea::selectAll() {
  anchor_ = 0;
  const Pos old = caret_;
  caret_ = store_.Size();
  store_.EndTyping();
  viewport()->update();
  if (old != caret_) emit cursorPositionChanged();
  emit selectionChanged();
  PublishPrimarySelection();
}

void TextArea::copy() {
  if (!hasSelection()) return;
  QGuiApplication::clipboard()->setMimeData(new ByteMimeData(selectedBytes()));
}

void TextArea::cut() {
  if (!hasSelection()) return;
  copy();
  ReplaceSelection({});
}

void TextArea::paste() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime || !mime->hasText()) return;
  InsertFromMime(mime, caret_, true);
}

void TextArea::InsertFromMime(const QMimeData* mime, Pos at, bool replaceSelection) {
  std::string bytes = BytesOf(mime);
  if (replaceSelection && std::min(caret_, anchor_) == 0 && std::max(caret_, anchor_) == store_.Size()) {
    // Over the whole text (or into an empty area) the pasted buffer becomes the text itself.
    store_.EndTyping();
    EditDone(store_.ReplaceAll(std::move(bytes)));
    return;
  }
  if (replaceSelection) {
    ReplaceSelection(bytes);
    return;
  }
  store_.EndTyping();
  EditDone(store_.Insert(at, bytes));
}

void TextArea::undo() {
  Pos from = 0, to = 0;
  if (!store_.Undo(from, to)) return;
  EditDone(to);
  if (from != to) setSelection(from, to);
}

void TextArea::redo() {
  Pos from = 0, to = 0;
  if (!store_.Redo(from, to)) return;
  EditDone(to);
  if (from != to) setSelection(from, to);
}

std::size_t TextArea::ClipboardTextLength() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return 0;
  if (const auto* own = dynamic_cast<const ByteMimeData*>(mime)) return own->Bytes().size();
  return mime->hasText() ? static_cast<std::size_t>(mime->text().size()) : 0;
}

void TextArea::PublishPrimarySelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection() || !hasSelection()) return;
  // The data reads whatever is selected when asked, so owning the selection once is enough.
  if (const auto* own = dynamic_cast<const SelectionMimeData*>(clipboard->mimeData(QClipboard::Selection));
      own && clipboard->ownsSelection() && own->Area() == this)
    return;
  clipboard->setMimeData(new SelectionMimeData(this), QClipboard::Selection);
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
  if (event->type() == QEvent::ShortcutOverride) {
    // The area's own keys are not for the window's shortcuts.
    auto* key = static_cast<QKeyEvent*>(event);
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
      default:
        if (!key->text().isEmpty() && !(mods & (Qt::ControlModifier | Qt::MetaModifier)) && key->text().at(0).isPrint())
          key->accept();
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
  e->accept();
  if (!alt) {
    if (ctrl && !shift && key == Qt::Key_A) return selectAll();
    if ((ctrl && !shift && key == Qt::Key_C) || (ctrl && !shift && key == Qt::Key_Insert)) return copy();
    if ((ctrl && !shift && key == Qt::Key_X) || (shift && !ctrl && key == Qt::Key_Delete)) return cut();
    if ((ctrl && !shift && key == Qt::Key_V) || (shift && !ctrl && key == Qt::Key_Insert)) return paste();
    if (ctrl && !shift && key == Qt::Key_Z) return undo();
    if ((ctrl && !shift && key == Qt::Key_Y) || (ctrl && shift && key == Qt::Key_Z)) return redo();
  }
  switch (key) {
    case Qt::Key_Left:
      return MoveCaret(
          ctrl ? WordLeft(caret_) : (!shift && hasSelection() ? std::min(caret_, anchor_) : StepLeft(caret_)), shift);
    case Qt::Key_Right:
      return MoveCaret(
          ctrl ? WordRight(caret_) : (!shift && hasSelection() ? std::max(caret_, anchor_) : StepRight(caret_)), shift);
    case Qt::Key_Up:
      if (ctrl) return verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
      return MoveCaret(LineVertical(caret_, -1), shift, true);
    case Qt::Key_Down:
      if (ctrl) return verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      return MoveCaret(LineVertical(caret_, 1), shift, true);
    case Qt::Key_PageUp:
      verticalScrollBar()->setValue(verticalScrollBar()->value() - VisibleLines());
      return MoveCaret(LineVertical(caret_, -VisibleLines()), shift, true);
    case Qt::Key_PageDown:
      verticalScrollBar()->setValue(verticalScrollBar()->value() + VisibleLines());
      return MoveCaret(LineVertical(caret_, VisibleLines()), shift, true);
    case Qt::Key_Home: {
      if (ctrl) return MoveCaret(0, shift);
      return MoveCaret(store_.LineStart(store_.LineOf(caret_)), shift);
    }
    case Qt::Key_End: {
      if (ctrl) return MoveCaret(store_.Size(), shift);
      const std::size_t line = store_.LineOf(caret_);
      return MoveCaret(store_.LineStart(line) + store_.LineLength(line), shift);
    }
    case Qt::Key_Backspace:
      // Deleting character by character is undone as one step, as typing is.
      if (hasSelection()) return ReplaceSelection({});
      anchor_ = ctrl ? WordLeft(caret_) : StepLeft(caret_);
      return ReplaceSelection({}, TextStore::Merge::Typing);
    case Qt::Key_Delete:
      if (shift) return cut();
      if (hasSelection()) return ReplaceSelection({});
      anchor_ = ctrl ? WordRight(caret_) : StepRight(caret_);
      return ReplaceSelection({}, TextStore::Merge::Typing);
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (ctrl || alt) break;  // left to the window (a run, say)
      return ReplaceSelection("\r\n", TextStore::Merge::Typing);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      e->ignore();  // focus moves on; a tab character comes only by paste
      return;
    default:
      break;
  }
  const QString text = e->text();
  if (!text.isEmpty() && !(ctrl && !alt) && text.at(0).isPrint()) {
    return ReplaceSelection(ToEngineText(text), TextStore::Merge::Typing);
  }
  e->ignore();
  QAbstractScrollArea::keyPressEvent(e);
}

// ---- Mouse --------------------------------------------------------------------------------------------

void TextArea::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const Pos pos = PosAt(p);
  store_.EndTyping();
  if (e->button() == Qt::MiddleButton) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) {
      const QMimeData* mime = clipboard->mimeData(QClipboard::Selection);
      if (mime && mime->hasText()) {
        const std::string bytes = BytesOf(mime);
        setSelection(pos, pos);
        EditDone(store_.Insert(pos, bytes));
      }
    }
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  pressPoint_ = p;
  // A press soon after a double-click at the same place is the third click: the line.
  if (lastDoubleClick_.isValid() &&
      lastDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      (p - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
    lastDoubleClick_.invalidate();
    const std::size_t line = store_.LineOf(pos);
    wordAnchorFrom_ = store_.LineStart(line);
    wordAnchorTo_ = line + 1 < store_.LineCount() ? store_.LineStart(line + 1) : store_.Size();
    anchor_ = wordAnchorFrom_;
    MoveCaret(wordAnchorTo_, true);
    press_ = Press::Lines;
    return;
  }
  const Pos from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
  if (!(e->modifiers() & Qt::ShiftModifier) && from < to && pos >= from && pos < to) {
    press_ = Press::MaybeDrag;
    return;
  }
  press_ = Press::Select;
  MoveCaret(pos, e->modifiers() & Qt::ShiftModifier);
}

void TextArea::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  const Pos pos = PosAt(p);
  lastDoubleClick_.start();
  doubleClickPoint_ = p;
  Pos from = pos, to = pos;
  const std::size_t line = store_.LineOf(pos);
  const Pos start = store_.LineStart(line), end = start + store_.LineLength(line);
  if (pos < end && IsWordByte(pos)) {
    while (from > start && IsWordByte(from - 1)) --from;
    while (to < end && IsWordByte(to)) ++to;
  } else if (pos < end) {
    to = pos + 1;
  }
  wordAnchorFrom_ = from;
  wordAnchorTo_ = to;
  anchor_ = from;
  MoveCaret(to, true);
  press_ = Press::Words;
  PublishPrimarySelection();
}

void TextArea::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPoint p = e->position().toPoint();
  if (press_ == Press::MaybeDrag) {
    if ((p - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    press_ = Press::None;
    const Pos from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    auto* drag = new QDrag(this);
    drag->setMimeData(new ByteMimeData(selectedBytes()));
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved into another program: the text leaves this area. A move within the area is done by
    // the drop itself.
    if (done == Qt::MoveAction && drag->target() != viewport() && drag->target() != this) {
      anchor_ = from;
      caret_ = to;
      ReplaceSelection({});
    }
    return;
  }
  const Pos pos = PosAt(p);
  if (press_ == Press::Select) return MoveCaret(pos, true);
  if (press_ == Press::Words || press_ == Press::Lines) {
    if (pos < wordAnchorFrom_) {
      anchor_ = wordAnchorTo_;
      MoveCaret(
          press_ == Press::Words ? WordLeft(pos + (pos < store_.Size() ? 1 : 0)) : store_.LineStart(store_.LineOf(pos)),
          true);
    } else {
      anchor_ = wordAnchorFrom_;
      MoveCaret(std::max(pos, wordAnchorTo_), true);
    }
  }
}

void TextArea::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (press_ == Press::MaybeDrag) MoveCaret(PosAt(e->position().toPoint()), false);
  press_ = Press::None;
  PublishPrimarySelection();
}

void TextArea::wheelEvent(QWheelEvent* e) {
  QPoint delta = e->angleDelta();
  // Shift turns the wheel sideways.
  if (e->modifiers() & Qt::ShiftModifier) delta = QPoint(delta.y() != 0 ? delta.y() : delta.x(), 0);
  if (delta.x() != 0) {
    QScrollBar* h = horizontalScrollBar();
    h->setValue(h->value() - delta.x() * static_cast<int>(std::max(1.0, advance_['x'])) * 3 / 120);
  }
  if (delta.y() != 0) {
    QScrollBar* v = verticalScrollBar();
    v->setValue(v->value() - delta.y() * QApplication::wheelScrollLines() / 120);
  }
  e->accept();
}

// ---- Context menu -------------------------------------------------------------------------------------

QMenu* TextArea::createContextMenu() {
  auto* menu = new QMenu(this);
  auto add = [&](const QString& text, const QKeySequence& keys, bool enabled, void (TextArea::*slot)()) {
    QAction* a = menu->addAction(text, this, slot);
    a->setShortcut(keys);
    a->setShortcutVisibleInContextMenu(true);
    a->setEnabled(enabled);
    return a;
  };
  const bool canPaste = [] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasText();
  }();
  add(QStringLiteral("Rückgängig"), QKeySequence(Qt::CTRL | Qt::Key_Z), store_.CanUndo(), &TextArea::undo)
      ->setObjectName(QStringLiteral("undo"));
  add(QStringLiteral("Wiederherstellen"), QKeySequence(Qt::CTRL | Qt::Key_Y), store_.CanRedo(), &TextArea::redo)
      ->setObjectName(QStringLiteral("redo"));
  menu->addSeparator();
  add(QStringLiteral("Ausschneiden"), QKeySequence(Qt::CTRL | Qt::Key_X), hasSelection(), &TextArea::cut)
      ->setObjectName(QStringLiteral("cut"));
  add(QStringLiteral("Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C), hasSelection(), &TextArea::copy)
      ->setObjectName(QStringLiteral("copy"));
  add(QStringLiteral("Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V), canPaste, &TextArea::paste)
      ->setObjectName(QStringLiteral("paste"));
  QAction* remove = menu->addAction(QStringLiteral("Löschen"), this, [this] { ReplaceSelection({}); });
  remove->setObjectName(QStringLiteral("delete"));
  remove->setShortcut(QKeySequence(Qt::Key_Delete));
  remove->setShortcutVisibleInContextMenu(true);
  remove->setEnabled(hasSelection());
  menu->addSeparator();
  add(QStringLiteral("Alles markieren"), QKeySequence(Qt::CTRL | Qt::Key_A), !store_.Empty(), &TextArea::selectAll)
      ->setObjectName(QStringLiteral("selectAll"));
  return menu;
}

void TextArea::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

// ---- Drag and drop ------------------------------------------------------------------------------------

void TextArea::dragEnterEvent(QDragEnterEvent* e) {
  const QMimeData* mime = e->mimeData();
  if (!LocalFileOf(mime).isEmpty()) {
    e->acceptProposedAction();
    return;
  }
  if (mime->hasText())
    e->acceptProposedAction();
  else
    e->ignore();
}

void TextArea::dragMoveEvent(QDragMoveEvent* e) {
  const QMimeData* mime = e->mimeData();
  if (!LocalFileOf(mime).isEmpty()) {
    e->acceptProposedAction();
    return;
  }
  if (!mime->hasText()) return e->ignore();
  dropCaret_ = PosAt(e->position().toPoint());
  dropShown_ = true;
  viewport()->update();
  // Dropped on its own selection, the text would go nowhere.
  const Pos from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
  if (e->source() == this && dropCaret_ > from && dropCaret_ < to) return e->ignore();
  e->acceptProposedAction();
}

void TextArea::dragLeaveEvent(QDragLeaveEvent*) {
  dropShown_ = false;
  viewport()->update();
}

void TextArea::dropEvent(QDropEvent* e) {
  dropShown_ = false;
  const QMimeData* mime = e->mimeData();
  if (const QString file = LocalFileOf(mime); !file.isEmpty()) {
    e->acceptProposedAction();
    emit fileDropped(file);
    return;
  }
  if (!mime->hasText()) return e->ignore();
  Pos at = PosAt(e->position().toPoint());
  const std::string bytes = BytesOf(mime);
  store_.EndTyping();
  if (e->source() == this && e->dropAction() == Qt::MoveAction) {
    // A move within the area: the text leaves its place and arrives at the drop point.
    const Pos from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    if (at >= from && at <= to) return e->ignore();
    store_.Remove(from, to);
    if (at > to) at -= to - from;
    e->setDropAction(Qt::MoveAction);
    e->accept();
  } else {
    e->acceptProposedAction();
  }
  const Pos end = store_.Insert(at, bytes);
  EditDone(end);
  anchor_ = at;
  viewport()->update();
  emit selectionChanged();
}

// ---- Input methods -----------------------------------------------------------------------------------

void TextArea::inputMethodEvent(QInputMethodEvent* e) {
  if (!e->commitString().isEmpty()) ReplaceSelection(ToEngineText(e->commitString()), TextStore::Merge::Typing);
  preedit_ = e->preeditString();
  viewport()->update();
  e->accept();
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return CaretRect().translated(viewport()->pos());
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return static_cast<int>(caret_ - store_.LineStart(store_.LineOf(caret_)));
    case Qt::ImAnchorPosition: {
      const std::size_t line = store_.LineOf(caret_);
      const Pos start = store_.LineStart(line);
      return static_cast<int>(std::clamp(anchor_, start, start + store_.LineLength(line)) - start);
    }
    case Qt::ImSurroundingText: {
      std::string scratch;
      return FromEngineText(store_.Line(store_.LineOf(caret_), scratch));
    }
    case Qt::ImCurrentSelection:
      return hasSelection() && std::max(caret_, anchor_) - std::min(caret_, anchor_) < 4096 ? selectedText()
                                                                                            : QString();
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoPredictiveText);
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace zeilomat::ui
