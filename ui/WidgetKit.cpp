// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/WidgetKit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "ui/TextArea.h"
#include "ui/TextBridge.h"

namespace zeilomat::ui {

namespace {

// Builds the window's controls ready for use: each factory names a widget, puts it at its place in
// the parent and sets what its kind needs of fonts, colours, cursor and focus. Colours go through
// SetColour into the widget's palette, where the two flat widget classes and the style find them
// when they paint. PlainRowDelegate draws the open list's rows itself, and OneLineValidator,
// attached to the line edits, rewrites their text instead of refusing it.
const QColor FieldColour(240, 244, 249);
const QColor TextColour(9, 53, 98);

// The style's group-box frame shades the inside of the box; here the inside keeps the window's
// colour and a plain line runs where the style's frame would.
class FlatGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  // Replaces the base class's painting: the four lines are drawn by hand, and the style then draws
  // the rest, such as the title.
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionGroupBox opt;
    initStyleOption(&opt);
    QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, this);
    // With a title the top line moves below it: a label whose bottom is at 14 puts the line at 17.
    // Without one the style's own top stays.
    if (!title().isEmpty())
      frame.setTop(style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, this).bottom() + 3);
    p.setPen(palette().color(QPalette::Window).darker(110));
    const int l = frame.left(), t = frame.top(), r = frame.right(), b = frame.bottom();
    // Each line stops one pixel short of the corners, so a frame from 0 to 99 has its top line
    // from 1 to 98 and the corner pixels stay free.
    p.drawLine(l + 1, t, r - 1, t);
    p.drawLine(l + 1, b, r - 1, b);
    p.drawLine(l, t + 1, l, b - 1);
    p.drawLine(r, t + 1, r, b - 1);
    // With this bit left set, the style would draw its own frame over the lines above.
    opt.subControls &= ~QStyle::SC_GroupBoxFrame;
    p.drawComplexControl(QStyle::CC_GroupBox, opt);
  }
};

// Closed, the list is a field like the one-line fields, flat in the field colour, where the
// style would draw a shaded button.
class FlatComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    p.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(opt);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    // QLineEdit sets the same flag for its own panel, so both kinds of field get the same inset
    // frame.
    frame.state |= QStyle::State_Sunken;
    p.drawPrimitive(QStyle::PE_PanelLineEdit, frame);
    // A copy, because its rectangle shrinks to the arrow while the label below still needs opt as
    // it was.
    QStyleOption arrow(opt);
    arrow.rect = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    p.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
  }
};

}  // namespace

// A size in pixels keeps the text in step with the fixed geometries of the controls, where one in
// points would grow with the screen's DPI.
QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

void InstallFontSubstitutes() {
  // The initialiser of a static runs once, so later calls leave Qt's process-wide substitution
  // table alone.
  static const bool done = [] {
    QFont::insertSubstitutions(Verdana, {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(MsSansSerif, {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans"),
                                             QStringLiteral("Liberation Sans")});
    return true;
  }();
  (void)done;
}

void SetColour(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Active, role, colour);
  p.setColor(QPalette::Inactive, role, colour);
  w->setPalette(p);
}

void SetTextColour(QWidget* w, const QColor& colour) {
  // Widgets differ in the role they draw their text with, so all three get the colour.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) SetColour(w, role, colour);
}

void SetFieldColour(QWidget* w) {
  SetColour(w, QPalette::Base, FieldColour);
  SetColour(w, QPalette::Button, FieldColour);
}

const QRegularExpression& OneLineBreaks() {
  static const QRegularExpression breaks(QStringLiteral("[\r\n\u0085\u2028\u2029]"));
  return breaks;
}

QValidator::State OneLineValidator::validate(QString& input, int& pos) const {
  const QRegularExpression& breaks = OneLineBreaks();
  // The pattern matches one character at a time, so for a CR LF the cut starts at the CR.
  if (const qsizetype first = input.indexOf(breaks); first >= 0) {
    // Pasting "X\nY" into "ab|cd" gives "abX\nYcd" with pos 5 and first 3: "cd" is kept, the input
    // becomes "abXcd" and the cursor goes to 3. The maximum covers a break behind the cursor,
    // where the breaks go but the text between them stays.
    const qsizetype cursor = std::max<qsizetype>(pos, first);
    QString rest = input.mid(cursor);
    rest.remove(breaks);
    input = input.left(first) + rest;
    pos = static_cast<int>(first);
  }
  if (!codePage_) return Acceptable;
  // The field shows what a run will read: the code page's characters, '?' for any other. The
  // line breaks are gone by now, so the round trip changes nothing else.
  QString converted = FromEngineText(ToEngineText(input));
  if (converted != input) {
    // The text before the cursor is converted by itself and its new length is the cursor, as the
    // round trip may change lengths. The minimum keeps pos within the converted text.
    pos =
        static_cast<int>(std::min(FromEngineText(ToEngineText(QStringView(input).left(pos))).size(), converted.size()));
    input = std::move(converted);
  }
  return Acceptable;
}

QSize PlainRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
}

