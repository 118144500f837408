// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/TextFileDialog.h"

#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QObject>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cerrno>

#include "ui/German.h"

namespace zeilomat::ui {

namespace {

const QString StarDotStar = QStringLiteral("*.*");

// The file system model's columns.
constexpr int SizeColumn = 1, TypeColumn = 2, DateColumn = 3;

// A column is fitted to the texts of at most this many entries: a folder of a million files must
// not stall the dialog, and the texts beyond are of the same few widths.
constexpr int MeasuredRows = 5000;

// The rest of the dialog speaks German (Qt's translations); its numbers and dates do too, whatever
// the process locale.
const QLocale& German() {
  static const QLocale german(QLocale::German, QLocale::Germany);
  return german;
}

// The list's texts in German. A FIFO, socket or device has no byte count (Qt shows "-1 bytes"),
// and neither has a folder.
class GermanColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != SizeColumn && index.column() != DateColumn))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == SizeColumn)
      return files->fileInfo(source).isFile() ? German().formattedDataSize(files->size(source)) : QString();
    const QDateTime modified = files->lastModified(source);
    return modified.isValid() ? German().toString(modified, QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
  }
};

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

// A path typed into the name field, read as a file manager's location bar reads it.
QString TypedPath(const QString& typed, const QDir& directory) {
  const bool home = typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"));
  QString path = QDir::cleanPath(home ? QDir::homePath() + typed.mid(1) : directory.absoluteFilePath(typed));
  // cleanPath keeps "/.." at the root, where the system reads it as "/".
  while (path.startsWith(QLatin1String("/..")) && (path.size() == 3 || path.at(3) == QLatin1Char('/')))
    path.remove(0, 3);
  return path.isEmpty() ? QStringLiteral("/") : path;
}

// "sub/", "..", "~": a folder by the text's form, so never a file's name.
bool NamesFolder(const QString& typed) {
  for (const char* folder : {"~", ".", ".."})
    if (typed == QLatin1String(folder)) return true;
  return typed.endsWith(QLatin1Char('/')) || typed.endsWith(QLatin1String("/.")) ||
         typed.endsWith(QLatin1String("/.."));
}

// The default extension completes a name typed without one: "noext" is "noext.txt" where that
// file exists, "noext" only where it alone exists, and a new name gets the extension.
QString WithDefaultSuffix(const QString& path, const QString& suffix) {
  if (suffix.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.'))) return path;
  const QString suffixed = path + QLatin1Char('.') + suffix;
  const QFileInfo withSuffix(suffixed);
  if (withSuffix.exists() && !withSuffix.isDir()) return suffixed;
  return QFileInfo::exists(path) ? path : suffixed;
}

void HideCompletionLists(QObject* dialog) {
  for (QCompleter* completer : dialog->findChildren<QCompleter*>())
    if (QAbstractItemView* popup = completer->popup()) popup->hide();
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
  detailView_ = findChild<QTreeView*>(QStringLiteral("treeView"));

  auto* columns = new GermanColumns(this);
  setProxyModel(columns);
  // The name completion keeps the file system model itself: only on that does it complete again
  // when a folder it looked into has been read.
  if (nameEdit_ && nameEdit_->completer() && model_) nameEdit_->completer()->setModel(model_);
  // After setProxyModel: it gives the views a new selection model.
  if (listView_ && listView_->selectionModel())
    connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TextFileDialog::keepOnePicked);
  // The name column takes the room the others leave, so that the dates stay in sight in a dialog
  // of the usual width instead of behind a scroll bar.
  if (detailView_) {
    detailView_->header()->setStretchLastSection(false);
    detailView_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  // Qt sizes the columns once, for English texts ("mp3Folder", "10/29/81 02:02PM"); they follow
  // the texts shown instead, measured once the model's thread has filled a batch in.
  fitLater_ = new QTimer(this);
  fitLater_->setSingleShot(true);
  fitLater_->setInterval(50);
  connect(fitLater_, &QTimer::timeout, this, &TextFileDialog::fitColumns);
  const auto fit = [this] { fitLater_->start(); };
  connect(columns, &QAbstractItemModel::rowsInserted, this, fit);
  connect(columns, &QAbstractItemModel::dataChanged, this, fit);
  connect(columns, &QAbstractItemModel::layoutChanged, this, fit);
  connect(columns, &QAbstractItemModel::modelReset, this, fit);
  if (model_) connect(model_, &QFileSystemModel::rootPathChanged, this, fit);

  connect(this, &QFileDialog::filterSelected, this, &TextFileDialog::filterChosen);
  if (nameEdit_) {
    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
      namePrevious_ = nameNow_;
      nameNow_ = text;
    });
  }
}

