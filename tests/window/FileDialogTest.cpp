// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The window's two file dialogs: what they are set to, and where they differ from Qt's own dialog
// (special files, "*.*", typed names and paths, the completion list, the detail view's columns).

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeView>
#include <memory>

#include "WindowTestSupport.h"
#include "ui/German.h"
#include "ui/TextFileDialog.h"

using zeilomat::ui::TextFileDialog;

namespace {

const QString TextFiles = QStringLiteral("Textdateien (*.txt)");
const QString AllFiles = QStringLiteral("alle Dateien (*.*)");
constexpr int DateColumn = 3;  // of the detail view

// A dialog set up as the window sets up its own two.
std::unique_ptr<TextFileDialog> MakeDialog(QFileDialog::AcceptMode mode, const QString& directory) {
  auto dialog =
      std::make_unique<TextFileDialog>(nullptr, QStringLiteral("Test"), directory, TextFiles + ";;" + AllFiles);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setDefaultSuffix(QStringLiteral("txt"));
  if (mode == QFileDialog::AcceptSave) dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->setWindowModality(Qt::ApplicationModal);
  return dialog;
}

QLineEdit* NameField(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Runs the dialog as the window does, in exec(), with `steps` done on it as soon as it is open.
// The dialog is cancelled after them unless they closed it, so a failed check cannot hang the test.
int Run(QFileDialog* dialog, std::function<void(QFileDialog*)> steps) {
  AnswerNext<QFileDialog>([steps](QFileDialog* open) {
    steps(open);
    if (open->isVisible()) open->reject();
  });
  return dialog->exec();
}

// Types `text` into the name field and presses Enter, as a user does: with the completion list
// open, the key goes to the list. A message box that Enter raises is closed, its text kept.
void TypeAndEnter(QFileDialog* dialog, const QString& text, QString* boxText = nullptr) {
  QLineEdit* name = NameField(dialog);
  QVERIFY2(name, "the dialog has a name field");
  name->clear();
  QTest::keyClicks(name, text);
  auto box = std::make_shared<QString>();
  QPointer<QTimer> poll = AnswerNext<QMessageBox>([box](QMessageBox* mb) {
    *box = mb->text();
    mb->reject();
  });
  QWidget* popup = QApplication::activePopupWidget();
  QTest::keyClick(popup ? popup : name, Qt::Key_Return);
  delete poll;
  if (boxText) *boxText = *box;
}

// The names the dialog's list shows for its folder, sorted, between commas.
QString Listed(QFileDialog* dialog) {
  auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
  if (!view || !view->model()) return QStringLiteral("<no list>");
  QStringList names;
  for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
    names << view->model()->index(row, 0, view->rootIndex()).data().toString();
  names.sort();
  return names.join(QStringLiteral(", "));
}

// Picks a filter in the dialog's filter list with the keyboard, as a user does.
void ChooseFilter(QFileDialog* dialog, const QString& filter) {
  auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  QVERIFY2(combo, "the dialog has a filter list");
  const int index = combo->findText(filter);
  QVERIFY2(index >= 0, qPrintable(filter));
  while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
  while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
}

bool WriteFile(const QString& path, const QByteArray& bytes = {}) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The entries of `folder` that anything opened since the watch began (the folder itself aside).
struct OpenWatch {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  explicit OpenWatch(const QString& folder) {
    if (fd >= 0) inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
  }
  ~OpenWatch() {
    if (fd >= 0) ::close(fd);
  }
  QString opened() const {
    QStringList names;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        const QString name = event->len ? QFile::decodeName(event->name) : QString();
        if (!name.isEmpty() && !(event->mask & IN_ISDIR) && !names.contains(name)) names << name;
        p += sizeof(inotify_event) + event->len;
      }
    }
    return names.join(QStringLiteral(", "));
  }
};

}  // namespace

class FileDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt's German texts, as the window installs them, so that the dialogs' own words are the user's.
  // Qt keeps a dialog's column widths in the user's settings and starts the next dialog with
  // them: each run starts from settings of its own.
  void initTestCase() {
    QVERIFY(settings_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings_.path()));
    zeilomat::ui::InstallGermanTranslations();
  }
  void windowDialogs_data();
  void windowDialogs();
  void specialFilesAreListedNotOpened();
  void allFilesListsNamesWithoutDot_data();
  void allFilesListsNamesWithoutDot();
  void chosenFilterKeepsTypedName_data();
  void chosenFilterKeepsTypedName();
  void typedName_data();
  void typedName();
  void noCompletionListAfterEnter_data();
  void noCompletionListAfterEnter();
  void typedPaths_data();
  void typedPaths();
  void listPickTakenAsIs_data();
  void listPickTakenAsIs();
  void listColumns();

 private:
  QTemporaryDir settings_;
};

void FileDialogTest::windowDialogs_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("title");
  QTest::addColumn<int>("acceptMode");
  QTest::addColumn<int>("fileMode");
  QTest::addColumn<bool>("confirmOverwrite");
  QTest::newRow("open") << "OpenDialog" << QStringLiteral("Textdatei öffnen") << int(QFileDialog::AcceptOpen)
                        << int(QFileDialog::ExistingFile) << true;
  QTest::newRow("save") << "SaveDialog" << QStringLiteral("Text in Datei speichern") << int(QFileDialog::AcceptSave)
                        << int(QFileDialog::AnyFile) << false;
}

void FileDialogTest::windowDialogs() {
  QFETCH(QString, name);
  QFETCH(QString, title);
  QFETCH(int, acceptMode);
  QFETCH(int, fileMode);
  QFETCH(bool, confirmOverwrite);
  TFZeilomat window;
  auto* dialog = window.findChild<QFileDialog*>(name);
  QVERIFY(dialog);
  // The window's own dialogs carry the mends tested below.
  QVERIFY(qobject_cast<zeilomat::ui::TextFileDialog*>(dialog));
  QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
  QCOMPARE(dialog->windowTitle(), title);
  QCOMPARE(dialog->nameFilters(), QStringList({TextFiles, AllFiles}));
  QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
  QCOMPARE(int(dialog->acceptMode()), acceptMode);
  QCOMPARE(int(dialog->fileMode()), fileMode);
  QCOMPARE(!dialog->testOption(QFileDialog::DontConfirmOverwrite), confirmOverwrite);
  QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
}

// Qt's own dialog reads a file whose type it cannot tell by name to find it out, on the main
// thread; /proc/kmsg and a FIFO do not answer such a read. The watch sees every open instead.
void FileDialogTest::specialFilesAreListedNotOpened() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("spezial"));
  QVERIFY(QDir().mkdir(folder));
  QCOMPARE(::mkfifo(QFile::encodeName(folder + "/rohr.fifo").constData(), 0600), 0);
  QVERIFY(WriteFile(folder + "/daten.roh", "\x89PNG\r\n\x1a\n"));  // a type only its bytes tell
  QVERIFY(WriteFile(folder + "/notiz.txt", "notiz"));
  OpenWatch watch(folder);
  QVERIFY(watch.fd >= 0);

  auto dialog = MakeDialog(QFileDialog::AcceptSave, dir.path());
  dialog->selectNameFilter(AllFiles);
  const int result = Run(dialog.get(), [&](QFileDialog* open) {
    TypeAndEnter(open, folder + "/");  // the completion looks into the folder, Enter opens it
    QTRY_COMPARE(Listed(open), QStringLiteral("daten.roh, notiz.txt, rohr.fifo"));
    TypeAndEnter(open, QStringLiteral("daten.roh"));
  });
  QCOMPARE(result, int(QDialog::Accepted));
  QCOMPARE(dialog->selectedFiles(), QStringList(folder + "/daten.roh"));
  QCOMPARE(watch.opened(), QString());
}

