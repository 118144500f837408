// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// Loading, pasting, copying and saving text, the error boxes, and the character counter.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "WindowTestSupport.h"
#include "ui/ErrorBox.h"
#include "ui/German.h"
#include "ui/TextAreaMime.h"
#include "ui/TextBridge.h"
#include "ui/TextFiles.h"

using zeilomat::ui::FileError;

namespace {

// The message of the FileError that `step` throws; "no failure" when it throws none.
template <typename Step>
QString FileErrorOf(Step&& step) {
  // Errors of other types are not caught here, so they leave the helper instead of being turned
  // into a message. A step that succeeds gives "no failure", which the success cases compare
  // against.
  try {
    step();
  } catch (const FileError& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("no failure");
}

}  // namespace

namespace {

// The marker for a file that cannot be opened keeps it apart from an empty one, for which
// readAll() gives an empty array.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Opening for writing cuts an existing file to nothing first, so rows can reuse one path. A failed
// check returns from this helper, not from the calling test, though Qt Test still records the
// failure. The file closes on return, so the bytes are there for the code under test.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

// Answers the next file dialog with `path`, typed into its name field as a user does; an empty
// path cancels it.
void AnswerFileDialog(const QString& path, std::shared_ptr<bool> seen = std::make_shared<bool>(),
                      bool viaAccept = false) {
  // Arm this before the step that opens the dialog, since the tests look at the outcome as soon as
  // that step returns. Both pieces of state are held by value or shared pointer, so the answer
  // does not depend on the caller's locals.
  AnswerNext<QFileDialog>(
      [path, viaAccept](QFileDialog* dialog) {
        if (path.isEmpty()) return dialog->reject();
        // "fileNameEdit" is the object name inside Qt's own widget dialog. A native platform
        // dialog has no such child, and the check below then reports it instead of using a null
        // pointer.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY2(name, "the dialog has a name field");
        // The casts below are needed because QFileDialog declares done() and accept() protected
        // while QDialog has them public. Both are virtual, so the file dialog's own versions still
        // run.
        name->setText(path);
        // done() returns the name as typed; accept() checks it first, as the dialog's OK button does.
        if (viaAccept)
          static_cast<QDialog*>(dialog)->accept();
        else
          static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
      },
      seen);
}

// What an answered message box showed. The test and the pending answer share one through a shared
// pointer; `seen` stays false and the text empty as long as no box has come.
struct BoxSeen {
  bool seen = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the error box that follows a file dialog.
QPointer<QTimer> AnswerErrorBox(std::shared_ptr<BoxSeen> box) {
  // The returned pointer lets a test call off an answer that was not used up. QPointer turns null
  // when the timer is destroyed, so deleting through it works whether or not the box came.
  return AnswerNext<QMessageBox>([box](QMessageBox* mb) {
    box->seen = true;
    box->title = mb->windowTitle();
    box->text = mb->text();
    box->icon = mb->icon();
    // The click closes the box, so its title, text and icon are copied before it.
    mb->buttons().first()->click();
  });
}

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot with a matching _data slot once
// per row. The tests share one temporary folder but use different file names, so they do not
// depend on each other's files; a new test should pick an unused name.
class FileToolsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before the tests and skips them when it fails, so they may take a usable
  // folder for granted.
  void initTestCase() { QVERIFY(dir.isValid()); }

  void load_data();
  void load();
  void loadRunSaveKeepsEveryByte();
  void undefinedCodePageBytesThroughPasteRunAndSave();
  void saveEmptyOutputAndReplace();
  void cancelChangesNothing();
  void folderChosenToLoadIsIgnored();
  void vanishedFileMessage();
  void errorDescriptionsAreGerman_data();
  void errorDescriptionsAreGerman();
  void tooLargeForTheInputArea();
  void saveIntoMissingFolderShowsCreateBox();
  void saveOntoAPipeIsRefused();
  void failedWriteKeepsOldFile();
  void saveThroughTheDialogKeepsAHardLink();
  void nonFilesComeInByNoWay_data();
  void nonFilesComeInByNoWay();
  void fileChangedWhileLoaded_data();
  void fileChangedWhileLoaded();
  void systemFilesOfSizeZeroLoadToTheirEnd();
  void pasteAndCopy();
  void counter();
  void counterTakesTheFirstLine_data();
  void counterTakesTheFirstLine();
  void capacityHoldsForLoadPasteAndRun_data();
  void capacityHoldsForLoadPasteAndRun();

