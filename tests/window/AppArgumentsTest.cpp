// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The program's command line: the built program without a display, and the start with a file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"
#include "app/AppArguments.h"

// Tests the command line at three depths. withoutDisplay starts the built program as a child
// process and judges its exit status and output; encodingOption calls ParseArguments directly and
// reads the StartRequest it fills; startWithFile and startWithEncoding pass such a request to
// ShowWindow and look at what the input area holds afterwards. Qt Test runs the slot ending in
// _data first and then the slot of the same name once per row, so column names and types must
// agree with the QFETCH lines.
class AppArgumentsTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutDisplay_data();
  void withoutDisplay();
  void startWithFile_data();
  void startWithFile();
  void encodingOption_data();
  void encodingOption();
  void startWithEncoding();
};

// Status 0 stands for an answer printed, 2 for a usage error and 1 for arguments that were
// accepted but found no display. An empty out or err column demands that the stream stay empty.
void AppArgumentsTest::withoutDisplay_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("out");  // the start of standard output
  QTest::addColumn<QString>("err");  // a part of standard error

  const QString version = QStringLiteral("zeilomat " ZEILOMAT_VERSION "\n");
  const QString usage =
      QStringLiteral("Aufruf: zeilomat [--encoding auto|utf-8|cp1252] [DATEI]\n        zeilomat --help | --version\n");
  const QString noDisplay = QStringLiteral("keine Anzeige gefunden");
  QTest::newRow("version") << QStringList{"--version"} << 0 << version << QString();
  QTest::newRow("help") << QStringList{"--help"} << 0 << usage << QString();
  QTest::newRow("help short") << QStringList{"-h"} << 0 << usage << QString();
  QTest::newRow("help after a file") << QStringList{"a.txt", "--help"} << 0 << usage << QString();
  // The + binds tighter than <<, so message and usage form one value for the err column.
  QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QString()
                                  << QStringLiteral("zeilomat: unbekannte Option \"--bogus\"\n") + usage;
  // Qt would take this option for itself, so the row holds the program to refusing it before Qt
  // gets to see it.
  QTest::newRow("option of Qt") << QStringList{"-platform", "offscreen"} << 2 << QString()
                                << QStringLiteral("unbekannte Option \"-platform\"");
  QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << 2 << QString()
                             << QStringLiteral("höchstens eine DATEI");
  QTest::newRow("standard input") << QStringList{"-"} << 2 << QString() << QStringLiteral("Standardeingabe");
  // The list holds one empty argument, unlike the empty list of the "no argument" row.
  QTest::newRow("empty name") << QStringList{""} << 2 << QString() << QStringLiteral("leerer Dateiname");
  // Accepted: these reach the display check.
  QTest::newRow("no argument") << QStringList{} << 1 << QString() << noDisplay;
  QTest::newRow("a file") << QStringList{"a.txt"} << 1 << QString() << noDisplay;
  // Behind "--" the word is a file name, hence status 1 from the display check and not 0 from the
  // help.
  QTest::newRow("option after --") << QStringList{"--", "--help"} << 1 << QString() << noDisplay;
  QTest::newRow("bad encoding") << QStringList{"--encoding", "latin1", "a.txt"} << 2 << QString()
                                << QStringLiteral(
                                       "zeilomat: unbekannte Kodierung \"latin1\" (auto, utf-8 oder cp1252)\n") +
                                       usage;
  QTest::newRow("encoding without value")
      << QStringList{"--encoding"} << 2 << QString() << QStringLiteral("Option --encoding braucht einen Wert");
  QTest::newRow("an encoding") << QStringList{"--encoding", "utf-8", "a.txt"} << 1 << QString() << noDisplay;
}

void AppArgumentsTest::withoutDisplay() {
  QFETCH(QStringList, args);
  QFETCH(int, status);
  QFETCH(QString, out);
  QFETCH(QString, err);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The test itself runs with a platform, and a child inheriting these variables could find it
  // too; the accepted rows would then open a window instead of ending with status 1.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(ZEILOMAT_APP), args);
  // A false result covers a program that never started as well as one still running after 30
  // seconds.
  QVERIFY(program.waitForFinished(30000));
  // The exit code below has a meaning only after a normal exit, not after a crash.
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
  const QString stdErr = QString::fromUtf8(program.readAllStandardError());
  QCOMPARE(program.exitCode(), status);
  if (out.isEmpty())
    QCOMPARE(stdOut, QString());
  else
    QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
  if (err.isEmpty())
    QCOMPARE(stdErr, QString());
  else
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
  // startsWith alone would let further output pass; the version must be the whole of it.
  if (args == QStringList{"--version"}) QCOMPARE(stdOut, out);
}