void FileDialogTest::allFilesListsNamesWithoutDot_data() {
  QTest::addColumn<QString>("atOpen");      // the filter selected before the dialog opens
  QTest::addColumn<QStringList>("chosen");  // then chosen in the dialog, in this order
  QTest::addColumn<QString>("listed");
  const QString text = QStringLiteral("a.txt, ordner"), all = QStringLiteral("README, a.txt, b.dat, ordner");
  QTest::newRow("Textdateien") << TextFiles << QStringList() << text;
  QTest::newRow("alle Dateien chosen") << TextFiles << QStringList{AllFiles} << all;
  QTest::newRow("alle Dateien at opening") << AllFiles << QStringList() << all;
  QTest::newRow("back to Textdateien") << TextFiles << QStringList{AllFiles, TextFiles} << text;
}

void FileDialogTest::allFilesListsNamesWithoutDot() {
  QFETCH(QString, atOpen);
  QFETCH(QStringList, chosen);
  QFETCH(QString, listed);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  for (const char* name : {"README", "a.txt", "b.dat"}) QVERIFY(WriteFile(dir.filePath(name)));
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
  auto dialog = MakeDialog(QFileDialog::AcceptOpen, dir.path());
  dialog->selectNameFilter(atOpen);
  Run(dialog.get(), [&](QFileDialog* open) {
    for (const QString& filter : chosen) ChooseFilter(open, filter);
    QCOMPARE(open->selectedNameFilter(), chosen.isEmpty() ? atOpen : chosen.last());
    QTRY_COMPARE(Listed(open), listed);
  });
}

void FileDialogTest::chosenFilterKeepsTypedName_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("name");
  QTest::newRow("alle Dateien keeps the extension") << "neu.txt" << AllFiles << "neu.txt";
  QTest::newRow("alle Dateien, no extension") << "neu" << AllFiles << "neu";
  QTest::newRow("Textdateien sets .txt") << "neu.dat" << TextFiles << "neu.txt";
}

void FileDialogTest::chosenFilterKeepsTypedName() {
  QFETCH(QString, typed);
  QFETCH(QString, filter);
  QFETCH(QString, name);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  auto dialog = MakeDialog(QFileDialog::AcceptSave, dir.path());
  dialog->selectNameFilter(filter == TextFiles ? AllFiles : TextFiles);
  QString shown;
  Run(dialog.get(), [&](QFileDialog* open) {
    QTest::keyClicks(NameField(open), typed);
    ChooseFilter(open, filter);
    shown = NameField(open)->text();
  });
  QCOMPARE(shown, name);
}

void FileDialogTest::typedName_data() {
  QTest::addColumn<bool>("save");
  QTest::addColumn<QStringList>("files");  // in the folder the dialog shows
  QTest::addColumn<QStringList>("typed");  // one name for each use of the same dialog
  QTest::addColumn<QStringList>("selected");
  QTest::newRow("open README") << false << QStringList{"README", "a.txt"} << QStringList{"README"}
                               << QStringList{"README"};
  // Typed without an extension, the name gets the default one where that file exists.
  QTest::newRow("open README beside README.txt")
      << false << QStringList{"README", "README.txt"} << QStringList{"README"} << QStringList{"README.txt"};
  QTest::newRow("save neu") << true << QStringList{"README"} << QStringList{"neu"} << QStringList{"neu.txt"};
  QTest::newRow("save README, then neu") << true << QStringList{"README"} << QStringList{"README", "neu"}
                                         << QStringList{"README", "neu.txt"};
}