 private:
  QTemporaryDir dir;
  // Joins the name to the folder and creates nothing, so a path may also name something that does
  // not exist, even in a subfolder that is absent.
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

void FileToolsTest::load_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");  // MemoIn afterwards, CR LF between lines
  QTest::newRow("LF only") << QByteArray("a\nb\n") << "a\r\nb\r\n";
  QTest::newRow("CR only") << QByteArray("a\rb") << "a\r\nb";
  // Three different breaks, CR LF, CR and LF, each give one CR LF. The next row shows that the
  // pair counts as one break only in the order CR LF.
  QTest::newRow("mixed breaks") << QByteArray("a\r\nb\rc\nd") << "a\r\nb\r\nc\r\nd";
  QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << "a\r\n\r\nb";
  // The explicit length of 16 keeps the bytes after the NUL in the array; without it the
  // constructor would stop at the NUL and the row would test a shorter file. Loading ends the text
  // there, after "tw".
  QTest::newRow("NUL in the second line") << QByteArray("one\r\ntw\0o\r\nthree", 16) << "one\r\ntw";
  // The mark is not stripped: its three bytes EF BB BF come in as three single characters before
  // the "x".
  QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("\u00EF\u00BB\u00BFx");
  QTest::newRow("empty file") << QByteArray() << "";
  QTest::newRow("long line stays whole") << QByteArray(5000, 'y') << QString(5000, QLatin1Char('y'));
}

void FileToolsTest::load() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  const QString path = Path("load.txt");
  WriteFile(path, bytes);
  ShownWindow w;
  // Earlier text makes the empty-file row meaningful: a load that did nothing, or appended, would
  // leave it behind.
  w.c.MemoIn->setPlainText(QStringLiteral("replaced whole"));
  auto seen = std::make_shared<bool>(false);
  AnswerFileDialog(path, seen);
  QTest::mouseClick(w.c.SpeedButton3, Qt::LeftButton);
  // Shows that the click really opened the dialog, so the text below is the result of this load.
  QVERIFY(*seen);
  QCOMPARE(AreaText(w.c.MemoIn), text);
}

void FileToolsTest::loadRunSaveKeepsEveryByte() {
  QByteArray bytes;
  // The values 1 to 255 without CR and LF are 253 bytes per line. NUL is left out because it would
  // end the text, CR and LF because they would split the line.
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') bytes.append(static_cast<char>(b));
  const QString in = Path("bytes.txt"), out = Path("bytes-out.txt");
  WriteFile(in, bytes + "\r\n" + bytes);
  ShownWindow w;
  AnswerFileDialog(in);
  w.window.SpeedButton3Click();
  ChooseOperation(w.c.CBAuswahl, 5);
  w.c.Edit1->setText(QStringLiteral("\u00E4"));  // ä
  w.window.SpeedButton1Click();
  AnswerFileDialog(out);
  QTest::mouseClick(w.c.SpeedButton6, Qt::LeftButton);
  // The operation puts the "ä", byte E4, at the end of each line. The second line had no break in
  // the file but gets one in the output, so the result is 2 × (253 + 1 + 2) = 512 bytes.
  QCOMPARE(ReadFile(out), bytes + "\xE4\r\n" + bytes + "\xE4\r\n");
}

void FileToolsTest::undefinedCodePageBytesThroughPasteRunAndSave() {
  // The five bytes code page 1252 leaves undefined travel as the C1 controls of the same value.
  const QByteArray odd("\x81\x8D\x8F\x90\x9D");
  const QString out = Path("odd.txt");
  ShownWindow w;
  // The clipboard holds characters while the saved file holds bytes, so the five values are
  // converted on the way in and back again on saving. A substitute character at either point would
  // show in the final comparison.
  QGuiApplication::clipboard()->setText(zeilomat::ui::FromEngineText(odd.toStdString()));
  w.window.SpeedButton4Click();
  ChooseOperation(w.c.CBAuswahl, 4);
  w.c.Edit1->setText(zeilomat::ui::FromEngineText("\x9D"));
  w.window.SpeedButton1Click();
  AnswerFileDialog(out);
  w.window.SpeedButton6Click();
  // One of the five bytes also serves as the inserted text, which operation 4 puts at the start of
  // the line: 9D, then 81 8D 8F 90 9D, then the CR LF.
  QCOMPARE(ReadFile(out), "\x9D" + odd + "\r\n");
}

void FileToolsTest::saveEmptyOutputAndReplace() {
  const QString path = Path("old.txt");
  WriteFile(path, "earlier content");
  ShownWindow w;
  w.c.Edit1->setText(QStringLiteral("1"));
  w.window.SpeedButton1Click();  // empty input: empty output
  AnswerFileDialog(path);
  w.window.SpeedButton6Click();
  // Saving an empty output still has to write: the 15 bytes of "earlier content" must be gone, not
  // left standing because there was nothing to save.
  QCOMPARE(QFileInfo(path).size(), 0);
  // A name typed without an extension gets ".txt".
  w.c.MemoOut->setPlainText(QStringLiteral("x\n"));
  // The last argument closes the dialog through accept(), as the OK button does, because this case
  // is about what happens to a typed name. The lone line break of the output is saved as CR LF.
  AnswerFileDialog(Path("noext"), std::make_shared<bool>(), true);
  w.window.SpeedButton6Click();
  QCOMPARE(ReadFile(Path("noext.txt")), QByteArray("x\r\n"));
}

void FileToolsTest::cancelChangesNothing() {
  const QString path = Path("keep.txt");
  WriteFile(path, "keep");
  ShownWindow w;
  w.c.MemoIn->setPlainText(QStringLiteral("input"));
  // The empty path makes the helper reject the dialog, and the handler then has to end without
  // touching the input.
  AnswerFileDialog(QString());
  w.window.SpeedButton3Click();
  QCOMPARE(w.c.MemoIn->toPlainText(), QStringLiteral("input"));
  w.c.MemoOut->setPlainText(QStringLiteral("output"));
  AnswerFileDialog(QString());
  w.window.SpeedButton6Click();
  QCOMPARE(ReadFile(path), QByteArray("keep"));
  QCOMPARE(w.c.MemoOut->toPlainText(), QStringLiteral("output"));
}

void FileToolsTest::folderChosenToLoadIsIgnored() {
  ShownWindow w;
  w.c.MemoIn->setPlainText(QStringLiteral("input"));
  auto box = std::make_shared<BoxSeen>();
  AnswerFileDialog(dir.path());
  // An answer is armed although no box is expected. If one came after all, it would be closed and
  // reported below instead of holding up the test run.
  const QPointer<QTimer> boxAnswer = AnswerErrorBox(box);
  w.window.SpeedButton3Click();
  // No box used up this answer, so it is removed here; left pending, it could click away a box
  // that belongs to a later test.
  delete boxAnswer.data();
  QVERIFY2(!box->seen, "a name that is not an existing file ends the load without a message");
  QCOMPARE(w.c.MemoIn->toPlainText(), QStringLiteral("input"));
}

void FileToolsTest::errorDescriptionsAreGerman_data() {
  QTest::addColumn<int>("error");
  QTest::addColumn<QString>("text");
  QTest::newRow("ENOENT") << ENOENT << "Datei oder Verzeichnis nicht gefunden";
  QTest::newRow("EACCES") << EACCES << "Keine Berechtigung";
  QTest::newRow("EISDIR") << EISDIR << "Ist ein Verzeichnis";
  QTest::newRow("ENOSPC") << ENOSPC << "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
  QTest::newRow("EROFS") << EROFS << "Das Dateisystem ist nur lesbar";
}

// Whatever locale the user runs (the tests run in C.UTF-8), and with or without a German locale.
void FileToolsTest::errorDescriptionsAreGerman() {
  QFETCH(int, error);
  QFETCH(QString, text);
  QCOMPARE(zeilomat::ui::GermanErrorDescription(error), text);
}

void FileToolsTest::vanishedFileMessage() {
  const QString path = Path("gone.txt");
  // The exception's message has no final full stop, while the error boxes checked elsewhere in
  // these tests do end with one. Compare the right form when adding cases.
  QCOMPARE(FileErrorOf([&] { zeilomat::ui::LoadTextFile(path); }),
           QStringLiteral("Datei %1 kann nicht geöffnet werden. Datei oder Verzeichnis nicht gefunden").arg(path));
  // A folder handed to the file layer is refused with the same message.
  QCOMPARE(FileErrorOf([&] { zeilomat::ui::LoadTextFile(dir.path()); }),
           QStringLiteral("Datei %1 kann nicht geöffnet werden. Ist ein Verzeichnis").arg(dir.path()));
}

void FileToolsTest::tooLargeForTheInputArea() {
  struct Case {
    QByteArray bytes;
    bool fits;
  };
  // The limit below is 100 and applies to the text as the area would hold it, not to the file
  // size: 51 bytes of LF are refused as 102 characters, while 502 bytes with a NUL in second place
  // pass as the single character "a".
  const Case cases[] = {{QByteArray(100, 'a'), true},
                        {QByteArray(101, 'a'), false},
                        {QByteArray(51, '\n'), false},                         // every LF becomes CR LF: 102 characters
                        {QByteArray("a\0", 2) + QByteArray(500, 'b'), true}};  // only the text before NUL counts
  const QString path = Path("big.txt");
  for (const Case& c : cases) {
    WriteFile(path, c.bytes);
    const QString message = FileErrorOf([&] { zeilomat::ui::LoadTextFile(path, 100); });
    QCOMPARE(message, c.fits ? QStringLiteral("no failure") : QStringLiteral("Text überschreitet Memo-Kapazität"));
  }
  // In the window: the box, and the input as it was.
  WriteFile(path, QByteArray(101, 'z'));
  ShownWindow w;
  // A small capacity lets 101 bytes trigger the refusal, without a file of the real limit's size.
  w.window.SetCapacity(100);
  w.c.MemoIn->setPlainText(QStringLiteral("input"));
  auto box = std::make_shared<BoxSeen>();
  AnswerFileDialog(path);
  AnswerErrorBox(box);
  QTest::mouseClick(w.c.SpeedButton3, Qt::LeftButton);
  // Keeps the event loop running until the answer has been recorded, so the check also holds if
  // the box comes up after the click has returned.
  QTRY_VERIFY(box->seen);
  QCOMPARE(
      box->text,
      QStringLiteral("Text überschreitet Memo-Kapazität. Höchstens 100 Bytes; größere Texte bearbeitet zeilomat-cli."));
  QCOMPARE(w.c.MemoIn->toPlainText(), QStringLiteral("input"));
  QFile::remove(path);
}

// The save dialog lists pipes and devices; saving onto one must neither block nor replace it.
void FileToolsTest::saveOntoAPipeIsRefused() {
  const QString path = Path("rohr");
  QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
  // Opening a FIFO for writing normally waits for a reader, and none comes here. A save that did
  // so would hang the test rather than fail it.
  QCOMPARE(FileErrorOf([&] { zeilomat::ui::SaveTextFile(path, "x\r\n"); }),
           QStringLiteral("Datei \"%1\" kann nicht erstellt werden. Keine gewöhnliche Datei").arg(path));
  // Still there and still not a regular file: a save that renamed a new file over the name would
  // have turned the pipe into one.
  QVERIFY(!QFileInfo(path).isFile() && QFileInfo::exists(path));
}

void FileToolsTest::saveIntoMissingFolderShowsCreateBox() {
  const QString path = Path("missing/out.txt");
  ShownWindow w;
  w.c.Edit1->setText(QStringLiteral("1"));
  // The run comes before the text is set, because its empty result would otherwise replace the
  // text that is to be saved.
  w.window.SpeedButton1Click();
  w.c.MemoOut->setPlainText(QStringLiteral("x"));
  auto box = std::make_shared<BoxSeen>();
  AnswerFileDialog(path);
  AnswerErrorBox(box);
  QTest::mouseClick(w.c.SpeedButton6, Qt::LeftButton);
  QTRY_VERIFY(box->seen);
  QCOMPARE(box->title, ProgramCaption());
  QCOMPARE(box->icon, QMessageBox::Critical);
  QCOMPARE(box->text,
           QStringLiteral("Datei \"%1\" kann nicht erstellt werden. Datei oder Verzeichnis nicht gefunden.").arg(path));
  QVERIFY(!QFileInfo::exists(path));
  // After the failed save the output is unchanged and its view still shown, so the user can try
  // again elsewhere.
  QCOMPARE(w.c.MemoOut->toPlainText(), QStringLiteral("x"));
  QVERIFY(!w.c.MemoOut->parentWidget()->isHidden());
}

void FileToolsTest::failedWriteKeepsOldFile() {
  // A child process with a small file-size limit: the write fails part-way, as on a full disk.
  QTemporaryDir own;
  // A folder used by this test alone, so that the listing at the end shows exactly what the failed
  // save left behind.
  const QString path = own.filePath(QStringLiteral("precious.txt"));
  WriteFile(path, "the user's earlier file");
  // 1 MiB is 256 times the limit of 4096 bytes set in the child, so the write is bound to fail
  // after it has begun.
  const std::string big(1 << 20, 'x');
  int fds[2];
  QVERIFY(pipe(fds) == 0);
  // The limit is lowered in a child because it covers the whole process, and an ordinary process
  // cannot raise a hard limit again; later tests would fail to write their files.
  const pid_t child = fork();
  QVERIFY(child >= 0);
  if (child == 0) {
    // The signal's default action kills the process. Ignored, the write fails with EFBIG instead,
    // which is the error the expected message describes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The message goes back through the pipe, to which the file-size limit does not apply. It is
    // sent after SaveTextFile has given up, so any tidying by that function is done when the
    // parent reads.
    const QByteArray message = FileErrorOf([&] { zeilomat::ui::SaveTextFile(path, big); }).toUtf8();
    (void)!write(fds[1], message.data(), static_cast<std::size_t>(message.size()));
    // Leaves without destructors or exit handlers: a normal return would let the child's copy of
    // the temporary folder delete the real one and carry on with the tests a second time.
    _exit(0);
  }
  // With the parent's copy of the write end closed, read() returns 0 if the child dies without a
  // message; otherwise it would wait for good.
  close(fds[1]);
  char buffer[256] = {};
  const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  QCOMPARE(QString::fromUtf8(buffer, n),
           QStringLiteral("Stream-Schreibfehler: Datei \"%1\". Die Datei ist zu groß").arg(path));
  QCOMPARE(ReadFile(path), QByteArray("the user's earlier file"));
  // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
  QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"precious.txt"});  // no temporary left
}

