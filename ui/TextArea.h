// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The program's text area: a view over an EditCore that lays out and paints only the lines in
// sight, with a per-byte table of the font's glyphs and advances, so a million lines or a line of
// 100,000 characters cost no more than a screenful. The widget maps keys, clicks and drops to the
// core's commands and tells the screen and a screen reader what changed. Text in the area is code
// page 1252: what comes in (typed, pasted, dropped) is converted on the way, a character the code
// page lacks becoming '?' at once.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QRawFont>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/TextAreaShape.h"
#include "ui/store/EditCore.h"
#include "ui/store/WidestLine.h"

class QMenu;
class QMimeData;

namespace zeilomat::ui {

class TextArea : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged USER true)
  Q_PROPERTY(QString encoding READ encoding WRITE setEncoding NOTIFY encodingChanged)

 public:
  using Pos = TextStore::Pos;

  explicit TextArea(QWidget* parent = nullptr);
  ~TextArea() override;

  // The text with each line break as '\n'; setPlainText takes '\n', "\r\n" or a lone '\r'.
  QString toPlainText() const;
  void setPlainText(const QString& text);

  // The same text as engine bytes: code page 1252, CR LF between lines. setEngineText takes the
  // buffer over; engineBytes is the text in place (valid until the next change).
  std::string engineText() const;
  void setEngineText(std::string bytes);
  std::string_view engineBytes();
  // The lines the line model makes of the text (as SplitLines does of engineBytes), read from the
  // area's line index instead of a scan of the bytes. Valid until the next change.
  std::vector<std::string_view> engineLines();

  // How the bytes form characters: "windows-1252" (one byte a character, the default) or "UTF-8"
  // (grapheme clusters; an ill-formed byte is kept and drawn as a box). Changing it reinterprets
  // the same bytes; nothing is converted, so it is safe both ways. Typed, pasted and dropped text
  // comes in in the area's encoding.
  QString encoding() const;
  void setEncoding(const QString& name);
  bool isUtf8() const { return utf8_; }
  // Whether the text came with a UTF-8 byte-order mark, which is kept beside the bytes, not in them.
  bool byteOrderMark() const { return byteOrderMark_; }
  void setByteOrderMark(bool on) { byteOrderMark_ = on; }

  const TextStore& store() const { return core_.Store(); }
  const EditCore& core() const { return core_; }

  // Caret and selection as byte offsets; the selection runs between anchor and caret.
  Pos cursorPosition() const { return core_.Caret(); }
  Pos anchorPosition() const { return core_.Anchor(); }
  void setSelection(Pos anchor, Pos caret);
  bool hasSelection() const { return core_.HasSelection(); }
  std::string selectedBytes() const { return core_.SelectedBytes(); }
  QString selectedText() const;

  // Edits as a user's: one undo step each, with every notice (the screen reader's included).
  void insertBytes(Pos at, std::string_view bytes);
  void replaceBytes(Pos from, Pos to, std::string_view bytes);
  // Bytes from the clipboard, inserted as a paste is (over the selection).
  void pasteBytes(std::string bytes);

  // Where a character is drawn (viewport coordinates, the box of the character starting at pos,
  // a caret-wide box at a line's end) and which boundary lies nearest to a point.
  QRect characterRect(Pos pos) const;
  Pos positionAt(QPoint viewportPoint) const;
  // The text's widest line in pixels, the horizontal scroll range's base.
  double widestLineWidth() const;

  // Offsets as a screen reader and an input method count them: UTF-16 units from the text's start,
  // a break two. In code page text they are the byte offsets themselves.
  int accessibleOffset(Pos pos) const;
  Pos positionOfAccessibleOffset(int offset) const;
  // Bytes of the area's text as characters (each ill-formed subpart U+FFFD), CR LF kept.
  QString charactersOf(std::string_view bytes) const;
  // Text from elsewhere as bytes of the area's encoding, up to its first NUL.
  std::string bytesOfPasted(QStringView text) const;

  // What a paste would insert, in characters, without making the characters of a text that this
  // program copied.
  static std::size_t ClipboardTextLength();

  // The menu the right mouse button, the Menu key and Shift+F10 open, built anew each time.
  QMenu* createContextMenu();

 public slots:
  void selectAll();
  void copy();
  void cut();
  void paste();
  void undo();
  void redo();
  void clear();

 signals:
  void textChanged();
  void selectionChanged();
  void cursorPositionChanged();
  // A local file was dropped on the area; the area itself inserts nothing for it.
  void fileDropped(const QString& path);
  void encodingChanged();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The area's pixels as the core's layout for the moves that keep a column.
  class Layout : public LineLayout {
   public:
    explicit Layout(const TextArea& area) : area_(area) {}
    double XOf(std::string_view line, std::size_t column) const override { return area_.XOfColumn(line, column); }
    std::size_t ColumnAt(std::string_view line, double x) const override { return area_.ColumnAtX(line, x); }
    std::size_t PageLines() const override { return static_cast<std::size_t>(area_.VisibleLines()); }

   private:
    const TextArea& area_;
  };

  // Layout of a line in pixels from the text's left edge; a UTF-8 line with other bytes than
  // ASCII goes through the shaper, with a piece starting at `cut`.
  bool Shaped(std::string_view line) const;
  double XOfColumn(std::string_view line, std::size_t column, std::size_t cut = LineShaper::NoCut) const;
  std::size_t ColumnAtX(std::string_view line, double x) const;
  // x of pos in its line, with an input method's preedit pushing the text after the caret right.
  double XOfPos(Pos pos) const;
  double PreeditWidth() const;
  QRect CaretRect() const;
  int VisibleLines() const;
  int TopOf(std::size_t line) const;  // a line's top in viewport pixels

  void BuildFontTables();
  std::string BytesOf(QStringView text) const;  // typed text in the area's encoding
  // The UTF-16 offsets of the lines' starts, up to `line`.
  void CountUtf16Lines(std::size_t line) const;
  void UpdateScrollBars();
  void EnsureCaretVisible();
  void RestartBlink();

  // Runs one command of the core and tells everyone what it changed: the text (repaint, scroll
  // range, textChanged, the screen reader's events), the caret and the selection.
  template <typename Command>
  void Do(Command command) {
    const Pos caret = core_.Caret(), anchor = core_.Anchor();
    command();
    Notify(caret, anchor);
  }
  void Notify(Pos oldCaret, Pos oldAnchor);
  void ApplyMove(Move move, bool keepAnchor);
  void PasteFrom(const QMimeData* mime);
  void PublishPrimarySelection();
  void ShowContextMenu(QPoint globalPos);

  // Mouse helpers (TextAreaMouse.cpp).
  void StartAutoScroll(QPoint viewportPoint);
  void AutoScrollStep();
  void StartDrag();

  EditCore core_;
  bool caretShown_ = true;
  QBasicTimer blink_;

  // Font tables, rebuilt when the font changes.
  QRawFont rawFont_;
  std::array<quint32, 256> glyph_{};
  std::array<double, 256> advance_{};
  std::array<bool, 256> placeholder_{};  // drawn as a box with the byte's code
  double boxWidth_ = 10;
  LineShaper shaper_;
  Utf8Widths utf8Widths_;
  // UTF-16 offsets of line starts, counted when a screen reader asks, kept up to the first edit.
  mutable std::vector<std::uint64_t> utf16Starts_;
  int lineHeight_ = 1;
  int ascent_ = 1;
  WidestLine widest_;
  QBasicTimer refine_;  // measures the line widths anew, a slice per turn of the event loop

  // Mouse state.
  enum class Press { None, Select, MaybeDrag };
  Press press_ = Press::None;
  QPoint pressPoint_;
  QPoint lastMousePoint_;  // where the held button is, for the autoscroll
  QBasicTimer autoScroll_;
  QElapsedTimer lastDoubleClick_;
  QPoint doubleClickPoint_;
  // Wheel steps smaller than a line add up until they make one.
  double wheelRestY_ = 0;
  double wheelRestX_ = 0;

  // Where a drag over the area would drop, or none.
  Pos dropCaret_ = 0;
  bool dropShown_ = false;

  bool utf8_ = false;
  bool byteOrderMark_ = false;

  QString preedit_;  // an input method's text not yet committed
  int preeditCursor_ = 0;
};

}  // namespace zeilomat::ui
