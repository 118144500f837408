// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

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

// The first pixel in area, outside the skipped rectangles, that is not of the colour; empty when
// there is none.
QString FirstOtherPixel(const QImage& image, QRect area, const QColor& colour, const QList<QRect>& skip = {}) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if (std::any_of(skip.begin(), skip.end(), [&](const QRect& r) { return r.contains(x, y); })) continue;
      const QColor seen = image.pixelColor(x, y);
      if (seen.rgb() != colour.rgb())
        return QStringLiteral("%1,%2 is (%3,%4,%5)").arg(x).arg(y).arg(seen.red()).arg(seen.green()).arg(seen.blue());
    }
  return {};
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
    ShownWindow w;
    ChooseOperation(w.c.CBAuswahl, 6);  // both fields shown
    w.c.Edit1->setText(QStringLiteral("ab"));
    PasteBy(w.c.Edit1, route, QStringLiteral("X\nY"));
    QCOMPARE(w.c.Edit1->text(), QStringLiteral("abX"));
    PasteBy(w.c.Edit2, route, QStringLiteral("\n"));
    QCOMPARE(w.c.Edit2->text(), QString());
    PasteBy(w.c.EditCount, route, QStringLiteral("abc\r\ndef"));
    QCOMPARE(w.c.EditCount->text(), QStringLiteral("abc"));
    QCOMPARE(w.c.LCount->text(), QStringLiteral("3 Zeichen"));
    // The first line of what was pasted, wherever the cursor stood.
    w.c.Edit1->setText(QStringLiteral("[]"));
    w.c.Edit1->setCursorPosition(1);
    if (route != QLatin1String("drop")) {
      PasteBy(w.c.Edit1, route, QStringLiteral("x\u2029y"));
      QCOMPARE(w.c.Edit1->text(), QStringLiteral("[x]"));
    }
  }

  // A field shows what a run reads: a character the code page lacks is '?' as soon as it is in.
  void fieldsHoldTheCodePage_data() {
    QTest::addColumn<QString>("route");
    for (const char* route : {"typed", "Ctrl+V", "drop", "program"}) QTest::newRow(route) << route;
  }

  void fieldsHoldTheCodePage() {
    QFETCH(QString, route);
    ShownWindow w;
    ChooseOperation(w.c.CBAuswahl, 6);  // insert Text 1 before the character Text 2
    auto enter = [&](QLineEdit* edit, const QString& text) {
      if (route == QLatin1String("typed")) {
        edit->setFocus();
        for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      } else if (route == QLatin1String("program")) {
        edit->setText(text);
      } else {
        PasteBy(edit, route, text);
      }
    };
    enter(w.c.Edit1, QStringLiteral("\u03A9\u20AC\u2192"));  // Omega, euro sign (in the code page), arrow
    enter(w.c.Edit2, QStringLiteral("\u2192"));
    enter(w.c.EditCount, QStringLiteral("\u03A9\u20AC\u2192"));
    QCOMPARE(w.c.Edit1->text(), QStringLiteral("?\u20AC?"));
    QCOMPARE(w.c.Edit2->text(), QStringLiteral("?"));
    QCOMPARE(w.c.EditCount->text(), QStringLiteral("?\u20AC?"));
    QCOMPARE(w.c.LCount->text(), QStringLiteral("3 Zeichen"));
    // The cursor stays behind what came in.
    QTest::keyClicks(w.c.Edit1, "x");
    QCOMPARE(w.c.Edit1->text(), QStringLiteral("?\u20AC?x"));
    if (route != QLatin1String("typed")) {  // the keys above come one UTF-16 unit each
      w.c.EditCount->clear();
      enter(w.c.EditCount, QStringLiteral("\U0001F600"));
      QCOMPARE(w.c.EditCount->text(), QStringLiteral("?"));
      QCOMPARE(w.c.LCount->text(), QStringLiteral("1 Zeichen"));
    }
    if (route == QLatin1String("Ctrl+V")) {  // into the middle: the cursor right after the one '?'
      w.c.EditCount->setText(QStringLiteral("[]"));
      w.c.EditCount->setCursorPosition(1);
      PasteBy(w.c.EditCount, route, QStringLiteral("\U0001F600"));
      QTest::keyClicks(w.c.EditCount, "x");
      QCOMPARE(w.c.EditCount->text(), QStringLiteral("[?x]"));
    }
    w.c.MemoIn->setPlainText(QStringLiteral("a?b"));
    w.window.SpeedButton1Click();
    QCOMPARE(AreaText(w.c.MemoOut), QStringLiteral("a?\u20AC?x?b\r\n"));
  }

  void longPasteIsNotCut() {
    ShownWindow w;
    ChooseOperation(w.c.CBAuswahl, 4);
    PasteBy(w.c.Edit1, QStringLiteral("Ctrl+V"), QString(40000, QLatin1Char('z')));
    QCOMPARE(w.c.Edit1->text().size(), 40000);
  }

  // Behind a message box the output view is drawn as it is once settled: nothing of the input
  // view shows through.
  void outputViewCoversTheInputView() {
    ShownWindow w;
    ChooseOperation(w.c.CBAuswahl, 0);
    w.c.Edit1->setText(QStringLiteral("keine Zahl"));
    QImage duringBox;
    AnswerNext<QMessageBox>([&](QMessageBox* box) {
      duringBox = BoxWithoutArea(w.c.GB3, w.c.MemoOut);
      box->buttons().first()->click();
    });
    QTest::mouseClick(w.c.SpeedButton1, Qt::LeftButton);
    QTRY_VERIFY(!duringBox.isNull());
    QCOMPARE(duringBox, BoxWithoutArea(w.c.GB3, w.c.MemoOut));
  }

  // The closed operation list is flat in the field colour; inside its frame every group box is
  // the window's colour, and the frame still shows.
  void flatColours() {
    ShownWindow w;
    const QColor field(240, 244, 249), background(225, 234, 242);
    QComboBox* list = w.c.CBAuswahl;
    const QImage closed = list->grab().toImage();
    const int captionEnd = list->fontMetrics().horizontalAdvance(list->currentText()) + 16;
    const QRect plain(captionEnd, 3, list->width() - 28 - captionEnd, list->height() - 6);
    QVERIFY(plain.width() > 50);
    QCOMPARE(FirstOtherPixel(closed, plain, field), QString());

    // What differs in a box: a pixel inside that is not the window's, or no frame.
    auto boxFault = [&](QGroupBox* box) {
      const QImage image = w.window.grab(box->geometry()).toImage();
      QList<QRect> children;
      for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible()) children << child->geometry().adjusted(-2, -2, 2, 2);
      const QString inside = FirstOtherPixel(image, box->contentsRect(), background, children);
      if (!inside.isEmpty()) return box->objectName() + QStringLiteral(": ") + inside;
      return image.pixelColor(0, box->height() / 2) == background ? box->objectName() + QStringLiteral(": no frame")
                                                                  : QString();
    };
    QCOMPARE(boxFault(w.c.GB1), QString());
    QCOMPARE(boxFault(w.c.GB2), QString());
    ChooseOperation(list, 13);
    w.window.SpeedButton1Click();
    QCOMPARE(boxFault(w.c.GB3), QString());
    w.window.SBbackClick();
    w.window.SpeedButton2Click();
    w.c.Timer1->stop();
    QCOMPARE(boxFault(w.c.GBInfo), QString());
  }

  void operationListRowsAre13PixelsHigh() {
    ShownWindow w;
    for (int row = 0; row < w.c.CBAuswahl->count(); ++row) QCOMPARE(w.c.CBAuswahl->view()->sizeHintForRow(row), 13);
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
    ShownWindow w;
    // On the window beside the area, and on the area itself: the reading rules of "from file".
    DropFile(&w.window, path, w.c.GB2->geometry().center());
    QCOMPARE(AreaText(w.c.MemoIn), QStringLiteral("eins\r\nzwei\r\n"));
    w.c.MemoIn->clear();
    DropFile(w.c.MemoIn->viewport(), path, QPoint(10, 10));
    QCOMPARE(AreaText(w.c.MemoIn), QStringLiteral("eins\r\nzwei\r\n"));
    // A file that cannot be read gets the error box of "from file".
    auto seen = std::make_shared<bool>(false);
    AnswerNext<QMessageBox>([](QMessageBox* box) { box->buttons().first()->click(); }, seen);
    DropFile(w.c.MemoIn->viewport(), dir.filePath(QStringLiteral("fehlt.txt")), QPoint(10, 10));
    QTRY_VERIFY(*seen);
    QCOMPARE(AreaText(w.c.MemoIn), QStringLiteral("eins\r\nzwei\r\n"));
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
    ShownWindow w;
    w.c.MemoIn->setPlainText(QStringLiteral("vorher"));
    const bool taken = DropUrls(&w.window, dropped, w.c.GB2->geometry().center());
    QCOMPARE(AreaText(w.c.MemoIn), loads ? QStringLiteral("aus der Datei") : QStringLiteral("vorher"));
    QCOMPARE(taken, loads);
  }

  void keys() {
    ShownWindow w;
    // The offscreen platform leaves no window active after a dialog, as a window manager would.
    auto reactivate = [&] {
      w.window.activateWindow();
      QTRY_VERIFY(w.window.isActiveWindow());
    };
    ChooseOperation(w.c.CBAuswahl, 4);
    w.c.Edit1->setText(QStringLiteral("> "));
    w.c.MemoIn->setPlainText(QStringLiteral("a"));
    w.c.MemoIn->setFocus();
    // Ctrl+Return runs; in the output view Ctrl+S saves; F1 opens the information view.
    QTest::keyClick(w.c.MemoIn, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(w.c.GB3->isVisible());
    QCOMPARE(w.c.MemoOut->toPlainText(), QStringLiteral("> a\n"));
    auto saveSeen = std::make_shared<bool>(false);
    AnswerNext<QFileDialog>([](QFileDialog* d) { d->reject(); }, saveSeen);
    QTest::keyClick(w.c.MemoOut, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(*saveSeen);
    reactivate();
    QTest::keyClick(w.c.MemoOut, Qt::Key_Escape);
    QTRY_VERIFY(!w.c.GB3->isVisible());
    auto openSeen = std::make_shared<bool>(false);
    AnswerNext<QFileDialog>([](QFileDialog* d) { d->reject(); }, openSeen);
    QTest::keyClick(w.c.MemoIn, Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(*openSeen);
    reactivate();
    QTest::keyClick(w.c.MemoIn, Qt::Key_F1);
    QTRY_VERIFY(w.c.GBInfo->isVisible());
    // The keys of a view do nothing in another: no run from the information view.
    QTest::keyClick(&w.window, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!w.c.GB3->isVisible());
  }
};

QTEST_MAIN(WindowDetailsTest)
#include "WindowDetailsTest.moc"