void FileToolsTest::saveThroughTheDialogKeepsAHardLink() {
  const QString a = Path("linked-a.txt"), b = Path("linked-b.txt");
  WriteFile(a, "alt");
  // Both names now stand for one file. A save that put a new file in place of the first name would
  // leave "alt" under the second, so the two comparisons below show that the existing file was
  // written.
  QVERIFY(link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()) == 0);
  ShownWindow w;
  w.c.MemoOut->setPlainText(QStringLiteral("neu\n"));
  AnswerFileDialog(a);
  w.window.SpeedButton6Click();
  QCOMPARE(ReadFile(a), QByteArray("neu\r\n"));
  QCOMPARE(ReadFile(b), QByteArray("neu\r\n"));
  QFile::remove(a);
  QFile::remove(b);
}

void FileToolsTest::nonFilesComeInByNoWay_data() {
  QTest::addColumn<bool>("fifo");  // else /dev/zero
  QTest::addColumn<QString>("way");
  // Two kinds of source times three ways in gives six rows, named for example "FIFO, dialog".
  for (const bool fifo : {true, false})
    for (const char* way : {"dialog", "drop on the window", "drop on the input"})
      QTest::addRow("%s, %s", fifo ? "FIFO" : "/dev/zero", way) << fifo << QString::fromLatin1(way);
}

