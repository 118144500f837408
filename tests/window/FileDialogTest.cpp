// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The window's two file dialogs: what they are set to, and where they differ from Qt's own dialog
// (special files, "*.*", typed names of existing files, the completion list).

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <memory>

#include "WindowTestSupport.h"
#include "ui/TextFileDialog.h"

using zeilomat::ui::TextFileDialog;

namespace {

const QString TextFiles = QStringLiteral("Textdateien (*.txt)");
const QString AllFiles = QStringLiteral("alle Dateien (*.*)");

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
  QTest::newRow("open README beside README.txt")
      << false << QStringList{"README", "README.txt"} << QStringList{"README"} << QStringList{"README"};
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

QTEST_MAIN(FileDialogTest)
#include "FileDialogTest.moc"
