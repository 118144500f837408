// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextAreaAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <climits>
#include <span>
#include <string>

#include "ui/TextArea.h"
#include "ui/TextBridge.h"

namespace zeilomat::ui {

namespace {

using Pos = TextStore::Pos;

// Offsets are UTF-16 units, line breaks included as CR LF: in code page text the bytes of the
// store, so that nothing in proportion to the text is computed unless a screen reader asks for it;
// in UTF-8 text counted through the area's table of line starts.
class TextAreaAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit TextAreaAccessible(TextArea* area) : QAccessibleWidget(area, QAccessible::EditableText) {}

  TextArea* Area() const { return static_cast<TextArea*>(widget()); }
  const TextStore& Store() const { return Area()->store(); }
  // A client's offset as a place in the text: clamped into it (a place inside a CR LF or a
  // character is left to the core, which snaps it).
  Pos At(int offset) const { return Area()->positionOfAccessibleOffset(offset); }
  int Offset(Pos pos) const { return Area()->accessibleOffset(pos); }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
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

  // ---- Text

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !Area()->hasSelection()) return;
    *startOffset = Offset(Area()->core().SelectionStart());
    *endOffset = Offset(Area()->core().SelectionEnd());
  }
  int selectionCount() const override { return Area()->hasSelection() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int) override { Area()->setSelection(Area()->cursorPosition(), Area()->cursorPosition()); }
  void setSelection(int, int startOffset, int endOffset) override {
    Area()->setSelection(At(startOffset), At(endOffset));
  }
  int cursorPosition() const override { return Offset(Area()->cursorPosition()); }
  void setCursorPosition(int position) override { Area()->setSelection(At(position), At(position)); }

  QString text(int startOffset, int endOffset) const override {
    const Pos from = At(startOffset), to = std::max(from, At(endOffset));
    return Area()->charactersOf(Store().Mid(from, to - from));
  }

  // The unit of `type` holding the character at offset. Every character belongs to one unit of
  // each type, a CR LF being one character, so that before and after step from unit to unit.
  void UnitAt(int offset, QAccessible::TextBoundaryType type, Pos& from, Pos& to) const {
    const TextStore& s = Store();
    const EditCore& core = Area()->core();
    const Pos pos = core.Snap(At(offset));
    from = pos;
    to = core.NextBoundary(pos);
    switch (type) {
      case QAccessible::CharBoundary:
        break;
      case QAccessible::WordBoundary: {
        // A run of word bytes, else the one character (a blank, a sign, a break).
        Pos wordFrom = pos, wordTo = pos;
        core.WordAt(pos, wordFrom, wordTo);
        if (wordFrom < wordTo && wordFrom <= pos && pos < wordTo) from = wordFrom, to = wordTo;
        break;
      }
      case QAccessible::SentenceBoundary:
      case QAccessible::ParagraphBoundary:
      case QAccessible::LineBoundary: {
        const std::size_t line = s.LineOf(pos);
        from = s.LineStart(line);
        to = line + 1 < s.LineCount() ? s.LineStart(line + 1) : s.Size();
        break;
      }
      case QAccessible::NoBoundary:
        from = 0;
        to = s.Size();
        break;
    }
  }
  QString Unit(Pos from, Pos to, int* startOffset, int* endOffset) const {
    *startOffset = Offset(from);
    *endOffset = Offset(to);
    return text(*startOffset, *endOffset);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const override {
    Pos from = 0, to = 0;
    UnitAt(offset, type, from, to);
    return Unit(from, to, startOffset, endOffset);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                           int* endOffset) const override {
    Pos from = 0, to = 0;
    UnitAt(offset, type, from, to);
    if (from == 0) return Unit(0, 0, startOffset, endOffset);
    UnitAt(Offset(Area()->core().PreviousBoundary(from)), type, from, to);
    return Unit(from, to, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                          int* endOffset) const override {
    Pos from = 0, to = 0;
    UnitAt(offset, type, from, to);
    const Pos end = Store().Size();
    if (to >= end) return Unit(end, end, startOffset, endOffset);
    UnitAt(Offset(to), type, from, to);
    return Unit(from, to, startOffset, endOffset);
  }
  int characterCount() const override { return Offset(Store().Size()); }

  QRect characterRect(int offset) const override {
    const QRect box = Area()->characterRect(At(offset));
    return QRect(Area()->viewport()->mapToGlobal(box.topLeft()), box.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Offset(Area()->positionAt(Area()->viewport()->mapFromGlobal(point)));
  }
  void scrollToSubstring(int startIndex, int) override { setCursorPosition(startIndex); }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

  // ---- Editable text: each edit a user's, one undo step with every notice.

  void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
  void insertText(int offset, const QString& text) override {
    Area()->insertBytes(At(offset), Area()->bytesOfPasted(text));
  }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    const Pos from = At(startOffset), to = At(endOffset);
    Area()->replaceBytes(std::min(from, to), std::max(from, to), Area()->bytesOfPasted(text));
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

// Appends the bytes [from, from + length) of the text as it was before the changes `later`,
// reading the store (the text after them) through them: an event tells of the text at its own
// change, and a later change of the same command may have moved or removed those bytes.
void AppendBefore(const TextStore& store, std::span<const TextChange> later, Pos from, std::size_t length,
                  std::string& out) {
  if (length == 0) return;
  if (later.empty()) {
    out += store.Mid(from, length);
    return;
  }
  const TextChange& c = later.front();
  const Pos end = from + length;
  if (from < c.pos) {
    const Pos to = std::min(end, c.pos);
    AppendBefore(store, later.subspan(1), from, to - from, out);
    from = to;
  }
  const Pos removedEnd = c.pos + c.removed;
  if (from < end && from < removedEnd) {
    const Pos to = std::min(end, removedEnd);
    if (c.removedText.size() == c.removed)
      out.append(c.removedText, from - c.pos, to - from);
    else
      out.append(to - from, ' ');
    from = to;
  }
  if (from < end) AppendBefore(store, later.subspan(1), from - c.removed + c.inserted, end - from, out);
}

QString InsertedText(TextArea* area, std::span<const TextChange> changes, std::size_t i) {
  std::string bytes;
  AppendBefore(area->store(), changes.subspan(i + 1), changes[i].pos, std::min(changes[i].inserted, MaxEventText),
               bytes);
  return area->charactersOf(bytes);
}

QString RemovedText(TextArea* area, const TextChange& change) {
  // Where the removed bytes were too many to keep, blanks of their length stand in for them.
  if (change.removedText.size() == change.removed) return area->charactersOf(change.removedText);
  return QString(static_cast<qsizetype>(std::min(change.removed, MaxEventText)), QLatin1Char(' '));
}

}  // namespace

void InstallTextAreaAccessibility() {
  static const bool installed = (QAccessible::installFactory(AccessibleFactory), true);
  (void)installed;
}

// Several changes of one command in UTF-8 text, told as one change of the span they touched: the
// UTF-16 offset of a change is not known from the text as it is now once a later change has
// altered the text before it (a drag-move to an earlier place). The bytes before the span are the
// same in every text on the way, so its offset is.
void TellSpan(TextArea* area, std::span<const TextChange> changes) {
  Pos from = changes.front().pos, to = 0;
  std::ptrdiff_t grown = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const TextChange& c = changes[i];
    from = std::min(from, c.pos);
    grown += static_cast<std::ptrdiff_t>(c.inserted) - static_cast<std::ptrdiff_t>(c.removed);
    // Where the change's end lay in the text before the command.
    Pos end = c.pos + c.removed;
    for (std::size_t j = i; j-- > 0;) {
      const TextChange& e = changes[j];
      if (end >= e.pos + e.inserted)
        end = end - e.inserted + e.removed;
      else if (end > e.pos)
        end = e.pos + e.removed;
    }
    to = std::max(to, end);
  }
  to = std::max(to, from);
  const auto after = static_cast<Pos>(static_cast<std::ptrdiff_t>(to) + grown);
  std::string removed, inserted;
  AppendBefore(area->store(), changes, from, std::min(to - from, MaxEventText), removed);
  inserted = area->store().Mid(from, std::min(after - from, MaxEventText));
  const int at = area->accessibleOffset(from);
  if (removed == inserted) return;
  if (removed.empty()) {
    QAccessibleTextInsertEvent e(area, at, area->charactersOf(inserted));
    QAccessible::updateAccessibility(&e);
  } else if (inserted.empty()) {
    QAccessibleTextRemoveEvent e(area, at, area->charactersOf(removed));
    QAccessible::updateAccessibility(&e);
  } else {
    QAccessibleTextUpdateEvent e(area, at, area->charactersOf(removed), area->charactersOf(inserted));
    QAccessible::updateAccessibility(&e);
  }
}

void AccessibleTextChanged(TextArea* area, std::span<const TextChange> changes) {
  if (!QAccessible::isActive()) return;
  if (area->isUtf8() && changes.size() > 1) return TellSpan(area, changes);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const TextChange& change = changes[i];
    const int at = area->accessibleOffset(change.pos);
    if (change.removed == 0 && change.inserted == 0) continue;
    if (change.removed == 0) {
      QAccessibleTextInsertEvent e(area, at, InsertedText(area, changes, i));
      QAccessible::updateAccessibility(&e);
    } else if (change.inserted == 0) {
      QAccessibleTextRemoveEvent e(area, at, RemovedText(area, change));
      QAccessible::updateAccessibility(&e);
    } else {
      QAccessibleTextUpdateEvent e(area, at, RemovedText(area, change), InsertedText(area, changes, i));
      QAccessible::updateAccessibility(&e);
    }
  }
}

QString AccessibleText(TextArea* area) {
  if (!QAccessible::isActive()) return {};
  return area->charactersOf(area->store().Mid(0, std::min(area->store().Size(), MaxEventText)));
}

void AccessibleTextReread(TextArea* area, const QString& before) {
  if (!QAccessible::isActive() || (before.isEmpty() && area->store().Empty())) return;
  QAccessibleTextUpdateEvent e(area, 0, before, AccessibleText(area));
  QAccessible::updateAccessibility(&e);
}

void AccessibleCaretMoved(TextArea* area, Pos caret) {
  if (!QAccessible::isActive()) return;
  QAccessibleTextCursorEvent e(area, area->accessibleOffset(caret));
  QAccessible::updateAccessibility(&e);
}

void AccessibleSelectionChanged(TextArea* area, Pos from, Pos to) {
  if (!QAccessible::isActive()) return;
  QAccessibleTextSelectionEvent e(area, area->accessibleOffset(from), area->accessibleOffset(to));
  QAccessible::updateAccessibility(&e);
}

}  // namespace zeilomat::ui