// A FIFO without a writer would hold the window until one comes, /dev/zero would empty the input:
// the dialog lets neither through, and a drop or the command line gets the open message.
void FileToolsTest::nonFilesComeInByNoWay() {
  QFETCH(bool, fifo);
  QFETCH(QString, way);
  const QString path = fifo ? Path("rohr-zum-laden") : QStringLiteral("/dev/zero");
  if (fifo) QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
  // Removes the FIFO even when a check returns early, as mkfifo() fails on a name that exists and
  // the next row uses the same one. The condition keeps /dev/zero from being deleted.
  const auto removeFifo = qScopeGuard([&] {
    if (fifo) QFile::remove(path);
  });
  // Should the load wait for a writer after all, one comes after a while and the test fails.
  std::atomic<bool> done{false};
  // After about 3 seconds the thread opens the FIFO for writing, which releases a reader stuck in
  // open(), and closing it gives that reader the end of the file. O_NONBLOCK makes the open fail
  // when nobody is reading, so the thread itself cannot get stuck.
  std::thread writer([&] {
    for (int waited = 0; waited < 3000 && !done; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fifo || done) return;
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  // Runs before the FIFO is removed, because guards go in reverse order. The join is required on
  // early returns too, as destroying a running std::thread ends the program; the thread looks at
  // the flag every 10 ms, so the wait is short.
  const auto stopWriter = qScopeGuard([&] {
    done = true;
    writer.join();
  });

  ShownWindow w;
  w.c.MemoIn->setPlainText(QStringLiteral("input"));
  auto box = std::make_shared<BoxSeen>();
  const QPointer<QTimer> boxAnswer = AnswerErrorBox(box);
  const auto noLaterAnswer = qScopeGuard([&] { delete boxAnswer.data(); });
  QElapsedTimer time;
  time.start();
  if (way == QLatin1String("dialog")) {
    AnswerFileDialog(path);
    w.window.SpeedButton3Click();
  } else {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // The window and the input area are separate receivers of a drop. For the input it is the
    // viewport, the inner widget of a scroll area, that gets the events.
    QWidget* target =
        way == QLatin1String("drop on the window") ? static_cast<QWidget*>(&w.window) : w.c.MemoIn->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
  }
  // The bound of 2 seconds lies below the writer's 3, so a load that had to be released by the
  // writer is sure to exceed it.
  QVERIFY2(time.elapsed() < 2000, "the load waited for a writer");
  if (way == QLatin1String("dialog")) {
    QVERIFY2(!box->seen, qPrintable(box->text));
  } else {
    QVERIFY(box->seen);
    QCOMPARE(box->text, QStringLiteral("Datei %1 kann nicht geöffnet werden. Keine gewöhnliche Datei.").arg(path));
  }
  QCOMPARE(w.c.MemoIn->toPlainText(), QStringLiteral("input"));
}

void FileToolsTest::fileChangedWhileLoaded_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("cutTo");       // the size it shrinks to once its size is known; -1: grows instead
  QTest::addColumn<QString>("result");  // MemoIn afterwards, or the error box's text
  // Each line is 12 bytes, 12,000 in all. A cut to 4096 leaves 341 whole lines and the 4 bytes
  // "eine", a partial text that could pass for a complete one if the load kept quiet.
  const QByteArray lines = QByteArray("eine Zeile\r\n").repeated(1000);
  QTest::newRow("cut short") << lines << 4096 << "Datei %1 kann nicht geöffnet werden. Sie wurde beim Lesen gekürzt.";
  QTest::newRow("emptied") << lines << 0 << "Datei %1 kann nicht geöffnet werden. Sie wurde beim Lesen gekürzt.";
  // The text ends at its first NUL: what the cut took was never part of it.
  QTest::newRow("cut after the text's end") << QByteArray("kurz\0", 5) + lines << 4096 << "kurz";
  // The 6 bytes appended during the load are left out: only the 5 that were there when the size
  // was taken count. The expected text has a bare LF because it is compared with toPlainText().
  QTest::newRow("grown") << QByteArray("alt\r\n") << -1 << "alt\n";
}

// The file as it was when its size was taken, or the open message with the reason; never a part
// of it without a word, and the input then stays as it was.
void FileToolsTest::fileChangedWhileLoaded() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, cutTo);
  QFETCH(QString, result);
  const QString path = Path("wechselt.txt");
  WriteFile(path, bytes);
  const QByteArray name = QFile::encodeName(path);
  // Passed to LoadTextFile, which calls it during the load; this puts the change at a fixed point
  // without a second process or any timing.
  const auto change = [&] {
    if (cutTo >= 0) {
      QVERIFY(truncate(name.constData(), cutTo) == 0);
    } else {
      QFile file(path);
      QVERIFY(file.open(QIODevice::Append) && file.write("dazu\r\n") > 0);
    }
  };
  ShownWindow w;
  w.c.MemoIn->setPlainText(QStringLiteral("input"));
  auto box = std::make_shared<BoxSeen>();
  const QPointer<QTimer> boxAnswer = AnswerErrorBox(box);
  const auto noLaterAnswer = qScopeGuard([&] { delete boxAnswer.data(); });
  // RunHandler turns the exception into the error box, as for a button. LoadTextFile runs before
  // setEngineText() is called, so when it throws, the input has not been touched.
  zeilomat::ui::RunHandler(&w.window, [&] {
    w.c.MemoIn->setEngineText(zeilomat::ui::LoadTextFile(path, zeilomat::ui::MemoCapacity, change));
  });
  // The placeholder for the path marks the rows that expect an error box; the others give the text
  // of the input area.
  if (result.contains(QLatin1String("%1"))) {
    QVERIFY(box->seen);
    QCOMPARE(box->text, result.arg(path));
    QCOMPARE(w.c.MemoIn->toPlainText(), QStringLiteral("input"));
  } else {
    QVERIFY2(!box->seen, qPrintable(box->text));
    QCOMPARE(w.c.MemoIn->toPlainText(), result);
  }
  QFile::remove(path);
}