void TextFileDialog::addEncodingChoice(bool offerAuto) {
  if (encodingBox_) return;
  encodingBox_ = new QComboBox(this);
  encodingBox_->setObjectName(QStringLiteral("CBEncoding"));
  if (offerAuto) encodingBox_->addItem(QStringLiteral("Automatisch erkennen"), static_cast<int>(EncodingChoice::Auto));
  encodingBox_->addItem(QStringLiteral("UTF-8"), static_cast<int>(EncodingChoice::Utf8));
  encodingBox_->addItem(QStringLiteral("Windows-1252 (ANSI)"), static_cast<int>(EncodingChoice::Cp1252));
  setEncodingChoice(EncodingChoice::Cp1252);
  auto* label = new QLabel(QStringLiteral("Kodierung:"), this);
  label->setBuddy(encodingBox_);
  // Qt's widget dialog is a grid whose last row holds the file types; the choice goes below them.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(encodingBox_, row, 1);
  }
}

EncodingChoice TextFileDialog::encodingChoice() const {
  return encodingBox_ ? static_cast<EncodingChoice>(encodingBox_->currentData().toInt()) : EncodingChoice::Cp1252;
}

void TextFileDialog::setEncodingChoice(EncodingChoice choice) {
  if (!encodingBox_) return;
  const int index = encodingBox_->findData(static_cast<int>(choice));
  if (index >= 0) encodingBox_->setCurrentIndex(index);
}

// Qt reads parts of the name field against the process's working folder ("sub/" gets the suffix:
// "sub/.txt"), leaves a folder's name in the field once it has entered it, and gives every name
// without a dot the default suffix. So the path is decided here, and Qt gets only the final one.
void TextFileDialog::accept() {
  const QString typed = nameEdit_ ? nameEdit_->text() : QString();
  if (typed.isEmpty()) return QFileDialog::accept();  // Qt's answer to an entry chosen in the list

  QString path;
  // An entry picked in the list is meant as it is ("noext", not "noext.txt"); while the user
  // types, Qt selects the entry of the suffixed name, which then differs from the text.
  if (listView_ && listView_->selectionModel()) {
    const QModelIndexList picked = listView_->selectionModel()->selectedRows();
    if (picked.size() == 1 && picked.first().data().toString() == typed)
      path = picked.first().data(QFileSystemModel::FilePathRole).toString();
  }
  if (path.isEmpty()) {
    path = TypedPath(typed, directory());
    if (!QFileInfo(path).isDir() && NamesFolder(typed))
      return refuse(
          QFileDialog::tr("%1\nDirectory not found.\nPlease verify the correct directory name was given.").arg(typed));
    if (!QFileInfo(path).isDir()) path = WithDefaultSuffix(path, defaultSuffix());
  }
  if (QFileInfo(path).isDir()) return enterFolder(path);
  if ((fileMode() == ExistingFile || fileMode() == ExistingFiles) && !QFileInfo::exists(path))
    return refuse(QFileDialog::tr("%1\nFile not found.\nPlease verify the correct file name was given.").arg(typed));
  // Qt reads a quote in the name field as the start of a list of names: a"b would become b.
  if (path.contains(QLatin1Char('"')))
    return refuse(
        QStringLiteral("%1\nEin Dateiname mit Anführungszeichen (\") kann hier nicht gewählt werden.").arg(typed));
  // Qt refuses a new name too long for the file system without a word, and counts characters
  // where the system counts bytes.
  if (acceptMode() == AcceptSave) {
    const QFileInfo target(path);
    const long longest = ::pathconf(QFile::encodeName(target.absolutePath()).constData(), _PC_NAME_MAX);
    if (longest >= 0 && QFile::encodeName(target.fileName()).size() > longest)
      return refuse(typed + QLatin1Char('\n') + GermanErrorDescription(ENAMETOOLONG));
  }
  choose(path);
}