// The base class's paint is not called, so a row shows its background and text but no icon, check
// mark or focus frame.
void PlainRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  painter->fillRect(option.rect, selected ? option.palette.color(QPalette::Highlight) : FieldColour);
  painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : TextColour);
  painter->setFont(option.font);
  painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
  auto* box = new FlatGroupBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(geometry);
  // The boxes lie on one another: nothing of a box beneath may show through.
  box->setAutoFillBackground(true);
  box->setFont(PixelFont(Verdana, 11));
  // Qt hands font and palette down to child widgets, so labels made inside the box take both from
  // here.
  SetTextColour(box, TextColour);
  return box;
}

QComboBox* MakeOperationList(QWidget* parent, const char* name, QRect geometry) {
  auto* list = new FlatComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setGeometry(geometry);
  list->setEditable(false);
  list->setFont(PixelFont(Verdana, 11));
  // setItemDelegate does not take ownership; the list as parent deletes the delegate.
  list->setItemDelegate(new PlainRowDelegate(list));
  list->setCursor(Qt::PointingHandCursor);
  SetFieldColour(list);
  return list;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->move(at);
  // No layout sizes the label, so it is fitted to its text and the font it has now. A later change
  // of either needs another adjustSize.
  l->adjustSize();
  return l;
}

QToolButton* MakeButton(QWidget* parent, const char* name, QRect geometry, const QString& hint, const char* icon,
                        QSize iconSize, const QString& caption) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(geometry);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  // A click leaves the keyboard focus, and with it the caret, in the field being edited.
  b->setFocusPolicy(Qt::NoFocus);
  b->setToolTip(hint);
  b->setIcon(QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(icon)));
  b->setIconSize(iconSize);
  if (!caption.isEmpty()) {
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  } else {
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Without a caption a screen reader would name the button after its group box.
    b->setAccessibleName(hint);
  }
  return b;
}

TextArea* MakeTextArea(QWidget* parent, const char* name, QRect geometry) {
  auto* area = new TextArea(parent);
  area->setObjectName(QString::fromLatin1(name));
  area->setGeometry(geometry);
  area->setFont(PixelFont(MsSansSerif, 11));
  SetFieldColour(area);
  // The selection stays visible when the area loses the focus.
  QPalette p = area->palette();
  // The palette was read after SetFieldColour, so writing it back keeps the field colours.
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
  area->setPalette(p);
  return area;
}

QLineEdit* MakeLineEdit(QWidget* parent, const char* name, QRect geometry) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(geometry);
  edit->setFont(PixelFont(Verdana, 11));
  // The edit owns the validator as its parent, since setValidator does not. It starts in code page
  // mode until SetCodePage turns that off.
  edit->setValidator(new OneLineValidator(edit));
  // No silent cut at Qt's default of 32,767 characters; the counter cuts at 255 itself.
  edit->setMaxLength(std::numeric_limits<int>::max());
  SetFieldColour(edit);
  return edit;
}

}  // namespace zeilomat::ui