void FileDialogTest::typedName() {
  QFETCH(bool, save);
  QFETCH(QStringList, files);
  QFETCH(QStringList, typed);
  QFETCH(QStringList, selected);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  for (const QString& file : files) QVERIFY(WriteFile(dir.filePath(file), "x"));
  auto dialog = MakeDialog(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen, dir.path());
  for (qsizetype use = 0; use < typed.size(); ++use) {
    QString box;
    const int result = Run(dialog.get(), [&](QFileDialog* open) { TypeAndEnter(open, typed[use], &box); });
    QVERIFY2(box.isEmpty(), qPrintable(box));
    QCOMPARE(result, int(QDialog::Accepted));
    const QStringList chosen = dialog->selectedFiles();
    QCOMPARE(chosen, QStringList(dir.filePath(selected[use])));
    dialog->selectFile(chosen.first());  // as the window keeps the name for the next use
  }
}

void FileDialogTest::noCompletionListAfterEnter_data() {
  QTest::addColumn<bool>("save");
  QTest::addColumn<QString>("typed");  // after the folder's path
  QTest::newRow("open, a whole name") << false << "notiz.txt";
  QTest::newRow("save, the start of a name") << true << "no";
}

void FileDialogTest::noCompletionListAfterEnter() {
  QFETCH(bool, save);
  QFETCH(QString, typed);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("texte"));
  QVERIFY(QDir().mkdir(folder));
  QVERIFY(WriteFile(folder + "/notiz.txt"));
  QVERIFY(WriteFile(folder + "/notizen.txt"));
  auto dialog = MakeDialog(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen, dir.path());
  QList<QAbstractItemView*> popups;
  const int result = Run(dialog.get(), [&](QFileDialog* open) {
    QLineEdit* name = NameField(open);
    QTest::keyClicks(name, folder + "/" + typed);
    QVERIFY(name->completer());
    popups << name->completer()->popup();
    QTRY_VERIFY2(popups.first()->isVisible(), "the completion list is open before Enter");
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
  });
  QCOMPARE(result, int(QDialog::Accepted));
  QTest::qWait(50);
  QVERIFY(!popups.isEmpty());
  QVERIFY(!popups.first()->isVisible());
  QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void FileDialogTest::typedPaths_data() {
  QTest::addColumn<bool>("save");
  QTest::addColumn<QStringList>("typed");  // each followed by Return; %base% is the fixture's folder
  QTest::addColumn<QString>("folder");     // shown after the last Return, if the dialog is still open
  QTest::addColumn<QString>("chosen");     // the file the dialog ended with, empty if it stayed open
  QTest::addColumn<bool>("box");           // a message came for the last Return
  const bool open = false, save = true;
  struct Row {
    const char* name;
    bool save;
    QStringList typed;
    const char *folder, *chosen;
    bool box;
  };
  const Row rows[] = {
      {"open ..", open, {".."}, "", "", false},
      {"open .., then a name", open, {"..", "oben.txt"}, "", "oben.txt", false},
      {"open sub/", open, {"sub/"}, "start/sub", "", false},
      {"open a folder's name", open, {"sub"}, "start/sub", "", false},
      {"open sub/, then a name", open, {"sub/", "innen"}, "", "start/sub/innen.txt", false},
      {"open files/a.txt", open, {"files/a.txt"}, "", "start/files/a.txt", false},
      {"open sub/../files/a", open, {"sub/../files/a"}, "", "start/files/a.txt", false},
      {"open ~", open, {"~"}, "home", "", false},
      {"open ~/x", open, {"~/x"}, "", "home/x.txt", false},
      {"open ~/x.txt", open, {"~/x.txt"}, "", "home/x.txt", false},
      {"open an absolute folder", open, {"%base%/"}, "", "", false},
      {"open an absolute name", open, {"%base%/oben"}, "", "oben.txt", false},
      {"open .. above the root", open, {"/../.."}, "/", "", false},
      {"open noext beside noext.txt", open, {"noext"}, "", "start/noext.txt", false},
      {"open README, no README.txt", open, {"README"}, "", "start/README", false},
      {"open a missing name", open, {"fehlt"}, "start", "", true},
      {"open a missing folder", open, {"fehlt/"}, "start", "", true},
      {"open a file as folder", open, {"README/"}, "start", "", true},
      {"save ..", save, {".."}, "", "", false},
      {"save sub/", save, {"sub/"}, "start/sub", "", false},
      {"save a folder's name", save, {"files"}, "start/files", "", false},
      {"save sub/neu", save, {"sub/neu"}, "", "start/sub/neu.txt", false},
      {"save .., then a name", save, {"..", "neu"}, "", "neu.txt", false},
      {"save ~/neu", save, {"~/neu"}, "", "home/neu.txt", false},
      {"save ~/, then a name", save, {"~/", "neu.dat"}, "", "home/neu.dat", false},
      {"save noext beside noext.txt", save, {"noext"}, "", "start/noext.txt", false},
      {"save README, no README.txt", save, {"README"}, "", "start/README", false},
      {"save a missing folder", save, {"fehlt/"}, "start", "", true},
      // Qt reads a quote as the start of a list of names and would save "b.txt" for a"b.
      {"save a name with a quote", save, {"a\"b"}, "start", "", true},
      // With the extension 256 bytes, one more than the system takes: Qt would stay without a word.
      {"save a name too long", save, {QString(252, QLatin1Char('a'))}, "start", "", true},
  };
  for (const Row& row : rows)
    QTest::newRow(row.name) << row.save << row.typed << QString::fromUtf8(row.folder) << QString::fromUtf8(row.chosen)
                            << row.box;
}