// Picking "noext" in the list puts its name into the name field, and for that text Qt selects
// "noext.txt" too, the name with the default suffix: the field then reads "noext" "noext.txt".
// Without the suffix, Qt's reading of the field finds the picked entry alone.
void TextFileDialog::keepOnePicked() {
  if (keepingPick_ || !nameEdit_ || nameEdit_->hasFocus() || fileMode() == ExistingFiles) return;
  QItemSelectionModel* selection = listView_->selectionModel();
  if (selection->selectedRows().size() < 2 || !selection->currentIndex().isValid()) return;
  keepingPick_ = true;
  const QString suffix = defaultSuffix();
  setDefaultSuffix(QString());
  selection->select(selection->currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  setDefaultSuffix(suffix);
  keepingPick_ = false;
}

void TextFileDialog::enterFolder(const QString& path) {
  setDirectory(path);
  if (nameEdit_) nameEdit_->clear();
  HideCompletionLists(this);
}

void TextFileDialog::refuse(const QString& message) {
  HideCompletionLists(this);
  QMessageBox::warning(this, windowTitle(), message);
}

void TextFileDialog::choose(const QString& path) {
  // Qt reads the name field once more, now and when the owner asks selectedFiles() after exec(),
  // and would give "README" the default suffix again: it stays set aside until the next showing.
  if (!defaultSuffix().isEmpty()) {
    heldSuffix_ = defaultSuffix();
    setDefaultSuffix(QString());
  }
  if (listView_ && listView_->selectionModel()) listView_->selectionModel()->clear();
  {
    const QSignalBlocker quiet(nameEdit_);  // Qt would select list entries for the new text
    nameEdit_->setText(path);
  }
  QFileDialog::accept();
  if (isVisible()) restoreSuffix();  // Qt refused it after all
}

void TextFileDialog::fitColumns() {
  if (!detailView_ || !detailView_->model()) return;
  QHeaderView* header = detailView_->header();
  const QAbstractItemModel* model = detailView_->model();
  const QModelIndex root = detailView_->rootIndex();
  // In a new folder the columns start afresh; within one they only widen, so that neither a text
  // filled in late nor a column the user widened makes them jump back.
  const QString folder = directory().absolutePath();
  const bool fresh = folder != fittedFolder_;
  fittedFolder_ = folder;
  QStyleOptionViewItem option;
  option.initFrom(detailView_);
  option.widget = detailView_;
  const int rows = std::min(model->rowCount(root), MeasuredRows);
  for (const int column : {SizeColumn, TypeColumn, DateColumn}) {
    int width = header->sectionSizeHint(column);
    for (int row = 0; row < rows; ++row) {
      const QModelIndex index = model->index(row, column, root);
      if (QAbstractItemDelegate* delegate = detailView_->itemDelegateForIndex(index))
        width = std::max(width, delegate->sizeHint(option, index).width());
    }
    header->resizeSection(column, fresh ? width : std::max(width, header->sectionSize(column)));
  }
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
  fitLater_->start();
  QFileDialog::showEvent(event);
}

void TextFileDialog::hideEvent(QHideEvent* event) {
  // Enter in the name field's completion list can close the dialog and leave the list open, over
  // the window, where it swallows the next click.
  HideCompletionLists(this);
  QFileDialog::hideEvent(event);
}

}  // namespace zeilomat::ui
