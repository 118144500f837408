// The window's details around the areas: one-line fields, boxes that cover each other, the
// operation list's rows, German texts of the toolkit, dropped files and the keys.

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include "WindowTestSupport.h"

namespace {

// Pastes the clipboard into a field the way `route` says a user does.
void PasteBy(QLineEdit* edit, const QString& route, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  edit->setFocus();
  if (route == QLatin1String("Ctrl+V")) {
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  } else if (route == QLatin1String("Shift+Insert")) {
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
  } else if (route == QLatin1String("menu")) {
    std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    for (QAction* a : menu->actions()) {
      const QString text = a->text().remove(QLatin1Char('&'));
      if (text.startsWith(QStringLiteral("Einfügen"))) a->trigger();
    }
  } else {  // a drop at the field's end
    auto* mime = new QMimeData;
    mime->setText(text);
    const QPoint at(edit->width() - 2, edit->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(edit, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(edit, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(edit, &drop);
    delete mime;
  }
}

// Drags `urls` onto `target` and drops them there; tells whether the target took the drag.
bool DropUrls(QWidget* target, const QList<QUrl>& urls, QPoint at) {
  QMimeData mime;
  mime.setUrls(urls);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(target, &drop);
  return enter.isAccepted();
}

void DropFile(QWidget* target, const QString& path, QPoint at) { DropUrls(target, {QUrl::fromLocalFile(path)}, at); }

// What the window shows where the box lies, with the text area inside it painted over, since its
// caret blinks.
QImage BoxWithoutArea(QGroupBox* box, QWidget* area) {
  QImage image = box->window()->grab(box->geometry()).toImage();
  QPainter(&image).fillRect(QRect(area->mapTo(box, QPoint(0, 0)), area->size()), Qt::black);
  return image;
}

}  // namespace

class WindowDetailsTest : public QObject {
  Q_OBJECT

 private slots:
  void oneLineFieldsTakeTheFirstLine_data() {
    QTest::addColumn<QString>("route");
    for (const char* route : {"Ctrl+V", "Shift+Insert", "menu", "drop"}) QTest::newRow(route) << route;
  }

  void oneLineFieldsTakeTheFirstLine() {
    QFETCH(QString, route);
    ShownWindow shown;
    TFZeilomat& w = shown.window;
    FIND(QComboBox, list, w, "CBAuswahl");
    FIND(QLineEdit, edit1, w, "Edit1");
    FIND(QLineEdit, edit2, w, "Edit2");
    FIND(QLineEdit, count, w, "EditCount");
    FIND(QLabel, countLabel, w, "LCount");
    ChooseOperation(list, 6);  // both fields shown
    edit1->setText(QStringLiteral("ab"));
    PasteBy(edit1, route, QStringLiteral("X\nY"));
    QCOMPARE(edit1->text(), QStringLiteral("abX"));
    PasteBy(edit2, route, QStringLiteral("\n"));
    QCOMPARE(edit2->text(), QString());
    PasteBy(count, route, QStringLiteral("abc\r\ndef"));
    QCOMPARE(count->text(), QStringLiteral("abc"));
    QCOMPARE(countLabel->text(), QStringLiteral("3 Zeichen"));
    // The first line of what was pasted, wherever the cursor stood.
    edit1->setText(QStringLiteral("[]"));
    edit1->setCursorPosition(1);
    if (route != QLatin1String("drop")) {
      PasteBy(edit1, route, QStringLiteral("x\u2029y"));
      QCOMPARE(edit1->text(), QStringLiteral("[x]"));
    }
  }

  void longPasteIsNotCut() {
    ShownWindow shown;
    TFZeilomat& w = shown.window;
    FIND(QComboBox, list, w, "CBAuswahl");
    FIND(QLineEdit, edit1, w, "Edit1");
    ChooseOperation(list, 4);
    PasteBy(edit1, QStringLiteral("Ctrl+V"), QString(40000, QLatin1Char('z')));
    QCOMPARE(edit1->text().size(), 40000);
  }

  // Behind a message box the output view is drawn as it is once settled: nothing of the input
  // view shows through.
  void outputViewCoversTheInputView() {
    ShownWindow shown;
    TFZeilomat& w = shown.window;
    FIND(QComboBox, list, w, "CBAuswahl");
    FIND(QLineEdit, edit1, w, "Edit1");
    FIND(QToolButton, run, w, "SpeedButton1");
    FIND(QGroupBox, gb3, w, "GB3");
    FIND(TextArea, memoOut, w, "MemoOut");
    ChooseOperation(list, 0);
    edit1->setText(QStringLiteral("keine Zahl"));
    QImage duringBox;
    AnswerNext<QMessageBox>([&](QMessageBox* box) {
      duringBox = BoxWithoutArea(gb3, memoOut);
      box->buttons().first()->click();
    });
    QTest::mouseClick(run, Qt::LeftButton);
    QTRY_VERIFY(!duringBox.isNull());
    QCOMPARE(duringBox, BoxWithoutArea(gb3, memoOut));
  }

  void operationListRowsAre13PixelsHigh() {
    ShownWindow shown;
    FIND(QComboBox, list, shown.window, "CBAuswahl");
    for (int row = 0; row < list->count(); ++row) QCOMPARE(list->view()->sizeHintForRow(row), 13);
  }

  void toolkitTextsAreGerman() {
    ShownWindow shown;
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("Öffnen"));
  }

  void droppedFileLoads() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("eins\nzwei\r\0drei");
    file.close();
    ShownWindow shown;
    TFZeilomat& w = shown.window;
    FIND(TextArea, memoIn, w, "MemoIn");
    FIND(QGroupBox, gb2, w, "GB2");
    // On the window beside the area, and on the area itself: the reading rules of "from file".
    DropFile(&w, path, gb2->geometry().center());
    QCOMPARE(AreaText(memoIn), QStringLiteral("eins\r\nzwei\r\n"));
    memoIn->clear();
    DropFile(memoIn->viewport(), path, QPoint(10, 10));
    QCOMPARE(AreaText(memoIn), QStringLiteral("eins\r\nzwei\r\n"));
    // A file that cannot be read gets the error box of "from file".
    auto seen = std::make_shared<bool>(false);
    AnswerNext<QMessageBox>([](QMessageBox* box) { box->buttons().first()->click(); }, seen);
    DropFile(memoIn->viewport(), dir.filePath(QStringLiteral("fehlt.txt")), QPoint(10, 10));
    QTRY_VERIFY(*seen);
    QCOMPARE(AreaText(memoIn), QStringLiteral("eins\r\nzwei\r\n"));
  }

  // The file a drop loads is the first of its URLs that is a local file.
  void droppedUrlsLoadTheFirstLocalFile_data() {
    QTest::addColumn<QStringList>("urls");  // "FILE" stands for the local file
    QTest::addColumn<bool>("loads");
    QTest::newRow("web address, then local file") << QStringList{"https://zeilomat.test/a.txt", "FILE"} << true;
    QTest::newRow("web addresses only") << QStringList{"https://zeilomat.test/a.txt", "ftp://zeilomat.test/b"} << false;
  }

  void droppedUrlsLoadTheFirstLocalFile() {
    QFETCH(QStringList, urls);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("aus der Datei");
    file.close();
    QList<QUrl> dropped;
    for (const QString& url : urls) dropped << (url == QLatin1String("FILE") ? QUrl::fromLocalFile(path) : QUrl(url));
    ShownWindow shown;
    TFZeilomat& w = shown.window;
    FIND(TextArea, memoIn, w, "MemoIn");
    FIND(QGroupBox, gb2, w, "GB2");
    memoIn->setPlainText(QStringLiteral("vorher"));
    const bool taken = DropUrls(&w, dropped, gb2->geometry().center());
    QCOMPARE(AreaText(memoIn), loads ? QStringLiteral("aus der Datei") : QStringLiteral("vorher"));
    QCOMPARE(taken, loads);
  }

  void keys() {
    ShownWindow shown;
    TFZeilomat& w = shown.window;
    FIND(TextArea, memoIn, w, "MemoIn");
    FIND(TextArea, memoOut, w, "MemoOut");
    FIND(QComboBox, list, w, "CBAuswahl");
    FIND(QLineEdit, edit1, w, "Edit1");
    FIND(QGroupBox, gb3, w, "GB3");
    FIND(QGroupBox, info, w, "GBInfo");
    // The offscreen platform leaves no window active after a dialog, as a window manager would.
    auto reactivate = [&] {
      w.activateWindow();
      QTRY_VERIFY(w.isActiveWindow());
    };
    ChooseOperation(list, 4);
    edit1->setText(QStringLiteral("> "));
    memoIn->setPlainText(QStringLiteral("a"));
    memoIn->setFocus();
    // Ctrl+Return runs; in the output view Ctrl+S saves; F1 opens the information view.
    QTest::keyClick(memoIn, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(gb3->isVisible());
    QCOMPARE(memoOut->toPlainText(), QStringLiteral("> a\n"));
    auto saveSeen = std::make_shared<bool>(false);
    AnswerNext<QFileDialog>([](QFileDialog* d) { d->reject(); }, saveSeen);
    QTest::keyClick(memoOut, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(*saveSeen);
    reactivate();
    QTest::keyClick(memoOut, Qt::Key_Escape);
    QTRY_VERIFY(!gb3->isVisible());
    auto openSeen = std::make_shared<bool>(false);
    AnswerNext<QFileDialog>([](QFileDialog* d) { d->reject(); }, openSeen);
    QTest::keyClick(memoIn, Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(*openSeen);
    reactivate();
    QTest::keyClick(memoIn, Qt::Key_F1);
    QTRY_VERIFY(info->isVisible());
    // The keys of a view do nothing in another: no run from the information view.
    QTest::keyClick(&w, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!gb3->isVisible());
  }
};

QTEST_MAIN(WindowDetailsTest)
#include "WindowDetailsTest.moc"
