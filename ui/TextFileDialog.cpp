// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextFileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QObject>
#include <QStyle>

namespace zeilomat::ui {

namespace {

const QString StarDotStar = QStringLiteral("*.*");

// Type and icon from the name and the kind of entry alone. Qt's own provider asks QMimeDatabase,
// which reads the first bytes of any file whose name it cannot place; /proc/kmsg and the like
// block that read, on the main thread. A QObject so that it goes with the dialog's children, after
// the model that uses it.
class NameOnlyIconProvider : public QObject, public QFileIconProvider {
 public:
  explicit NameOnlyIconProvider(QObject* parent) : QObject(parent) {}

  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }

  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return icon(Drive);
    if (info.isSymLink() && info.exists()) {
      QIcon& link = info.isDir() ? dirLink_ : fileLink_;
      if (link.isNull())
        link = QApplication::style()->standardIcon(info.isDir() ? QStyle::SP_DirLinkIcon : QStyle::SP_FileLinkIcon);
      return link;
    }
    if (info.isDir()) return icon(Folder);
    if (!info.isFile()) return icon(File);
    const QMimeType mime = mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(File)));
  }

  // Qt's own answer for anything but a regular file already comes from the kind alone.
  QString type(const QFileInfo& info) const override {
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType mime = mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }

 private:
  QMimeDatabase mimes_;
  mutable QIcon fileLink_, dirLink_;
};

// The patterns of a filter such as "Textdateien (*.txt)", as Qt reads them.
QStringList Patterns(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
  const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
  const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
  return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A name as typed into the name field, resolved as the dialog resolves it.
QString TypedPath(const QString& typed, const QDir& directory) {
  if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"))) return QDir::homePath() + typed.mid(1);
  return directory.absoluteFilePath(typed);
}

}  // namespace

TextFileDialog::TextFileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
    : QFileDialog(parent, caption, directory, filter) {
  setOption(QFileDialog::DontUseNativeDialog);  // builds the widgets, which the rest needs
  setIconProvider(new NameOnlyIconProvider(this));
  // Qt hides FIFOs, sockets and devices; with the provider above they can be listed safely.
  setFilter(QFileDialog::filter() | QDir::System);

  model_ = findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
  if (!model_) model_ = findChild<QFileSystemModel*>();
  nameEdit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  listView_ = findChild<QAbstractItemView*>(QStringLiteral("listView"));

  connect(this, &QFileDialog::filterSelected, this, &TextFileDialog::filterChosen);
  if (nameEdit_) {
    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
      namePrevious_ = nameNow_;
      nameNow_ = text;
    });
  }
}

void TextFileDialog::accept() {
  const QString suffix = defaultSuffix();
  const QString typed = nameEdit_ ? nameEdit_->text() : QString();
  // Qt appends the default suffix to every name without a dot, even to one that exists as typed,
  // and selects the suffixed name in the list while the user types. For such a name the suffix
  // stays set aside until the dialog is shown again: the owner reads selectedFiles() after exec().
  const bool asTyped = !suffix.isEmpty() && !typed.isEmpty() && !typed.contains(QLatin1Char('"')) &&
                       QFileInfo::exists(TypedPath(typed, directory()));
  if (asTyped) {
    heldSuffix_ = suffix;
    setDefaultSuffix(QString());
    if (listView_ && listView_->selectionModel()) listView_->selectionModel()->clear();
  }
  QFileDialog::accept();
  if (asTyped && isVisible()) restoreSuffix();  // not taken: a folder was entered or a box said no
}

void TextFileDialog::restoreSuffix() {
  if (heldSuffix_.isEmpty()) return;
  if (defaultSuffix().isEmpty()) setDefaultSuffix(heldSuffix_);
  heldSuffix_.clear();
}

void TextFileDialog::filterChosen() {
  listEveryFileForStarDotStar();
  // Qt gives a typed name the extension of the chosen filter's first pattern, which for "*.*" is
  // "*": "neu.txt" would become "neu.*", a name no one means.
  if (!nameEdit_ || acceptMode() != AcceptSave || nameEdit_->text() != nameNow_) return;
  const QString suffix = QFileInfo(namePrevious_).suffix();
  if (!suffix.isEmpty() && suffix != QLatin1String("*") &&
      nameNow_ == namePrevious_.left(namePrevious_.size() - suffix.size()) + QLatin1Char('*'))
    nameEdit_->setText(namePrevious_);
}

void TextFileDialog::listEveryFileForStarDotStar() {
  // Qt hands the patterns to its model, which on Linux reads "*.*" literally: only names with a dot.
  QStringList patterns = Patterns(selectedNameFilter());
  if (!model_ || !patterns.contains(StarDotStar)) return;
  for (QString& pattern : patterns)
    if (pattern == StarDotStar) pattern = QStringLiteral("*");
  model_->setNameFilters(patterns);
}

void TextFileDialog::showEvent(QShowEvent* event) {
  restoreSuffix();
  listEveryFileForStarDotStar();  // the filter may have been selected while the dialog was closed
  QFileDialog::showEvent(event);
}

void TextFileDialog::hideEvent(QHideEvent* event) {
  // Enter in the name field's completion list can close the dialog and leave the list open, over
  // the window, where it swallows the next click.
  for (QCompleter* completer : findChildren<QCompleter*>())
    if (QAbstractItemView* popup = completer->popup()) popup->hide();
  QFileDialog::hideEvent(event);
}

}  // namespace zeilomat::ui