// /proc files say size 0: read until they end, and within the capacity like any other.
void FileToolsTest::systemFilesOfSizeZeroLoadToTheirEnd() {
  std::string status, smaps;
  QCOMPARE(FileErrorOf([&] { status = zeilomat::ui::LoadTextFile(QStringLiteral("/proc/self/status")); }),
           QStringLiteral("no failure"));
  QVERIFY2(status.starts_with("Name:") && status.find("\r\nPid:") != std::string::npos && status.ends_with("\r\n"),
           status.c_str());
  // Longer than the first piece read, and than a small capacity.
  QCOMPARE(FileErrorOf([&] { smaps = zeilomat::ui::LoadTextFile(QStringLiteral("/proc/self/smaps")); }),
           QStringLiteral("no failure"));
  // Going past 64 KiB shows that reading did not stop after one piece, and the final CR LF that it
  // did not break off within a line.
  QVERIFY2(smaps.size() > 64 * 1024 && smaps.ends_with("\r\n"), qPrintable(QString::number(smaps.size())));
  // The reported size of 0 is below any capacity, so the limit has to be applied to what is
  // actually read.
  QCOMPARE(FileErrorOf([&] { zeilomat::ui::LoadTextFile(QStringLiteral("/proc/self/smaps"), 100); }),
           QStringLiteral("Text überschreitet Memo-Kapazität"));
}