// Typed paths work as in a file manager's location bar; only a file (or a new name) ends the dialog.
void FileDialogTest::typedPaths() {
  QFETCH(bool, save);
  QFETCH(QStringList, typed);
  QFETCH(QString, folder);
  QFETCH(QString, chosen);
  QFETCH(bool, box);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QDir base(dir.path());
  for (const char* sub : {"start/sub", "start/files", "home"}) QVERIFY(base.mkpath(sub));
  for (const char* file : {"oben.txt", "start/sub/innen.txt", "start/files/a.txt", "start/noext", "start/noext.txt",
                           "start/README", "home/x.txt"})
    QVERIFY(WriteFile(base.filePath(file), "x"));
  const QByteArray home = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(base.filePath("home")));
  auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });

  auto dialog = MakeDialog(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen, base.filePath("start"));
  QString shown, field, boxText;
  bool stayedOpen = false;
  const int result = Run(dialog.get(), [&](QFileDialog* open) {
    for (QString input : typed) {
      if (!open->isVisible()) break;
      TypeAndEnter(open, input.replace(QStringLiteral("%base%"), base.path()), &boxText);
    }
    stayedOpen = open->isVisible();
    shown = open->directory().absolutePath();
    field = NameField(open)->text();
  });
  QCOMPARE(!boxText.isEmpty(), box);
  if (chosen.isEmpty()) {
    QVERIFY2(stayedOpen, qPrintable(dialog->selectedFiles().join(", ")));
    QCOMPARE(shown, QDir::cleanPath(base.filePath(folder)));
    // A folder entered leaves the field empty for the next name; a refused text stays to be mended.
    QCOMPARE(field, box ? typed.last() : QString());
  } else {
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog->selectedFiles(), QStringList(base.filePath(chosen)));
  }
}

// An entry picked in the list with the keys is taken as it is, with no extension added.
void FileDialogTest::listPickTakenAsIs_data() {
  QTest::addColumn<bool>("save");
  QTest::addColumn<int>("viewMode");
  QTest::newRow("open, list") << false << int(QFileDialog::List);
  QTest::newRow("save, details") << true << int(QFileDialog::Detail);
}

