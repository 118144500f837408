// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The controls as the window builds them: its fonts, colours and focus rules in one place each.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>
#include <QValidator>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRegularExpression;
class QToolButton;
class QWidget;

namespace zeilomat::ui {

class TextArea;

inline const QString Verdana = QStringLiteral("Verdana");
inline const QString MsSansSerif = QStringLiteral("MS Sans Serif");

QFont PixelFont(const QString& family, int pixels);

// Where the Windows fonts are missing, a common sans serif of the same size takes their place.
void InstallFontSubstitutes();

// Sets a colour for the active and inactive states only, so disabled controls still draw greyed.
void SetColour(QWidget* w, QPalette::ColorRole role, const QColor& colour);
void SetTextColour(QWidget* w, const QColor& colour);
void SetFieldColour(QWidget* w);

// The characters that end the one line of a one-line field, wherever its text comes from.
const QRegularExpression& OneLineBreaks();

// A one-line field takes of a pasted or dropped text only what comes before its first line break,
// whatever the route (keys, menu, middle click, drop): the inserted part ends at the cursor, so
// what follows its first break up to the cursor goes. While the input is code page text, a
// character outside code page 1252 becomes '?' as it comes in, as in the text areas.
class OneLineValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
  void SetCodePage(bool on) { codePage_ = on; }

 private:
  bool codePage_ = true;
};

// The operation list's rows: 13 pixels high, field colour and text colour, no gradient.
class PlainRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The group boxes and the operation list are drawn flat: the window's colour inside a box, the
// field colour in the closed list, whatever shading the style gives them.
QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QString& caption, QRect geometry);
QComboBox* MakeOperationList(QWidget* parent, const char* name, QRect geometry);
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at);
QToolButton* MakeButton(QWidget* parent, const char* name, QRect geometry, const QString& hint, const char* icon,
                        QSize iconSize, const QString& caption = {});
TextArea* MakeTextArea(QWidget* parent, const char* name, QRect geometry);
QLineEdit* MakeLineEdit(QWidget* parent, const char* name, QRect geometry);

}  // namespace zeilomat::ui