void FileToolsTest::pasteAndCopy() {
  ShownWindow w;
  w.c.MemoIn->setPlainText(QStringLiteral("old"));
  QGuiApplication::clipboard()->setText(QStringLiteral("new\r\ntext"));
  QTest::mouseClick(w.c.SpeedButton4, Qt::LeftButton);
  QCOMPARE(AreaText(w.c.MemoIn), QStringLiteral("new\r\ntext"));
  // Nothing in the clipboard: the text stays, wholly selected.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(w.c.SpeedButton4, Qt::LeftButton);
  QCOMPARE(AreaText(w.c.MemoIn), QStringLiteral("new\r\ntext"));
  // With an empty clipboard the paste button changes nothing but the selection; equal lengths show
  // that it covers the whole text.
  QCOMPARE(w.c.MemoIn->selectedText().size(), w.c.MemoIn->toPlainText().size());
  QTest::mouseClick(w.c.SpeedButton7, Qt::LeftButton);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("new\r\ntext"));
  QCOMPARE(w.c.MemoIn->selectedText().size(), w.c.MemoIn->toPlainText().size());
  // An empty input copies nothing.
  w.c.MemoIn->clear();
  // The clipboard keeps the earlier copy, so pressing the button with an empty input does not lose
  // it.
  QTest::mouseClick(w.c.SpeedButton7, Qt::LeftButton);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("new\r\ntext"));
}