void FileDialogTest::listPickTakenAsIs() {
  QFETCH(bool, save);
  QFETCH(int, viewMode);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QVERIFY(WriteFile(dir.filePath("noext"), "x"));
  QVERIFY(WriteFile(dir.filePath("noext.txt"), "x"));
  auto dialog = MakeDialog(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen, dir.path());
  dialog->selectNameFilter(AllFiles);
  dialog->setViewMode(QFileDialog::ViewMode(viewMode));
  const int result = Run(dialog.get(), [&](QFileDialog* open) {
    QAbstractItemView* view = nullptr;
    if (viewMode == QFileDialog::List)
      view = open->findChild<QListView*>(QStringLiteral("listView"));
    else
      view = open->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view && view->isVisible());
    QTRY_COMPARE(Listed(open), QStringLiteral("noext, noext.txt"));
    // With the focus in the list, Qt copies the picked name into the name field.
    open->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(open));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Home);  // "noext", before "noext.txt"
    QCOMPARE(NameField(open)->text(), QStringLiteral("noext"));
    QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("noext"));
    QTest::keyClick(view, Qt::Key_Return);
  });
  QCOMPARE(result, int(QDialog::Accepted));
  QCOMPARE(dialog->selectedFiles(), QStringList(dir.filePath("noext")));
}

// The detail view's texts for a FIFO, a file and a folder, each shown whole; the process runs in
// the C locale, the dialog speaks German.
void FileDialogTest::listColumns() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("rohr")).constData(), 0600), 0);
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
  {
    QFile file(dir.filePath("notiz.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("notiz"), 5);
    QVERIFY(file.flush());  // a later write would stamp the file anew
    QVERIFY(file.setFileTime(QDateTime(QDate(2025, 3, 7), QTime(9, 5)), QFileDevice::FileModificationTime));
  }
  auto dialog = MakeDialog(QFileDialog::AcceptOpen, dir.path());
  dialog->selectNameFilter(AllFiles);
  dialog->setViewMode(QFileDialog::Detail);
  Run(dialog.get(), [&](QFileDialog* open) {
    auto* view = open->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view && view->model());
    const auto text = [view](const QString& name, int column) {
      QAbstractItemModel* model = view->model();
      for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        if (model->index(row, 0, view->rootIndex()).data().toString() == name)
          return model->index(row, column, view->rootIndex()).data().toString();
      return QStringLiteral("<not listed>");
    };
    // The type is filled in by the file system model's own thread.
    QTRY_VERIFY(!text(QStringLiteral("rohr"), 2).isEmpty() && text(QStringLiteral("rohr"), 2) != "<not listed>");
    QTRY_COMPARE(text(QStringLiteral("notiz.txt"), 1), QStringLiteral("5 Bytes"));
    QCOMPARE(text(QStringLiteral("rohr"), 1), QString());
    QCOMPARE(text(QStringLiteral("ordner"), 1), QString());
    QCOMPARE(text(QStringLiteral("notiz.txt"), 3), QStringLiteral("07.03.2025 09:05"));
    QTRY_VERIFY(!text(QStringLiteral("ordner"), 2).isEmpty());
    const QFontMetrics metrics(view->font());
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    // The texts that do not fit their column, with the column's width.
    const auto cut = [&] {
      QStringList cut;
      for (const QString& name : {QStringLiteral("rohr"), QStringLiteral("notiz.txt"), QStringLiteral("ordner")}) {
        for (int column = 1; column <= 3; ++column) {
          const QString shown = text(name, column);
          const int width = view->header()->sectionSize(column);
          if (width < metrics.horizontalAdvance(shown) + margins)
            cut << QStringLiteral("\"%1\" in %2 pixels").arg(shown).arg(width);
        }
      }
      return cut.join(QStringLiteral(", "));
    };
    QTRY_COMPARE(cut(), QString());  // the columns follow the texts once the list has settled
    // In the dialog's own width the date is in sight, not behind the scroll bar.
    QHeaderView* header = view->header();
    QCOMPARE(header->sectionViewportPosition(DateColumn) + header->sectionSize(DateColumn) <= view->viewport()->width(),
             true);
  });
}

QTEST_MAIN(FileDialogTest)
#include "FileDialogTest.moc"
