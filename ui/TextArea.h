#pragma once
// The program's text area: a view over a TextStore that lays out and paints only the lines in
// sight, with a per-byte table of the font's glyphs and advances, so a million lines or a line of
// 100,000 characters cost no more than a screenful. Text in the area is code page 1252: what
// comes in (typed, pasted, dropped) is converted on the way, a character the code page lacks
// becoming '?' at once.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QRawFont>
#include <QString>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/store/TextStore.h"

class QMenu;
class QMimeData;

namespace zeilomat::ui {

class TextArea : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged USER true)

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

  const TextStore& store() const { return store_; }

  // Caret and selection as byte offsets; the selection runs between anchor and caret.
  Pos cursorPosition() const { return caret_; }
  Pos anchorPosition() const { return anchor_; }
  void setSelection(Pos anchor, Pos caret);
  bool hasSelection() const { return caret_ != anchor_; }
  std::string selectedBytes() const;
  QString selectedText() const;

  // What a paste would insert, in characters, without making the characters of a text that this
  // program copied.
  static std::size_t ClipboardTextLength();

  // The menu the right mouse button opens, built anew each time.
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
  friend class TextAreaAccessible;

  // Layout of a line in pixels from the text's left edge.
  double XOfColumn(std::string_view line, std::size_t column) const;
  std::size_t ColumnAtX(std::string_view line, double x) const;
  double Advance(unsigned char byte, double x) const;
  Pos PosAt(QPoint viewportPoint) const;
  QRect CaretRect() const;
  int LineHeight() const { return lineHeight_; }
  int VisibleLines() const;

  void BuildFontTables();
  void UpdateScrollBars();
  void EnsureCaretVisible();
  void RestartBlink();

  // Moves the caret, extending the selection or not, and remembers the column for Up and Down
  // unless the move is itself vertical.
  void MoveCaret(Pos pos, bool select, bool vertical = false);
  Pos StepLeft(Pos pos) const;
  Pos StepRight(Pos pos) const;
  Pos WordLeft(Pos pos) const;
  Pos WordRight(Pos pos) const;
  Pos LineVertical(Pos pos, long lines) const;
  bool IsWordByte(Pos pos) const;

  // Edits through the store, with the notifications they need.
  void ReplaceSelection(std::string_view bytes, TextStore::Merge merge = TextStore::Merge::None);
  void EditDone(Pos caret);
  void InsertFromMime(const QMimeData* mime, Pos at, bool replaceSelection);
  void PublishPrimarySelection();

  TextStore store_;
  Pos caret_ = 0;
  Pos anchor_ = 0;
  double preferredX_ = -1;  // for Up and Down
  bool caretShown_ = true;
  QBasicTimer blink_;

  // Font tables, rebuilt when the font changes.
  QRawFont rawFont_;
  std::array<quint32, 256> glyph_{};
  std::array<double, 256> advance_{};
  std::array<bool, 256> placeholder_{};  // drawn as a box with the byte's code
  double tabWidth_ = 0;
  double maxAdvance_ = 1;
  int lineHeight_ = 1;
  int ascent_ = 1;

  // Mouse state.
  enum class Press { None, Select, MaybeDrag, Words, Lines };
  Press press_ = Press::None;
  QPoint pressPoint_;
  QElapsedTimer lastDoubleClick_;
  QPoint doubleClickPoint_;
  Pos wordAnchorFrom_ = 0;
  Pos wordAnchorTo_ = 0;

  // Where a drag over the area would drop, or none.
  Pos dropCaret_ = 0;
  bool dropShown_ = false;

  QString preedit_;  // an input method's text not yet committed
};

}  // namespace zeilomat::ui