void FileToolsTest::counter() {
  ShownWindow w;
  QCOMPARE(w.c.LCount->text(), QStringLiteral("0 Zeichen"));
  w.c.EditCount->setText(QString(255, QLatin1Char('a')));
  QCOMPARE(w.c.LCount->text(), QStringLiteral("255 Zeichen"));
  w.c.EditCount->setCursorPosition(3);
  QTest::keyClicks(w.c.EditCount, "B");  // the 256th character, typed in the middle
  // The typed character is kept and the last one drops off the end: 3 + 1 + 251 = 255. A plain
  // QLineEdit at its maximum length would refuse the key instead.
  QCOMPARE(w.c.EditCount->text(), QStringLiteral("aaaB") + QString(251, QLatin1Char('a')));
  QCOMPARE(w.c.LCount->text(), QStringLiteral("255 Zeichen"));
  // The label is resized with its text, so a longer count is not cut off.
  QCOMPARE(w.c.LCount->size(), w.c.LCount->sizeHint());
  // An empty clipboard empties the field.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(w.c.SpeedButton5, Qt::LeftButton);
  QCOMPARE(w.c.EditCount->text(), QString());
  QCOMPARE(w.c.LCount->text(), QStringLiteral("0 Zeichen"));
}

void FileToolsTest::counterTakesTheFirstLine_data() {
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("text");
  QTest::newRow("CR LF") << QStringLiteral("erste Zeile\r\nzweite") << QStringLiteral("erste Zeile");
  QTest::newRow("CR") << QStringLiteral("ab\rcd") << QStringLiteral("ab");
  QTest::newRow("LF") << QStringLiteral("ab\ncd") << QStringLiteral("ab");
  QTest::newRow("NEL") << QStringLiteral("ab\u0085cd") << QStringLiteral("ab");
  QTest::newRow("line separator") << QStringLiteral("ab\u2028cd") << QStringLiteral("ab");
  QTest::newRow("paragraph separator") << QStringLiteral("ab\u2029cd") << QStringLiteral("ab");
  // The first line is empty here, so the field ends up empty and the counter at 0; it does not
  // move on to the next line.
  QTest::newRow("break first") << QStringLiteral("\nab") << QString();
}

void FileToolsTest::counterTakesTheFirstLine() {
  QFETCH(QString, clipboard);
  QFETCH(QString, text);
  ShownWindow w;
  // Old content shows that the field is replaced, also in the row whose first line is empty.
  w.c.EditCount->setText(QStringLiteral("vorher"));
  QGuiApplication::clipboard()->setText(clipboard);
  QTest::mouseClick(w.c.SpeedButton5, Qt::LeftButton);
  QCOMPARE(w.c.EditCount->text(), text);
  QCOMPARE(w.c.LCount->text(), QStringLiteral("%1 Zeichen").arg(text.size()));
}