// The %1 in the box column is filled in by startWithFile with the absolute path, as the temporary
// folder's name is not known here.
void AppArgumentsTest::startWithFile_data() {
  QTest::addColumn<QStringList>("args");  // relative to a folder holding "text.txt", "-text.txt", a FIFO "rohr"
  QTest::addColumn<QString>("input");     // MemoIn afterwards
  QTest::addColumn<QString>("box");       // the start of the error box's text, empty: no box

  QTest::newRow("no file") << QStringList{} << QString() << QString();
  QTest::newRow("a file") << QStringList{"text.txt"} << QStringLiteral("eins\r\nzwei") << QString();
  QTest::newRow("a file after --") << QStringList{"--", "-text.txt"} << QStringLiteral("minus") << QString();
  QTest::newRow("missing file") << QStringList{"fehlt.txt"} << QString()
                                << QStringLiteral("Datei %1 kann nicht geöffnet werden.");
  QTest::newRow("a folder") << QStringList{"."} << QString() << QStringLiteral("Datei %1 kann nicht geöffnet werden.");
  // Taken as "from file" takes them: a FIFO without a writer would hold the window, a device fill it.
  const QString notAFile = QStringLiteral("Datei %1 kann nicht geöffnet werden. Keine gewöhnliche Datei");
  QTest::newRow("a FIFO") << QStringList{"rohr"} << QString() << notAFile;
  QTest::newRow("a device") << QStringList{"/dev/zero"} << QString() << notAFile;
}

void AppArgumentsTest::startWithFile() {
  QFETCH(QStringList, args);
  QFETCH(QString, input);
  QFETCH(QString, box);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  for (const auto& [name, bytes] : {std::pair{"text.txt", "eins\r\nzwei"}, std::pair{"-text.txt", "minus"}}) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(bytes) > 0);
  }
  const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("rohr")));
  QVERIFY(mkfifo(fifo.constData(), 0600) == 0);
  // Should the window wait for a writer after all, one comes after a while and the test fails.
  std::atomic<bool> done{false};
  // Opening a FIFO for writing with O_NONBLOCK fails while nobody reads it, so fd is valid only if
  // the window really hangs in its open. Opening and closing then gives that reader an end of
  // file, and the test can go on to fail instead of blocking.
  std::thread writer([&] {
    for (int waited = 0; waited < 5000 && !done; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done) return;
    const int fd = open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  // Declared after the thread, so it runs before the thread's destructor on an early return from a
  // QVERIFY too; destroying a thread not yet joined would end the program. Setting done first cuts
  // the join to about one 10 ms step.
  const auto stopWriter = qScopeGuard([&] {
    done = true;
    writer.join();
  });
  const QString previous = QDir::currentPath();
  QVERIFY(QDir::setCurrent(dir.path()));
  // The current directory belongs to the process and would carry over into later rows. This guard
  // also runs before dir is destroyed, so the process has left the folder by the time it is
  // removed.
  const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

  std::vector<QByteArray> bytes{"zeilomat"};
  for (const QString& arg : args) bytes.push_back(arg.toUtf8());
  std::vector<const char*> argv;
  // These pointers lead into the arrays of bytes, which must therefore stay alive and unchanged
  // until the parsing is done.
  for (const QByteArray& arg : bytes) argv.push_back(arg.constData());
  zeilomat::app::StartRequest request;
  // nullopt means that the program goes on to its window; a number would be the status to exit
  // with.
  QCOMPARE(zeilomat::app::ParseArguments(static_cast<int>(argv.size()), argv.data(), request), std::nullopt);

  auto seen = std::make_shared<bool>(false);
  auto text = std::make_shared<QString>();
  // Set up before ShowWindow, so that a box opened during the start is already awaited. The text
  // is held by a shared pointer, which the lambda keeps alive even if it outlasts this slot.
  QPointer<QTimer> answer = AnswerNext<QMessageBox>(
      [text](QMessageBox* mb) {
        *text = mb->text();
        mb->buttons().first()->click();
      },
      seen);
  TFZeilomat window;
  FIND(TextArea, memoIn, window, "MemoIn");
  QElapsedTimer started;
  started.start();
  zeilomat::app::ShowWindow(window, request);
  QVERIFY(window.isVisible());
  if (box.isEmpty()) {
    // Gives an unwanted box 100 ms to appear. The timer is then deleted so that it cannot answer a
    // later box; if it is already gone, the QPointer is null and the delete does nothing.
    QTest::qWait(100);
    delete answer.data();
    QVERIFY2(!*seen, qPrintable(*text));
  } else {
    QTRY_VERIFY(*seen);
    // The helper thread steps in only after about 5 seconds, so a start that depended on it
    // exceeds this limit.
    QVERIFY2(started.elapsed() < 3000, "the start waited for a writer");
    const QString path = QDir(dir.path()).absoluteFilePath(args.last());
    // cleanPath is needed for the "." row: "/tmp/x/." becomes "/tmp/x". An absolute argument such
    // as /dev/zero passes through absoluteFilePath unchanged.
    QVERIFY2(text->contains(box.arg(QDir::cleanPath(path))), qPrintable(*text));
    QVERIFY(window.isVisible());
  }
  // Also checked after an error box, where the input must still be empty.
  QTRY_COMPARE(AreaText(memoIn), input);
}

void AppArgumentsTest::encodingOption_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("choice");  // -1: none given, -2: a usage error
  QTest::addColumn<QString>("file");

  using zeilomat::ui::EncodingChoice;
  // The enumerators are cast to int so that one column can also carry the markers -1 and -2.
  const int autoChoice = static_cast<int>(EncodingChoice::Auto), utf8 = static_cast<int>(EncodingChoice::Utf8),
            cp = static_cast<int>(EncodingChoice::Cp1252);
  QTest::newRow("none") << QStringList{"a.txt"} << -1 << QStringLiteral("a.txt");
  QTest::newRow("auto") << QStringList{"--encoding", "auto", "a.txt"} << autoChoice << QStringLiteral("a.txt");
  QTest::newRow("utf-8 after the file") << QStringList{"a.txt", "--encoding", "utf-8"} << utf8
                                        << QStringLiteral("a.txt");
  QTest::newRow("utf8 with =") << QStringList{"--encoding=utf8"} << utf8 << QString();
  QTest::newRow("upper case") << QStringList{"--encoding=UTF-8"} << utf8 << QString();
  QTest::newRow("cp1252") << QStringList{"--encoding", "cp1252"} << cp << QString();
  QTest::newRow("windows-1252") << QStringList{"--encoding=windows-1252"} << cp << QString();
  QTest::newRow("the last one counts") << QStringList{"--encoding=auto", "--encoding", "cp1252"} << cp << QString();
  // The value is taken as a value, even when it looks like a file or an option.
  QTest::newRow("value is the file's name") << QStringList{"--encoding", "a.txt"} << -2 << QString();
  QTest::newRow("empty value") << QStringList{"--encoding="} << -2 << QString();
  QTest::newRow("missing value") << QStringList{"a.txt", "--encoding"} << -2 << QString();
  // The same word that sets the encoding elsewhere is a plain file name here, so no choice is
  // recorded.
  QTest::newRow("after --") << QStringList{"--", "--encoding=auto"} << -1 << QStringLiteral("--encoding=auto");
  QTest::newRow("prefix only") << QStringList{"--encodingx"} << -2 << QString();
}

