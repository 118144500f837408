#include "ui/TextAreaAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>

#include "ui/TextArea.h"
#include "ui/TextBridge.h"

namespace zeilomat::ui {

namespace {

using Pos = TextStore::Pos;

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
      from = Area()->core().WordLeft(std::min(pos + 1, s.Size()));
      to = Area()->core().WordRight(pos);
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
    const QRect box = Area()->characterRect(static_cast<Pos>(std::max(0, offset)));
    return QRect(Area()->viewport()->mapToGlobal(box.topLeft()), box.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return static_cast<int>(Area()->positionAt(Area()->viewport()->mapFromGlobal(point)));
  }
  void scrollToSubstring(int startIndex, int) override { setCursorPosition(startIndex); }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }
};

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("zeilomat::ui::TextArea") && object && object->isWidgetType())
    return new TextAreaAccessible(static_cast<TextArea*>(object));
  return nullptr;
}

// A change's texts as the events carry them. A screen reader reads a few characters; beyond this
// the texts are cut so that a paste of a big file does not build a second copy of it for a
// listener that cannot read it anyway.
constexpr std::size_t MaxEventText = std::size_t{1} << 20;

QString InsertedText(TextArea* area, const TextChange& change) {
  return FromEngineBytes(area->store().Mid(change.pos, std::min(change.inserted, MaxEventText)));
}

QString RemovedText(const TextChange& change) {
  // Where the removed bytes were too many to keep, blanks of their length stand in for them.
  if (change.removedText.size() == change.removed) return FromEngineBytes(change.removedText);
  return QString(static_cast<qsizetype>(std::min(change.removed, MaxEventText)), QLatin1Char(' '));
}

}  // namespace

void InstallTextAreaAccessibility() {
  static const bool installed = (QAccessible::installFactory(AccessibleFactory), true);
  (void)installed;
}

void AccessibleTextChanged(TextArea* area, const TextChange& change) {
  if (!QAccessible::isActive()) return;
  const int at = static_cast<int>(std::min<Pos>(change.pos, INT32_MAX));
  if (change.removed == 0) {
    QAccessibleTextInsertEvent e(area, at, InsertedText(area, change));
    QAccessible::updateAccessibility(&e);
  } else if (change.inserted == 0) {
    QAccessibleTextRemoveEvent e(area, at, RemovedText(change));
    QAccessible::updateAccessibility(&e);
  } else {
    QAccessibleTextUpdateEvent e(area, at, RemovedText(change), InsertedText(area, change));
    QAccessible::updateAccessibility(&e);
  }
}

void AccessibleCaretMoved(TextArea* area, Pos caret) {
  if (!QAccessible::isActive()) return;
  QAccessibleTextCursorEvent e(area, static_cast<int>(std::min<Pos>(caret, INT32_MAX)));
  QAccessible::updateAccessibility(&e);
}

void AccessibleSelectionChanged(TextArea* area, Pos from, Pos to) {
  if (!QAccessible::isActive()) return;
  QAccessibleTextSelectionEvent e(area, static_cast<int>(std::min<Pos>(from, INT32_MAX)),
                                  static_cast<int>(std::min<Pos>(to, INT32_MAX)));
  QAccessible::updateAccessibility(&e);
}

}  // namespace zeilomat::ui