// Every way into an area keeps to its capacity; a refusal names the limit and the command line
// tool, and the input stays as it was.
void FileToolsTest::capacityHoldsForLoadPasteAndRun_data() {
  QTest::addColumn<QString>("way");
  QTest::addColumn<qsizetype>("capacity");
  QTest::addColumn<QByteArray>("text");  // the file, the clipboard or the run's input
  QTest::addColumn<QString>("limit");    // empty when it fits
  // Ten lines of 8 letters and a CR LF make exactly 100 bytes, so one more "z" is the smallest
  // text over the limit.
  const QByteArray tenLines = QByteArray("abcdefgh\r\n").repeated(10);
  QTest::newRow("load at the limit") << "load" << qsizetype{100} << tenLines << QString();
  QTest::newRow("load past it") << "load" << qsizetype{100} << tenLines + "z"
                                << "100 Bytes";
  // One byte more than 3 × 1,048,576 = 3,145,728. The message gives this capacity in MiB, the
  // smaller ones in bytes.
  QTest::newRow("load past MiB") << "load" << (qsizetype{3} << 20) << QByteArray((3 << 20) + 1, 'z') << "3 MiB";
  QTest::newRow("paste at the limit") << "paste" << qsizetype{100} << QByteArray(100, 'a') << QString();
  QTest::newRow("paste past it") << "paste" << qsizetype{100} << QByteArray(101, 'a') << "100 Bytes";
  // Few enough characters, but each LF becomes CR LF: 102 bytes.
  QTest::newRow("paste of lone LFs") << "paste" << qsizetype{100} << QByteArray(51, '\n') << "100 Bytes";
  // Offered as UTF-8: counted by characters, not bytes (each "ä" is two).
  const QByteArray ae = QStringLiteral("ä").toUtf8();
  // 200 bytes of UTF-8 but 100 characters, so it fits; a check on the raw clipboard bytes would
  // wrongly refuse it.
  QTest::newRow("UTF-8 at the limit") << "utf8" << qsizetype{100} << ae.repeated(100) << QString();
  QTest::newRow("UTF-8 past it") << "utf8" << qsizetype{100} << ae.repeated(101) << "100 Bytes";
  QTest::newRow("paste of our own copy") << "own" << qsizetype{100} << QByteArray(101, 'a') << "100 Bytes";
  QTest::newRow("own copy at the limit") << "own" << qsizetype{100} << QByteArray(100, 'a') << QString();
  // Inserting "x" at each line's start makes 110 bytes of 100.
  QTest::newRow("run output past it") << "run" << qsizetype{100} << tenLines << "100 Bytes";
  // The same input with a capacity of 110: ten inserted characters bring the 100 bytes exactly to
  // the limit.
  QTest::newRow("run output at the limit") << "run" << qsizetype{110} << tenLines << QString();
}

void FileToolsTest::capacityHoldsForLoadPasteAndRun() {
  QFETCH(QString, way);
  QFETCH(qsizetype, capacity);
  QFETCH(QByteArray, text);
  QFETCH(QString, limit);
  ShownWindow w;
  w.window.SetCapacity(capacity);
  // For a run the row's text is the input itself; for the other ways it is the new content, and
  // "input" is what a refusal must leave behind.
  const QString input = way == QLatin1String("run") ? QString::fromLatin1(text) : QStringLiteral("input");
  w.c.MemoIn->setPlainText(input);
  auto box = std::make_shared<BoxSeen>();
  const QPointer<QTimer> boxAnswer = AnswerErrorBox(box);
  const auto noLaterAnswer = qScopeGuard([&] { delete boxAnswer.data(); });
  const QString path = Path("cap.txt");
  if (way == QLatin1String("load")) {
    WriteFile(path, text);
    AnswerFileDialog(path);
    QTest::mouseClick(w.c.SpeedButton3, Qt::LeftButton);
  } else if (way == QLatin1String("paste")) {
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
    QTest::mouseClick(w.c.SpeedButton4, Qt::LeftButton);
  } else if (way == QLatin1String("utf8")) {
    // Only the UTF-8 format is offered, so the paste has to decode it. The clipboard takes
    // ownership of the object, hence no delete.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), text);
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::mouseClick(w.c.SpeedButton4, Qt::LeftButton);
  } else if (way == QLatin1String("own")) {
    QGuiApplication::clipboard()->setMimeData(new zeilomat::ui::ByteMimeData(text.toStdString()));
    QTest::mouseClick(w.c.SpeedButton4, Qt::LeftButton);
  } else {
    ChooseOperation(w.c.CBAuswahl, 4);  // insert at each line's start
    w.c.Edit1->setText(QStringLiteral("x"));
    QTest::mouseClick(w.c.SpeedButton1, Qt::LeftButton);
  }
  // In each row without a limit text the resulting size equals the capacity, so the size check
  // covers both: the text fits and none of it was dropped.
  if (limit.isEmpty()) {
    QVERIFY2(!box->seen, qPrintable(box->text));
    if (way == QLatin1String("run")) {
      QVERIFY(w.c.MemoOut->isVisible());
      QCOMPARE(w.c.MemoOut->store().Size(), static_cast<std::size_t>(capacity));
    } else {
      QCOMPARE(w.c.MemoIn->store().Size(), static_cast<std::size_t>(capacity));
    }
  } else {
    QTRY_VERIFY(box->seen);
    QCOMPARE(box->text,
             QStringLiteral("Text überschreitet Memo-Kapazität. Höchstens %1; größere Texte bearbeitet zeilomat-cli.")
                 .arg(limit));
    QCOMPARE(AreaText(w.c.MemoIn), input);
    // A refused run leaves the input view as it was, ready for the next try.
    QVERIFY(w.c.MemoIn->isVisible() && !w.c.MemoOut->isVisible() && w.c.SpeedButton1->isEnabled());
  }
  // Only the load rows create this file; for the others the call finds nothing and its result is
  // ignored.
  QFile::remove(path);
}

// Supplies main() with the QApplication that widgets need. The include after it brings in the
// generated meta-object code, required here because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(FileToolsTest)
#include "FileToolsTest.moc"