// Builds an argument vector as main would get it, with the program name first, and checks the
// return value before the request.
void AppArgumentsTest::encodingOption() {
  QFETCH(QStringList, args);
  QFETCH(int, choice);
  QFETCH(QString, file);
  std::vector<QByteArray> bytes{"zeilomat"};
  for (const QString& arg : args) bytes.push_back(arg.toUtf8());
  std::vector<const char*> argv;
  for (const QByteArray& arg : bytes) argv.push_back(arg.constData());
  zeilomat::app::StartRequest request;
  const std::optional<int> done = zeilomat::app::ParseArguments(static_cast<int>(argv.size()), argv.data(), request);
  if (choice == -2) {
    // After a usage error only the status counts; the request is not looked at.
    QCOMPARE(done, std::optional<int>(2));
    return;
  }
  QCOMPARE(done, std::nullopt);
  QCOMPARE(request.encoding ? static_cast<int>(*request.encoding) : -1, choice);
  QCOMPARE(request.file ? QString::fromStdString(*request.file) : QString(), file);
}

// Fills the request by hand, without the parser, to show that the choice reaches both the loaded
// text and the window.
void AppArgumentsTest::startWithEncoding() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("bom.txt"));
  {
    // The block closes the file at its end, so the bytes are written out before the window reads
    // them.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("\xEF\xBB\xBF\xC3\xA4\r\n") > 0);
  }
  zeilomat::app::StartRequest request;
  request.file = QFile::encodeName(path).toStdString();
  request.encoding = zeilomat::ui::EncodingChoice::Auto;
  TFZeilomat window;
  FIND(TextArea, memoIn, window, "MemoIn");
  zeilomat::app::ShowWindow(window, request);
  // Retried, since the text may arrive only after ShowWindow has returned; the checks below rely
  // on this wait.
  QTRY_COMPARE(memoIn->encoding(), QStringLiteral("UTF-8"));
  // Of the seven bytes in the file the area holds four: the three of the mark survive only as the
  // flag checked next.
  QCOMPARE(memoIn->engineBytes(), std::string_view("\xC3\xA4\r\n"));
  QVERIFY(memoIn->byteOrderMark());
  // The window keeps the choice as given, Auto, and not the encoding that was detected.
  QCOMPARE(window.ChosenEncoding(), zeilomat::ui::EncodingChoice::Auto);
}

QTEST_MAIN(AppArgumentsTest)
#include "AppArgumentsTest.moc"
