// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The text area's mouse: clicks, selecting by dragging (by characters, words or lines), the
// autoscroll while the button is held outside, the wheel, and drag and drop.

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

#include "ui/DroppedFile.h"
#include "ui/TextArea.h"
#include "ui/TextAreaMime.h"

namespace zeilomat::ui {

namespace {

// How often the autoscroll steps while the button is held outside the text.
constexpr int AutoScrollInterval = 50;

// How far a point lies outside [0, extent): negative before, positive after, 0 inside.
int Outside(int at, int extent) { return at < 0 ? at : (at >= extent ? at - extent + 1 : 0); }

}  // namespace

void TextArea::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const Pos pos = positionAt(p);
  if (e->button() == Qt::MiddleButton) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) {
      const QMimeData* mime = clipboard->mimeData(QClipboard::Selection);
      if (HasPlainText(mime)) {
        const std::string bytes = zeilomat::ui::BytesOf(mime, utf8_);
        Do([&] { core_.InsertAt(pos, bytes); });
      }
    }
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  pressPoint_ = lastMousePoint_ = p;
  // A press soon after a double-click at the same place is the third click: the line.
  if (lastDoubleClick_.isValid() &&
      lastDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      (p - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
    lastDoubleClick_.invalidate();
    press_ = Press::Select;
    return Do([&] { core_.PressAt(pos, Unit::Line); });
  }
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  if (!shift && hasSelection() && pos >= core_.SelectionStart() && pos < core_.SelectionEnd()) {
    press_ = Press::MaybeDrag;
    return;
  }
  press_ = Press::Select;
  Do([&] { core_.PressAt(pos, Unit::Char, shift); });
}

void TextArea::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  lastDoubleClick_.start();
  doubleClickPoint_ = lastMousePoint_ = p;
  press_ = Press::Select;
  const Pos pos = positionAt(p);
  Do([&] { core_.PressAt(pos, Unit::Word); });
}

void TextArea::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPoint p = e->position().toPoint();
  lastMousePoint_ = p;
  if (press_ == Press::MaybeDrag) {
    if ((p - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) StartDrag();
    return;
  }
  if (press_ != Press::Select) return;
  const Pos pos = positionAt(p);
  Do([&] { core_.DragTo(pos); });
  const bool outside = Outside(p.x(), viewport()->width()) != 0 || Outside(p.y(), viewport()->height()) != 0;
  if (outside && !autoScroll_.isActive())
    autoScroll_.start(AutoScrollInterval, this);
  else if (!outside)
    autoScroll_.stop();
}

void TextArea::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  autoScroll_.stop();
  if (press_ == Press::MaybeDrag) {
    const Pos pos = positionAt(e->position().toPoint());
    Do([&] { core_.PressAt(pos, Unit::Char); });
  }
  press_ = Press::None;
  PublishPrimarySelection();
}

// While the button is held above, below or beside the text, the view moves on by itself, the
// faster the farther out the pointer is, and the selection follows.
void TextArea::AutoScrollStep() {
  if (press_ != Press::Select) return autoScroll_.stop();
  const int dy = Outside(lastMousePoint_.y(), viewport()->height());
  const int dx = Outside(lastMousePoint_.x(), viewport()->width());
  if (dy == 0 && dx == 0) return autoScroll_.stop();
  if (dy != 0) {
    const int lines = std::clamp(1 + std::abs(dy) / lineHeight_, 1, VisibleLines());
    QScrollBar* v = verticalScrollBar();
    v->setValue(v->value() + (dy < 0 ? -lines : lines));
  }
  if (dx != 0) {
    QScrollBar* h = horizontalScrollBar();
    h->setValue(h->value() + std::clamp(dx, -viewport()->width() / 2, viewport()->width() / 2));
  }
  const Pos pos = positionAt(lastMousePoint_);
  Do([&] { core_.DragTo(pos); });
}

void TextArea::StartDrag() {
  press_ = Press::None;
  const Pos from = core_.SelectionStart(), to = core_.SelectionEnd();
  auto* drag = new QDrag(this);
  drag->setMimeData(new ByteMimeData(selectedBytes(), utf8_));
  const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  // Moved into another program: the text leaves this area. A move within the area is done by
  // the drop itself.
  if (done == Qt::MoveAction && drag->target() != viewport() && drag->target() != this) {
    Do([&] {
      core_.SetSelection(from, to);
      core_.RemoveSelection();
    });
  }
}

void TextArea::wheelEvent(QWheelEvent* e) {
  QPoint delta = e->angleDelta();
  // Shift turns the wheel sideways.
  if (e->modifiers() & Qt::ShiftModifier) delta = QPoint(delta.y() != 0 ? delta.y() : delta.x(), 0);
  // Wheels with fine steps and touchpads send small deltas: they add up until they make a line
  // (or a step sideways), and a turn the other way starts afresh.
  const auto steps = [](double& rest, int angle, double perNotch) {
    const double amount = -angle / 120.0 * perNotch;
    if ((rest < 0) != (amount < 0)) rest = 0;
    rest += amount;
    const double whole = std::trunc(rest);
    rest -= whole;
    return static_cast<int>(whole);
  };
  if (delta.x() != 0) {
    QScrollBar* h = horizontalScrollBar();
    h->setValue(h->value() + steps(wheelRestX_, delta.x(), 3 * std::max(1.0, advance_['x'])));
  }
  if (delta.y() != 0) {
    QScrollBar* v = verticalScrollBar();
    v->setValue(v->value() + steps(wheelRestY_, delta.y(), QApplication::wheelScrollLines()));
  }
  e->accept();
}

void TextArea::dragEnterEvent(QDragEnterEvent* e) {
  const QMimeData* mime = e->mimeData();
  if (!DroppedFile(mime).isEmpty() || HasPlainText(mime))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TextArea::dragMoveEvent(QDragMoveEvent* e) {
  const QMimeData* mime = e->mimeData();
  if (!DroppedFile(mime).isEmpty()) return e->acceptProposedAction();
  if (!HasPlainText(mime)) return e->ignore();
  dropCaret_ = positionAt(e->position().toPoint());
  dropShown_ = true;
  viewport()->update();
  // Dropped on its own selection, the text would go nowhere.
  if (e->source() == this && dropCaret_ > core_.SelectionStart() && dropCaret_ < core_.SelectionEnd())
    return e->ignore();
  e->acceptProposedAction();
}

void TextArea::dragLeaveEvent(QDragLeaveEvent*) {
  dropShown_ = false;
  viewport()->update();
}

void TextArea::dropEvent(QDropEvent* e) {
  dropShown_ = false;
  viewport()->update();
  const QMimeData* mime = e->mimeData();
  if (const QString file = DroppedFile(mime); !file.isEmpty()) {
    e->acceptProposedAction();
    emit fileDropped(file);
    return;
  }
  if (!HasPlainText(mime)) return e->ignore();
  const Pos at = positionAt(e->position().toPoint());
  if (e->source() == this && e->dropAction() == Qt::MoveAction) {
    // A move within the area: one step, undone with one Ctrl+Z.
    bool moved = false;
    Do([&] { moved = core_.MoveRange(core_.SelectionStart(), core_.SelectionEnd(), at); });
    if (!moved) return e->ignore();
    e->setDropAction(Qt::MoveAction);
    e->accept();
    return;
  }
  e->acceptProposedAction();
  const std::string bytes = zeilomat::ui::BytesOf(mime, utf8_);
  Do([&] { core_.InsertAt(at, bytes, true); });
}

}  // namespace zeilomat::ui
