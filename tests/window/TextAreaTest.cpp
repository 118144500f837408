// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The text area as a user meets it: keys, mouse, clipboard, menu, drops, input methods and a
// screen reader, on an area of its own (the window's use of it is in the other window tests).

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

#include "engine/TextFormat.h"
#include "ui/TextArea.h"
#include "ui/TextAreaMime.h"
#include "ui/TextAreaShape.h"
#include "ui/TextBridge.h"

using zeilomat::ui::TextArea;

namespace {

// A shown area with a line edit after it in the focus chain.
struct Shown {
  // The layout and both fields are children of `top` and go with it; the two pointers are valid as
  // long as this object lives.
  QWidget top;
  TextArea* area;
  QLineEdit* next;
  Shown() {
    auto* layout = new QVBoxLayout(&top);
    area = new TextArea(&top);
    // Created after the area, which puts it next in the tab order; tabMovesTheFocus relies on
    // that.
    next = new QLineEdit(&top);
    layout->addWidget(area);
    layout->addWidget(next);
    top.resize(400, 300);
    top.show();
    // The focus is set only once the window is exposed. A platform that does not report this gives
    // a warning, and the tests go on.
    if (!QTest::qWaitForWindowExposed(&top)) qWarning("not exposed");
    area->setFocus();
    QApplication::processEvents();
  }
};

// Plays a small script: 'text' types, names press keys, C+ and S+ hold Ctrl and Shift.
void Play(QWidget* w, const QString& script) {
  // The letters are here for shortcuts such as C+Z. Text to be typed goes in quotes and does not
  // pass through this table.
  static const QMap<QString, Qt::Key> keys{
      {"Left", Qt::Key_Left},    {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},
      {"Home", Qt::Key_Home},    {"End", Qt::Key_End},     {"PgUp", Qt::Key_PageUp}, {"PgDn", Qt::Key_PageDown},
      {"BS", Qt::Key_Backspace}, {"Del", Qt::Key_Delete},  {"Ret", Qt::Key_Return},  {"Ins", Qt::Key_Insert},
      {"A", Qt::Key_A},          {"C", Qt::Key_C},         {"V", Qt::Key_V},         {"X", Qt::Key_X},
      {"Y", Qt::Key_Y},          {"Z", Qt::Key_Z}};
  // Group 1 is the inside of a quoted text, which may hold blanks; group 2 is a run of other
  // characters up to the next blank.
  static const QRegularExpression token(QStringLiteral("'([^']*)'|(\\S+)"));
  for (auto it = token.globalMatch(script); it.hasNext();) {
    const auto m = it.next();
    // An empty pair of quotes captures nothing in group 1, so it is recognised by the whole match;
    // otherwise it would be looked up as the name of a key.
    if (m.capturedLength(1) > 0 || m.captured(0) == QLatin1String("''")) {
      QTest::keyClicks(w, m.captured(1));
      continue;
    }
    QString name = m.captured(2);
    Qt::KeyboardModifiers mods;
    // Takes the prefixes off one at a time: "C+S+Right" gives Ctrl, then Shift, and leaves
    // "Right". In "C+C" only the first part is a prefix, the rest is the key C.
    for (;;) {
      if (name.startsWith(QLatin1String("C+")))
        mods |= Qt::ControlModifier;
      else if (name.startsWith(QLatin1String("S+")))
        mods |= Qt::ShiftModifier;
      else
        break;
      name = name.mid(2);
    }
    // A misspelt key name is reported as a failure and ends this script; without the check it
    // would be pressed as key 0 and do nothing.
    QVERIFY2(keys.contains(name), qPrintable(name));
    QTest::keyClick(w, keys.value(name), mods);
  }
}

// Takes the length explicitly, so that the expected bytes may contain a NUL.
std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }

// Eight bytes of UTF-8, two code points and four UTF-16 units. The tests count in all three:
// positions in bytes, input method offsets in UTF-16 units, and replacement by '?' per code point.
#define THUMB "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"  // thumbs up, medium skin tone: one character

// A key press that types text, as a keyboard layout or a compose key sends it (one event, a
// surrogate pair included).
void TypeText(QWidget* w, const QString& text) {
  // Key 0 with a text is not any shortcut, so the area has to take the characters from the event's
  // text.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
}

// The action of the context menu's "Kodierung" submenu with that object name.
QAction* EncodingAction(QMenu* menu, const char* name) {
  // Gives nullptr when the submenu or the name is missing. The action belongs to the menu, so it
  // must not be used after that menu is deleted.
  for (QAction* a : menu->actions())
    if (a->menu() && a->text() == QStringLiteral("Kodierung"))
      for (QAction* choice : a->menu()->actions())
        if (choice->objectName() == QLatin1String(name)) return choice;
  return nullptr;
}

// Mouse events with the button state a real mouse reports (QTest's helpers do not hold a button
// during a move).
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
  // Qt reports no changed button for a move, and for a release the buttons still held afterwards,
  // which is why a release clears `held` whatever the caller passed.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  if (type == QEvent::MouseButtonRelease) held = Qt::NoButton;
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

QPoint LinePoint(TextArea* area, int line, int x) {
  const int lineHeight = area->fontMetrics().lineSpacing();
  return {x, 4 + line * lineHeight + lineHeight / 2};
}

// The caret as the input method sees it, in the viewport's coordinates.
QRect CaretBox(TextArea* area) {
  // The query answers in the coordinates of the area, whose viewport starts a little inside it;
  // moving the box back by the viewport's position makes it comparable with characterRect and
  // viewport()->rect(). The cast calls the query through QWidget's public declaration.
  return static_cast<QWidget*>(area)
      ->inputMethodQuery(Qt::ImCursorRectangle)
      .toRect()
      .translated(-area->viewport()->pos());
}

void Wheel(TextArea* area, QPoint angle, Qt::KeyboardModifiers mods = {}) {
  // Carries an angle only and no pixel distance, as a plain wheel does, so the area has to work
  // out the lines itself.
  QWheelEvent e(QPointF(10, 10), area->viewport()->mapToGlobal(QPointF(10, 10)), {}, angle, Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(area->viewport(), &e);
}

}  // namespace

// Each test builds its own area and drives it with real Qt events, then reads the result in one of
// two forms. engineText gives the stored bytes with CR LF between lines, and cursor and selection
// positions are offsets into them, so a break counts two; toPlainText and selectedText give
// characters with a single LF. Areas start in the Windows-1252 encoding, and the tests with utf8
// in their name switch first.
class TextAreaTest : public QObject {
  Q_OBJECT

 private slots:
  // The clipboard is shared by all areas and outlives each test. Emptied first, it cannot enable
  // "Einfügen" or feed a paste with what an earlier test copied.
  void init() { QGuiApplication::clipboard()->clear(); }

  void keys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::newRow("typing") << ""
                            << "'abc'"
                            << "abc";
    QTest::newRow("Enter and Shift+Enter break the line") << ""
                                                          << "'a' Ret 'b' S+Ret 'c'"
                                                          << "a\nb\nc";
    // The first Backspace takes the "b", the second, now at the line's start, takes the break as a
    // whole although it is stored as CR LF.
    QTest::newRow("Backspace joins lines") << "a\nb"
                                           << "C+End BS BS"
                                           << "a";
    QTest::newRow("Delete at a line's end joins") << "a\nb"
                                                  << "C+Home Del Del"
                                                  << "b";
    QTest::newRow("Ctrl+Backspace deletes a word") << "hallo welt"
                                                   << "C+End C+BS"
                                                   << "hallo ";
    QTest::newRow("Ctrl+Delete deletes a word") << "hallo welt"
                                                << "C+Home C+Del"
                                                << "welt";
    // Ctrl+Right stops before "zwei". Ctrl+Shift+Right then selects the word together with the
    // blank after it, so deleting leaves one blank between the others.
    QTest::newRow("Ctrl+Shift+Right selects a word") << "eins zwei drei"
                                                     << "C+Home C+Right C+S+Right Del"
                                                     << "eins drei";
    QTest::newRow("Shift+End selects to the line's end") << "abc\ndef"
                                                         << "C+Home Down S+End Del"
                                                         << "abc\n";
    QTest::newRow("Shift+Home selects to the line's start") << "abc\ndef"
                                                            << "C+End S+Home 'x'"
                                                            << "abc\nx";
    QTest::newRow("Ctrl+Shift+Home selects to the start") << "abc\ndef"
                                                          << "C+End Left C+S+Home Del"
                                                          << "f";
    // The caret starts at column 6 and passes through a line with one character. It has to
    // remember the 6, not the 1 it was squeezed to, to come out behind the last "f".
    QTest::newRow("Up and Down keep the column") << "abcdef\nx\nabcdef"
                                                 << "C+Home End Down Down 'Z'"
                                                 << "abcdef\nx\nabcdefZ";
    // Right from the end of "ab" goes to the start of the next line in one step. After the "x" the
    // first Left passes it and the second goes back over the break, so "y" lands behind "ab".
    QTest::newRow("Left and Right step over a break") << "ab\ncd"
                                                      << "C+Home End Right 'x' Left Left 'y'"
                                                      << "aby\nxcd";
    QTest::newRow("Shift+Down selects a line") << "a\nb\nc"
                                               << "C+Home S+Down Del"
                                               << "b\nc";
    // The view is higher than three lines, so a page goes to the last and then to the first line.
    // The caret is in column 1 after typing "x" and keeps that column on the way up, which puts
    // "y" behind "a".
    QTest::newRow("PgDn and PgUp move the caret by a page") << "a\nb\nc"
                                                            << "C+Home PgDn 'x' PgUp 'y'"
                                                            << "ay\nb\nxc";
    QTest::newRow("Ctrl+A then typing replaces all") << "abc\ndef"
                                                     << "C+A 'x'"
                                                     << "x";
    QTest::newRow("Ctrl+Z undoes, Ctrl+Y redoes") << ""
                                                  << "'ab' C+Z C+Y"
                                                  << "ab";
    QTest::newRow("Ctrl+Shift+Z redoes") << ""
                                         << "'ab' C+Z C+S+Z"
                                         << "ab";
    // Undo takes back "zwei" and leaves the blank, since the blank belongs to the step of the word
    // before it.
    QTest::newRow("typing is undone by words") << ""
                                               << "'eins zwei' C+Z"
                                               << "eins ";
    QTest::newRow("undo puts a deletion back") << "abc"
                                               << "C+A Del C+Z"
                                               << "abc";
    // Three Backspaces in a row form one step, so a single undo gives all three characters back.
    QTest::newRow("Backspaces are undone together") << "abcd"
                                                    << "C+End BS BS BS C+Z"
                                                    << "abcd";
    // The paste removes the selected text and inserts the "a". Both halves must form one undo
    // step, or the first Ctrl+Z would leave the area empty.
    QTest::newRow("a paste over all is undone in one step") << "abc"
                                                            << "C+Home S+Right C+C C+A C+V C+Z"
                                                            << "abc";
    QTest::newRow("and redone") << "abc"
                                << "C+Home S+Right C+C C+A C+V C+Z C+Y"
                                << "a";
    // The cut "a" leaves "bc" and goes in again at the end of the line.
    QTest::newRow("Ctrl+X and Ctrl+V move text") << "abc"
                                                 << "C+Home S+Right C+X End C+V"
                                                 << "bca";
    QTest::newRow("Shift+Delete and Shift+Insert move text") << "abc"
                                                             << "C+Home S+Right S+Del End S+Ins"
                                                             << "bca";
    QTest::newRow("Ctrl+Insert copies") << "abc"
                                        << "C+Home S+Right C+Ins End S+Ins"
                                        << "abca";
    QTest::newRow("Ctrl+C copies") << "abc"
                                   << "C+Home S+End C+C End C+V"
                                   << "abcabc";
    // The replaced text and the three letters typed over it form one step, so undo does not stop
    // at an empty area.
    QTest::newRow("typing over a selection is undone with the word typed") << "abc\ndef"
                                                                           << "C+A 'neu' C+Z"
                                                                           << "abc\ndef";
    // Undo brings "welt" back with the caret behind it. If the restored word were selected, the
    // "x" would replace it.
    QTest::newRow("undo leaves nothing selected") << "hallo welt"
                                                  << "C+End C+BS C+Z 'x'"
                                                  << "hallo weltx";
    QTest::newRow("redo leaves nothing selected") << ""
                                                  << "'ab' C+Z C+Y 'c'"
                                                  << "abc";
    // From position 1 the selection grows to 3 and shrinks to 2 again, so only "b" is deleted. The
    // anchor has to stay at 1 while the caret moves.
    QTest::newRow("Shift+Left and Shift+Right extend from the caret") << "abcd"
                                                                      << "C+Home Right S+Right S+Right S+Left Del"
                                                                      << "acd";
  }

  void keys() {
    // Qt Test calls this once for each row above, and each call gets a new area with an empty undo
    // history.
    QFETCH(QString, text);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    Shown s;
    s.area->setPlainText(text);
    Play(s.area, script);
    QCOMPARE(s.area->toPlainText(), expected);
  }

  void tabMovesTheFocus() {
    Shown s;
    s.area->setPlainText(QStringLiteral("a"));
    // Tab is a way out of the field for keyboard users, so it must not be inserted; the text is
    // compared at the end for that reason.
    QTest::keyClick(s.area, Qt::Key_Tab);
    QTRY_VERIFY(s.next->hasFocus());
    // A keyboard sends Shift+Tab as the key Backtab with Shift held, and the test does the same.
    QTest::keyClick(s.next, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(s.area->hasFocus());
    QCOMPARE(s.area->toPlainText(), QStringLiteral("a"));
  }

  void linesInAndOut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("plain");
    QTest::newRow("LF") << "a\nb" << QByteArray("a\r\nb") << "a\nb";
    QTest::newRow("CR LF") << "a\r\nb" << QByteArray("a\r\nb") << "a\nb";
    QTest::newRow("lone CR") << "a\rb" << QByteArray("a\r\nb") << "a\nb";
    // Only CR followed by LF is one break. In the reverse order the LF ends one line and the lone
    // CR another, so an empty line lies between them.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << QByteArray("a\r\n\r\nb") << "a\n\nb";
    // The euro sign has a place in the code page, the byte 80. The omega has none and becomes '?',
    // so it is also a '?' when the text is read back.
    QTest::newRow("outside the code page")
        << QStringLiteral("\u20AC\u03A9") << QByteArray("\x80?") << QStringLiteral("\u20AC?");
  }

  void linesInAndOut() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, plain);
    TextArea area;
    // Three views of one text: the stored form has CR LF whatever came in, while the plain text
    // and the property of the same name have a single LF.
    area.setPlainText(text);
    QCOMPARE(QByteArray::fromStdString(area.engineText()), bytes);
    QCOMPARE(area.toPlainText(), plain);
    QCOMPARE(area.property("plainText").toString(), plain);
  }

  // The run reads the lines from the area's index; they must be what the line model makes.
  void linesAreTheLineModels() {
    TextArea area;
    // Covers an empty text, texts made of breaks only, a break at the very end, which opens one
    // more empty line, and lines of several thousand bytes.
    for (const std::string& text :
         {std::string(), std::string("\r\n"), std::string("a"), std::string("a\r\n"), std::string("a\r\n\r\nb"),
          std::string(5000, 'x') + "\r\n" + std::string(4097, 'y'), std::string("\r\n\r\n")}) {
      area.setEngineText(text);
      QTest::keyClicks(&area, QStringLiteral("z"));  // an edit, so the index has a gap
      // The expected lines are split afresh from the edited bytes, so the comparison holds
      // wherever the typed "z" went.
      QCOMPARE(area.engineLines(), zeilomat::SplitLines(area.engineBytes()));
    }
  }

  void everyByteStaysAndIsPainted() {
    // NUL and the C1 bytes are drawn as placeholders; the bytes themselves stay.
    std::string all;
    // CR and LF are left out because they break lines; the other 254 bytes make up one line.
    for (int b = 0; b < 256; ++b)
      if (b != '\r' && b != '\n') all.push_back(static_cast<char>(b));
    Shown s;
    s.area->setEngineText(all);
    QCOMPARE(s.area->engineText(), all);
    // grab paints the area into a pixmap, so each of these bytes really passes through the drawing
    // code.
    QVERIFY(!s.area->grab().isNull());
  }

  void clipboardGetsPlainText() {
    Shown s;
    s.area->setPlainText(QStringLiteral("\u00C4pfel\nBirnen"));
    s.area->selectAll();
    s.area->copy();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QCOMPARE(mime->formats(), QStringList{QStringLiteral("text/plain")});  // no HTML of the whole text
    // Other programs get CR LF between the lines, although toPlainText has a single LF.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\u00C4pfel\r\nBirnen"));
    QCOMPARE(mime->data(QStringLiteral("text/plain")), QStringLiteral("\u00C4pfel\r\nBirnen").toUtf8());
    // Text from another program arrives converted, breaks of every kind splitting lines.
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ry\u03A9"));
    // The whole text is still selected from the copy, so the paste replaces it and the result
    // holds nothing but the new text.
    s.area->paste();
    QCOMPARE(s.area->engineText(), std::string("x\r\ny?"));
  }

  void mouse() {
    Shown s;
    s.area->setPlainText(QStringLiteral("eins zwei\ndrei vier\nfünf"));
    QWidget* vp = s.area->viewport();
    const int lineHeight = s.area->fontMetrics().lineSpacing();
    const QPoint lineTwoEnd(vp->width() - 10, 4 + lineHeight + lineHeight / 2);
    QTest::mouseClick(vp, Qt::LeftButton, {}, lineTwoEnd);
    // "eins zwei" takes 9 bytes, the break 2 and "drei vier" 9, which makes 20. A click to the
    // right of a line's text goes to the end of that line.
    QCOMPARE(s.area->cursorPosition(), std::size_t{20});  // end of "drei vier"
    // Shift keeps the anchor at 20 from the click before and moves only the caret, here to the
    // start of the first line.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 4 + lineHeight / 2));
    QCOMPARE(s.area->selectedText(), QStringLiteral("eins zwei\ndrei vier"));
    // Double-click a word, then a third click: the line.
    const QPoint onDrei(6, 4 + lineHeight + lineHeight / 2);
    QTest::mouseDClick(vp, Qt::LeftButton, {}, onDrei);
    QCOMPARE(s.area->selectedText(), QStringLiteral("drei"));
    // A further press at the same place, soon after the double click, counts as the third click.
    // It takes the break as well, so deleting the selection would leave no empty line.
    QTest::mousePress(vp, Qt::LeftButton, {}, onDrei);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, onDrei);
    QCOMPARE(s.area->selectedText(), QStringLiteral("drei vier\n"));
  }

  void clickOnTheAreaItself() {
    // QTest::mouseClick on the area, not its viewport, places the caret as a user's click does.
    Shown s;
    s.area->setPlainText(QStringLiteral("eins\nzwei"));
    const int lineHeight = s.area->fontMetrics().lineSpacing();
    // Points given to the area itself are offset by the viewport's position, which the area has to
    // take off again before it looks for the line.
    const QPoint inLineTwo =
        s.area->viewport()->pos() + QPoint(s.area->viewport()->width() - 10, 4 + lineHeight + lineHeight / 2);
    QTest::mouseClick(s.area, Qt::LeftButton, {}, inLineTwo);
    // "eins" is 4 bytes, the break 2 and "zwei" 4.
    QCOMPARE(s.area->cursorPosition(), std::size_t{10});
    QTest::mouseDClick(s.area, Qt::LeftButton, {}, s.area->viewport()->pos() + QPoint(8, 4 + lineHeight / 2));
    QCOMPARE(s.area->selectedText(), QStringLiteral("eins"));
  }

  void wheelScrolls() {
    Shown s;
    QString many;
    // Many lines and each of them long, so that both scroll bars have a range to move in.
    for (int i = 0; i < 200; ++i) many += QStringLiteral("Zeile %1 ").arg(i).repeated(20) + QLatin1Char('\n');
    s.area->setPlainText(many);
    QWheelEvent down(QPointF(10, 10), s.area->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120),
                     Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.area->viewport(), &down);
    QVERIFY(s.area->verticalScrollBar()->value() > 0);
    // The same turn as before with Shift held, which has to move the text sideways.
    QWheelEvent sideways(QPointF(10, 10), s.area->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120),
                         Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.area->viewport(), &sideways);
    QVERIFY(s.area->horizontalScrollBar()->value() > 0);
  }

  void longLineScrollsSideways() {
    Shown s;
    s.area->setEngineText(std::string(100000, 'x') + "\r\nkurz");
    QVERIFY(s.area->horizontalScrollBar()->maximum() > 0);
    QTest::keyClick(s.area, Qt::Key_End);
    QCOMPARE(s.area->cursorPosition(), std::size_t{100000});
    QVERIFY(s.area->horizontalScrollBar()->value() > 0);
    QTest::keyClicks(s.area, QStringLiteral("y"));
    // The length of a line is counted without its break: 100000 letters and the "y" typed at their
    // end.
    QCOMPARE(s.area->store().LineLength(0), std::size_t{100001});
  }

  void contextMenuInGerman() {
    Shown s;
    s.area->setPlainText(QStringLiteral("abc"));
    std::unique_ptr<QMenu> menu(s.area->createContextMenu());
    QStringList texts;
    QStringList enabled;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      texts << a->text();
      if (a->isEnabled()) enabled << a->text();
    }
    QCOMPARE(texts, (QStringList{"Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren", "Einfügen", "Löschen",
                                 "Alles markieren", "Kodierung"}));
    // Setting the text leaves nothing to undo, nothing is selected and init has emptied the
    // clipboard, so only the two entries that need none of these are enabled.
    QCOMPARE(enabled, (QStringList{"Alles markieren", "Kodierung"}));
    s.area->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("z"));
    // A new menu is made after the changes, because the first one was built for the state before
    // them.
    menu.reset(s.area->createContextMenu());
    enabled.clear();
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->isEnabled()) enabled << a->text();
    QCOMPARE(enabled, (QStringList{"Ausschneiden", "Kopieren", "Einfügen", "Löschen", "Alles markieren", "Kodierung"}));
    // The items do what they say.
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Löschen")) a->trigger();
    QCOMPARE(s.area->toPlainText(), QString());
  }

  void dropOfAFileIsReportedNotInserted() {
    Shown s;
    s.area->setPlainText(QStringLiteral("text"));
    QSignalSpy dropped(s.area, &TextArea::fileDropped);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/liste.txt"))});
    // File managers offer a dropped file as a text too. The address has to win, or the file's name
    // would be written into the area.
    mime.setText(QStringLiteral("file:///tmp/liste.txt"));
    const QPointF at(10, 10);
    // Sent before the drop, as a real drag does; accepting it is how the area says that it takes
    // files.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(s.area->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(s.area->viewport(), &drop);
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.first().first().toString(), QStringLiteral("/tmp/liste.txt"));
    QCOMPARE(s.area->toPlainText(), QStringLiteral("text"));
    // Dropped text goes in where it is dropped.
    QMimeData words;
    words.setText(QStringLiteral("neu "));
    QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &words, Qt::LeftButton, {});
    QApplication::sendEvent(s.area->viewport(), &textEnter);
    // The point lies at the left edge of the first line, so the words go in front of the text
    // although a click never set the caret there.
    QDropEvent textDrop(QPointF(5, 5), Qt::CopyAction, &words, Qt::LeftButton, {});
    QApplication::sendEvent(s.area->viewport(), &textDrop);
    QCOMPARE(s.area->toPlainText(), QStringLiteral("neu text"));
  }

  void inputMethodCommits() {
    Shown s;
    // Only composed, not committed: the accent is shown at the caret but must not enter the text.
    // The commit that follows replaces it.
    QInputMethodEvent compose(QStringLiteral("\u00B4"), {});
    QApplication::sendEvent(s.area, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00E9"));
    QApplication::sendEvent(s.area, &commit);
    QInputMethodEvent outside;
    outside.setCommitString(QStringLiteral("\u03A9"));
    QApplication::sendEvent(s.area, &outside);
    // The omega has no place in the code page and becomes one '?', so two commits give two bytes
    // and the cursor stands at 2.
    QCOMPARE(s.area->engineText(), Bytes("\xE9?", 2));
    QVERIFY(static_cast<QWidget*>(s.area)->inputMethodQuery(Qt::ImEnabled).toBool());
    QCOMPARE(static_cast<QWidget*>(s.area)->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    QCOMPARE(static_cast<QWidget*>(s.area)->inputMethodQuery(Qt::ImSurroundingText).toString(),
             QStringLiteral("\u00E9?"));
  }

  void wordBytesAreTheCodePagesLettersAndDigits() {
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      // The table of word bytes is compared with Unicode's idea of letters and digits for the
      // character behind each byte, and the underscore counts as part of a word in addition.
      const bool word = b == '_' || QChar(zeilomat::ui::CharOfByte(byte)).isLetterOrNumber();
      QVERIFY2(zeilomat::EditCore::IsWordByte(static_cast<char>(byte)) == word, qPrintable(QString::number(b, 16)));
    }
  }

  void typedCharacterOutsideTheBmpIsOneQuestionMark() {
    Shown s;
    // The first text is one character held in two UTF-16 units. Converted unit by unit it would
    // give two question marks.
    for (const QString& typed : {QString::fromUcs4(U"\U0001F600", 1), QStringLiteral("\u00E4")}) {
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, typed);
      QApplication::sendEvent(s.area, &key);
    }
    QCOMPARE(s.area->engineText(), Bytes("?\xE4", 2));
  }

  void pastesTextOfferedOnlyAsUtf8() {
    Shown s;
    s.area->setPlainText(QStringLiteral("alt"));
    // Made with new because the clipboard takes ownership of the data set on it.
    auto* mime = new QMimeData;
    // Some programs offer only this format with its charset and not the bare "text/plain", so the
    // paste has to look for it too.
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("Gr\u00FC\u00DFe\nx").toUtf8());
    QGuiApplication::clipboard()->setMimeData(mime);
    s.area->selectAll();
    s.area->paste();
    // The literal is split before the "e" because a hex escape takes in all hex digits that
    // follow. The eight bytes are the five of the word, CR LF and "x".
    QCOMPARE(s.area->engineText(), Bytes("Gr\xFC\xDF"
                                         "e\r\nx",
                                         8));
    // One less than the bytes inserted, because the offered text has a single LF where the area
    // stores CR LF.
    QCOMPARE(TextArea::ClipboardTextLength(), std::size_t{7});
  }

  void shiftF10OpensTheMenuAndEscapeClosesOnlyIt() {
    Shown s;
    s.area->setPlainText(QStringLiteral("abc"));
    QTest::keyClick(s.area, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    // A menu opened by a key belongs at the caret; a few pixels of difference are allowed for the
    // menu's own placing.
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // At the caret, not wherever the mouse is.
    QVERIFY((menu->pos() - s.area->viewport()->mapToGlobal(CaretBox(s.area).bottomLeft())).manhattanLength() < 8);
    // Sent to the menu, which holds the keyboard while it is open. Only the popup may close: the
    // window stays visible and the text is unchanged.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(s.top.isVisible());
    QCOMPARE(s.area->toPlainText(), QStringLiteral("abc"));
  }

  void mouseDragSelects() {
    Shown s;
    s.area->setPlainText(QStringLiteral("eins zwei\ndrei vier"));
    QWidget* vp = s.area->viewport();
    Mouse(vp, QEvent::MouseButtonPress, LinePoint(s.area, 0, 5));
    Mouse(vp, QEvent::MouseMove, LinePoint(s.area, 1, 5));
    // A second move, since the selection has to follow the pointer the whole way and not stop at
    // the first place reached. It ends at 9+2+9=20.
    Mouse(vp, QEvent::MouseMove, LinePoint(s.area, 1, vp->width() - 5));
    Mouse(vp, QEvent::MouseButtonRelease, LinePoint(s.area, 1, vp->width() - 5));
    QCOMPARE(s.area->selectedText(), QStringLiteral("eins zwei\ndrei vier"));
    QCOMPARE(s.area->cursorPosition(), std::size_t{20});
  }

  // Double-click then drag extends by whole words, triple-click then drag by whole lines, on
  // either side of where the clicks were.
  void wordAndLineDrags() {
    Shown s;
    s.area->setPlainText(QStringLiteral("eins zwei drei\nvier f\u00FCnf\nsechs"));
    QWidget* vp = s.area->viewport();
    // The width of "eins zw" measured in the area's font leads into the middle of "zwei" whatever
    // font is used; the 4 added to it is the left margin.
    const int w = QFontMetrics(s.area->font()).horizontalAdvance(QStringLiteral("eins zw"));
    const QPoint inZwei = LinePoint(s.area, 0, 4 + w);
    Mouse(vp, QEvent::MouseButtonPress, inZwei);
    Mouse(vp, QEvent::MouseButtonRelease, inZwei);
    // The press before it and the double click follow each other as Qt delivers them. No release
    // is sent here, so the moves below are drags with the button held.
    Mouse(vp, QEvent::MouseButtonDblClick, inZwei);
    QCOMPARE(s.area->selectedText(), QStringLiteral("zwei"));
    const int intoFuenf = QFontMetrics(s.area->font()).horizontalAdvance(QStringLiteral("vier f"));
    Mouse(vp, QEvent::MouseMove, LinePoint(s.area, 1, 4 + intoFuenf));
    // The pointer is only just past the "f", yet the whole word is taken. The double-clicked word
    // stays in the selection as its fixed part.
    QCOMPARE(s.area->selectedText(), QStringLiteral("zwei drei\nvier f\u00FCnf"));
    Mouse(vp, QEvent::MouseMove, LinePoint(s.area, 0, 6));
    // Dragged to the other side, the selection turns round "zwei": it now ends where that word
    // ends and begins at the start of "eins".
    QCOMPARE(s.area->selectedText(), QStringLiteral("eins zwei"));
    Mouse(vp, QEvent::MouseButtonRelease, LinePoint(s.area, 0, 6));
    // The third click takes the line; dragging down takes whole lines.
    const QPoint onVier = LinePoint(s.area, 1, 8);
    Mouse(vp, QEvent::MouseButtonPress, onVier);
    Mouse(vp, QEvent::MouseButtonRelease, onVier);
    Mouse(vp, QEvent::MouseButtonDblClick, onVier);
    Mouse(vp, QEvent::MouseButtonRelease, onVier);
    // The third press makes it a selection by lines, and again the button stays down for the moves
    // that follow.
    Mouse(vp, QEvent::MouseButtonPress, onVier);
    QCOMPARE(s.area->selectedText(), QStringLiteral("vier f\u00FCnf\n"));
    Mouse(vp, QEvent::MouseMove, LinePoint(s.area, 2, 8));
    // The last line has no break after it, so the selection ends with the text.
    QCOMPARE(s.area->selectedText(), QStringLiteral("vier f\u00FCnf\nsechs"));
    Mouse(vp, QEvent::MouseMove, LinePoint(s.area, 0, 30));
    // The pointer is above the clicked line, which remains selected whole together with its break.
    QCOMPARE(s.area->selectedText(), QStringLiteral("eins zwei drei\nvier f\u00FCnf\n"));
    Mouse(vp, QEvent::MouseButtonRelease, LinePoint(s.area, 0, 30));
  }

  void holdingTheButtonBelowScrollsAndSelects() {
    Shown s;
    QString many;
    for (int i = 0; i < 300; ++i) many += QStringLiteral("Zeile %1\n").arg(i);
    s.area->setPlainText(many);
    QWidget* vp = s.area->viewport();
    Mouse(vp, QEvent::MouseButtonPress, LinePoint(s.area, 0, 5));
    // Leaves the pointer 20 pixels below the view. No more mouse events are sent after this one,
    // so any further scrolling comes from the area itself.
    Mouse(vp, QEvent::MouseMove, QPoint(5, vp->height() + 20));
    const int first = s.area->verticalScrollBar()->value();
    QTRY_VERIFY(s.area->verticalScrollBar()->value() > first + 5);  // without any further move
    const std::size_t caretLine = s.area->store().LineOf(s.area->cursorPosition());
    // The vertical scroll bar counts lines, so its value is the first line in view. The caret has
    // to move along with the text and may not be left above it.
    QVERIFY(caretLine >= static_cast<std::size_t>(s.area->verticalScrollBar()->value()));
    Mouse(vp, QEvent::MouseButtonRelease, QPoint(5, vp->height() + 20));
    const int stopped = s.area->verticalScrollBar()->value();
    QTest::qWait(200);
    // The release must end the scrolling; 200 ms would be enough for several further steps.
    QCOMPARE(s.area->verticalScrollBar()->value(), stopped);
    // Scrolling moves only the caret's end of the selection; the anchor stays where the button was
    // pressed.
    QCOMPARE(s.area->anchorPosition(), std::size_t{0});
    QVERIFY(s.area->cursorPosition() > 100);
  }

  void smallWheelStepsAddUp_data() {
    QTest::addColumn<int>("angle");
    // At 15 it takes 16 events to make up 240, at 8 it takes 30 and at 120 two. A wheel that
    // rounded each event by itself would stand still with the small ones or go too far.
    QTest::newRow("15 (a fine-step wheel)") << 15;
    QTest::newRow("8 (a touchpad)") << 8;
    QTest::newRow("120 (a notch)") << 120;
  }

  void smallWheelStepsAddUp() {
    QFETCH(int, angle);
    Shown s;
    QString many;
    for (int i = 0; i < 300; ++i) many += QStringLiteral("Zeile %1 ").arg(i).repeated(20) + QLatin1Char('\n');
    s.area->setPlainText(many);
    // Steps worth two notches in all scroll 2 x wheelScrollLines lines, down and back up.
    for (int sent = 0; sent < 240; sent += angle) Wheel(s.area, QPoint(0, -angle));
    // With three lines to a notch this is 6 in each row. The remainder of one event has to be kept
    // for the next to get there.
    QCOMPARE(s.area->verticalScrollBar()->value(), 2 * QApplication::wheelScrollLines());
    for (int sent = 0; sent < 240; sent += angle) Wheel(s.area, QPoint(0, angle));
    // Exactly 0 again, so turning back loses nothing and no remainder of the first direction is
    // left over.
    QCOMPARE(s.area->verticalScrollBar()->value(), 0);
    for (int sent = 0; sent < 240; sent += angle) Wheel(s.area, QPoint(0, -angle), Qt::ShiftModifier);
    QVERIFY(s.area->horizontalScrollBar()->value() > 0);
  }

  // The horizontal range comes from the lines' real widths: tabs at their stops count, narrow
  // letters do not count as wide ones.
  void horizontalRangeFromRealWidths() {
    Shown s;
    s.top.resize(260, 200);
    QApplication::processEvents();
    // Few characters but eight tabs, so a range worked out from the number of characters would be
    // too short to reach the end.
    const QString tabs = QStringLiteral("a\t\t\t\t\t\t\t\tb ENDE");
    s.area->setPlainText(tabs);
    QVERIFY(s.area->horizontalScrollBar()->maximum() > 0);
    QTest::keyClick(s.area, Qt::Key_End);
    // The caret's box must lie wholly inside the view, which it can only do if the range covers
    // the tabs' real widths.
    QVERIFY(s.area->viewport()->rect().contains(CaretBox(s.area)));
    // 300 narrow letters: the range ends where the line does.
    s.area->setPlainText(QString(300, QLatin1Char('i')));
    const double width = 300 * QFontMetricsF(s.area->font()).horizontalAdvance(QLatin1Char('i'));
    QVERIFY(std::abs(s.area->widestLineWidth() - width) < 2);
    // The 10 pixels allow for margins and rounding. A range measured with a wide letter would be
    // far beyond this and let the user scroll into empty space.
    QVERIFY(s.area->horizontalScrollBar()->maximum() <= width + 10 - s.area->viewport()->width());
    // Made shorter, the widest line gives its range back.
    QTest::keyClick(s.area, Qt::Key_End);
    // 100 of the 300 letters remain, so the range may be no more than a third of the old width
    // with the same allowance.
    for (int i = 0; i < 200; ++i) QTest::keyClick(s.area, Qt::Key_Backspace);
    QTRY_VERIFY(s.area->horizontalScrollBar()->maximum() <= width / 3 + 10);
  }

  void caretIsScrolledIntoView_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("lastLineInView");  // scrolled down no further than the caret needs
    const QString lines = QStringLiteral("Zeile\n").repeated(500);
    const QString longLine = QStringLiteral("x").repeated(3000) + QStringLiteral("\nkurz");
    QTest::newRow("to the end") << lines << "C+End" << true;
    QTest::newRow("back to the start") << lines << "C+End C+Home" << false;
    QTest::newRow("pages down") << lines << "PgDn PgDn PgDn Down" << false;
    QTest::newRow("lines down past the view") << lines << QStringLiteral("Down ").repeated(40) << true;
    QTest::newRow("a long line's end") << longLine << "End" << false;
    QTest::newRow("typed at a long line's end") << longLine << "End 'abc'" << false;
    QTest::newRow("back to a long line's start") << longLine << "End Home" << false;
    // The second line is short, so the view has to come all the way back to the left although the
    // move itself went down.
    QTest::newRow("down from a long line's end") << longLine << "End Down" << false;
  }

  void caretIsScrolledIntoView() {
    QFETCH(QString, text);
    QFETCH(QString, script);
    QFETCH(bool, lastLineInView);
    Shown s;
    s.area->setPlainText(text);
    Play(s.area, script);
    const QRect caret = CaretBox(s.area);
    // One more line below the caret would no longer fit, so the text was scrolled just far enough
    // and not, for instance, until the caret stood in the middle.
    if (lastLineInView) QVERIFY(caret.bottom() + caret.height() >= s.area->viewport()->height());
    QVERIFY2(s.area->viewport()->rect().contains(caret),
             qPrintable(QStringLiteral("caret at %1,%2").arg(caret.x()).arg(caret.y())));
  }

  // What an input method composes sits at the caret and pushes the rest of the line right;
  // the caret stands after it.
  void preeditPushesTheTextRight() {
    Shown s;
    s.area->setPlainText(QStringLiteral("Abc"));
    QTest::keyClick(s.area, Qt::Key_Home);
    // Taken before composing, as the places from which the shifts below are measured.
    const QRect a = s.area->characterRect(0);
    const QRect caret = CaretBox(s.area);
    QInputMethodEvent compose(QStringLiteral("e"), {});
    QApplication::sendEvent(s.area, &compose);
    const int e = QFontMetrics(s.area->font()).horizontalAdvance(QLatin1Char('e'));
    // One pixel of tolerance, because widths are measured here in whole pixels while the layout
    // may place text at fractions.
    QVERIFY(std::abs(s.area->characterRect(0).x() - (a.x() + e)) <= 1);
    QVERIFY(std::abs(CaretBox(s.area).x() - (caret.x() + e)) <= 1);
    const int capitalA = QFontMetrics(s.area->font()).horizontalAdvance(QLatin1Char('A'));
    QVERIFY(std::abs(s.area->characterRect(1).x() - (a.x() + e + capitalA)) <= 1);
    QVERIFY(std::abs(s.area->characterRect(0).width() - capitalA) <= 1);
    // What is being composed belongs to the display only, so the text must not contain it yet.
    QCOMPARE(s.area->toPlainText(), QStringLiteral("Abc"));
    // Drawn as the same line typed: "eAbc" pixel for pixel right of the "e" (the underline aside).
    Shown typed;
    typed.area->setPlainText(QStringLiteral("eAbc"));
    QTest::keyClick(typed.area, Qt::Key_Home);
    // Puts this caret behind the typed "e", where the caret of the composing area stands.
    QTest::keyClick(typed.area, Qt::Key_Right);
    const QImage composing = s.area->viewport()->grab().toImage();
    const QImage plain = typed.area->viewport()->grab().toImage();
    // The comparison begins two pixels inside the "A", clear of the caret and of the edge of the
    // "e", and ends above the last rows, where the underline of the composed text may run.
    const QRect line = s.area->characterRect(0);
    for (int y = line.top(); y < line.bottom() - 2; ++y)
      for (int x = line.left() + 2; x < s.area->characterRect(3).right(); ++x)
        QVERIFY2(composing.pixel(x, y) == plain.pixel(x, y), qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00E9"));
    QApplication::sendEvent(s.area, &commit);
    QCOMPARE(s.area->toPlainText(), QStringLiteral("\u00E9Abc"));
    // After the commit the accented letter is an ordinary character, and its neighbour begins
    // directly behind it.
    QCOMPARE(s.area->characterRect(1).x(), s.area->characterRect(0).right() + 1);
  }

  // In a UTF-8 line the preedit pushes the characters after the caret right, inside a piece of
  // text as well, and the caret sits after it.
  void utf8PreeditPushesTheTextRight() {
    Shown s;
    s.area->setEncoding(QStringLiteral("UTF-8"));
    s.area->setEngineText("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97");
    // Each of the three characters has three bytes, starting at 0, 3 and 6, so the caret stands
    // before the second one, in the middle of what is laid out as one piece.
    s.area->setSelection(3, 3);
    const QRect wen = s.area->characterRect(3), zi = s.area->characterRect(6), zhong = s.area->characterRect(0);
    QInputMethodEvent compose(QString::fromUtf8("\u00FC"), {});
    QApplication::sendEvent(s.area, &compose);
    const int width = QFontMetrics(s.area->font()).horizontalAdvance(QString::fromUtf8("\u00FC"));
    // Text before the caret must not move.
    QCOMPARE(s.area->characterRect(0).x(), zhong.x());
    QVERIFY(std::abs(s.area->characterRect(3).x() - (wen.x() + width)) <= 1);
    QVERIFY(std::abs(s.area->characterRect(6).x() - (zi.x() + width)) <= 1);
    QVERIFY(std::abs(CaretBox(s.area).x() - (wen.x() + width)) <= 1);
    // Drawn as the line typed with the composed character, right of it.
    Shown typed;
    typed.area->setEncoding(QStringLiteral("UTF-8"));
    typed.area->setEngineText("\xE4\xB8\xAD\xC3\xBC\xE6\x96\x87\xE5\xAD\x97");
    // The composed letter takes two bytes in the typed line, so the position behind it is 3+2=5.
    typed.area->setSelection(5, 5);
    const QImage composing = s.area->viewport()->grab().toImage();
    const QImage plain = typed.area->viewport()->grab().toImage();
    const QRect line = s.area->characterRect(3);
    // Counts the differing pixels instead of stopping at the first, so a failure shows how far the
    // pictures are apart.
    int differ = 0;
    for (int y = line.top(); y < line.bottom() - 2; ++y)
      for (int x = line.left() + 2; x < s.area->characterRect(6).right(); ++x)
        differ += composing.pixel(x, y) != plain.pixel(x, y);
    QCOMPARE(differ, 0);
  }

  void screenReaderReadsTheText() {
    Shown s;
    s.area->setPlainText(QStringLiteral("eins\nzwei"));
    QTest::keyClick(s.area, Qt::Key_End);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(s.area);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::EditableText);
    QAccessibleTextInterface* text = a->textInterface();
    QVERIFY(text);
    // Offsets for the screen reader are those of the stored text: 4 for "eins", 2 for the break
    // and 4 for "zwei". The second line therefore starts at 6 and not at 5.
    QCOMPARE(text->characterCount(), 10);  // the break counts as CR LF
    QCOMPARE(text->cursorPosition(), 4);
    QCOMPARE(text->text(6, 10), QStringLiteral("zwei"));
    int start = 0, end = 0;
    QCOMPARE(text->textAtOffset(7, QAccessible::LineBoundary, &start, &end), QStringLiteral("zwei"));
    QCOMPARE(start, 6);
    // The first argument is the number of the selection, the others its start and end. It has to
    // change the area's real selection, not just what is reported.
    text->setSelection(0, 0, 4);
    QCOMPARE(s.area->selectedText(), QStringLiteral("eins"));
  }

  // Text that comes in whole ends at its first NUL, as a loaded file does, so that what is saved
  // loads again as it was.
  void pastedTextEndsAtItsFirstNul_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("paste from another program") << "Ctrl+V" << QByteArray("Xab");
    QTest::newRow("paste of an area's own copy") << "own" << QByteArray("Xab");
    // The drop lands at the left edge, in front of the "X"; the pasted rows insert behind it.
    QTest::newRow("drop") << "drop" << QByteArray("abX");
    QTest::newRow("NUL first") << "Ctrl+V first" << QByteArray("X");
  }

  void pastedTextEndsAtItsFirstNul() {
    QFETCH(QString, route);
    QFETCH(QByteArray, expected);
    // Both texts go on after the NUL, so a paste that only left the NUL out would show the letters
    // behind it.
    const QString withNul = route.endsWith(QLatin1String("first")) ? QString(QChar(u'\0')) + QStringLiteral("ab")
                                                                   : QStringLiteral("ab") + QChar(u'\0') + "cd\ne";
    Shown s;
    s.area->setPlainText(QStringLiteral("X"));
    QTest::keyClick(s.area, Qt::Key_End);
    if (route == QLatin1String("drop")) {
      QMimeData mime;
      mime.setText(withNul);
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
      QApplication::sendEvent(s.area->viewport(), &enter);
      QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
      QApplication::sendEvent(s.area->viewport(), &drop);
    } else {
      if (route == QLatin1String("own")) {
        // This area is gone before the paste, so the data on the clipboard has to hold the text by
        // itself, including what follows the NUL.
        TextArea source;
        source.setPlainText(withNul);  // a NUL set by the program stays in its text
        source.selectAll();
        source.copy();
      } else {
        QGuiApplication::clipboard()->setText(withNul);
      }
      // The expected text without the "X" that was there before. The length counts only up to the
      // NUL: 2 for "ab", and 0 when the NUL comes first.
      QCOMPARE(TextArea::ClipboardTextLength(), static_cast<std::size_t>(expected.size() - 1));
      QTest::keyClick(s.area, Qt::Key_V, Qt::ControlModifier);
    }
    const std::string text = s.area->engineText();
    QCOMPARE(QByteArray::fromStdString(text), expected);
    // Reading the text as the content of a file must not shorten it, which it would if a NUL had
    // got in.
    QCOMPARE(zeilomat::TextFromFileBytes(text), text);
  }

  // A clipboard manager asks for the copied text when the program ends, after the areas are gone:
  // the data holds the whole text itself, in every form it offers.
  void copiedTextOutlivesTheArea() {
    QString text;
    for (int i = 0; i < 20000; ++i) text += QStringLiteral("Zeile %1 \u00E4\u20AC\n").arg(i);
    {
      // The area lives only in this block, so the reads below can reach nothing that belonged to
      // it.
      TextArea area;
      area.setPlainText(text);
      area.selectAll();
      area.copy();
    }
    // The copy has CR LF between lines, so the text set with LF is converted before the
    // comparison.
    const QString expected = QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QCOMPARE(mime->text(), expected);
    QCOMPARE(mime->data(QStringLiteral("text/plain")), expected.toUtf8());
  }

  // Another program reads the bytes as UTF-8 made without the characters in between: every byte of
  // the code page, alone and at each place in and around the runs of ASCII taken eight at a time.
  // ---- UTF-8

  void utf8TypingPastingAndInputMethods() {
    Shown s;
    s.area->setEncoding(QStringLiteral("UTF-8"));
    // Characters held in one UTF-16 unit each, so sending them unit by unit is the same as typing
    // them. The next call needs all its units in one event.
    for (const QChar c : QString::fromUtf8("G\u00FC\u20AC\u4E2D")) TypeText(s.area, c);
    TypeText(s.area, QString::fromUtf8("\U0001F44D\U0001F3FD"));
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\u03A9"));
    QApplication::sendEvent(s.area, &commit);
    QCOMPARE(s.area->engineText(), std::string("G\xC3\xBC\xE2\x82\xAC\xE4\xB8\xAD" THUMB "\xCE\xA9"));
    QGuiApplication::clipboard()->setText(QString::fromUtf8("x\ry\U0001F600"));
    s.area->paste();
    QCOMPARE(s.area->engineText(),
             std::string("G\xC3\xBC\xE2\x82\xAC\xE4\xB8\xAD" THUMB "\xCE\xA9x\r\ny\xF0\x9F\x98\x80"));
    // The lone CR from the clipboard became a break in UTF-8 too, stored as CR LF and read back as
    // LF.
    QCOMPARE(s.area->toPlainText(), QString::fromUtf8("G\u00FC\u20AC\u4E2D\U0001F44D\U0001F3FD\u03A9x\ny\U0001F600"));
    // The same keys in a code page area as ever: what it lacks becomes one '?'.
    Shown cp;
    for (const QChar c : QString::fromUtf8("G\u00FC\u20AC\u4E2D")) TypeText(cp.area, c);
    TypeText(cp.area, QString::fromUtf8("\U0001F44D"));
    // The character missing from the code page and the emoji each give one '?', although the emoji
    // arrives as two units.
    QCOMPARE(cp.area->engineText(), std::string("G\xFC\x80??"));
  }

  void utf8CaretMovesByCharacter() {
    Shown s;
    s.area->setEncoding(QStringLiteral("UTF-8"));
    // Offsets in bytes: "a" at 0, the emoji with its modifier from 1 to 8, the "e" with its
    // combining accent from 9 to 11, "b" at 12.
    s.area->setEngineText("a" THUMB
                          "e\xCC\x81"
                          "b");
    Play(s.area, "Home Right");
    QCOMPARE(s.area->cursorPosition(), std::size_t{1});
    Play(s.area, "Right");  // the emoji and its modifier in one key press
    QCOMPARE(s.area->cursorPosition(), std::size_t{9});
    Play(s.area, "Right");
    QCOMPARE(s.area->cursorPosition(), std::size_t{12});
    // Goes back from 12 to 9 and on to 1, over whole characters, so the selection holds no part of
    // one. The Backspace after it removes the selection, not a single character.
    Play(s.area, "S+Left S+Left");
    QCOMPARE(s.area->selectedText(), QString::fromUtf8("\U0001F44D\U0001F3FDe\u0301"));
    Play(s.area, "BS");
    QCOMPARE(s.area->engineText(), std::string("ab"));
  }

  void utf8ClickHitsTheCharacter() {
    Shown s;
    s.area->setEncoding(QStringLiteral("UTF-8"));
    // The "x" is at 0, three characters of three bytes start at 1, 4 and 7, and "y" is at 10. The
    // break takes 11 and 12, so the second line starts at 13.
    s.area->setEngineText("x\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97y\r\n\xE4\xB8\xAD");
    // Boxes in order, as wide as a glyph; a click left or right of a box's middle lands before or
    // after its character.
    const std::vector<std::size_t> starts{0, 1, 4, 7, 10};
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const QRect box = s.area->characterRect(starts[i]);
      QVERIFY2(box.width() > 2, qPrintable(QStringLiteral("box %1").arg(i)));
      // Boxes without gaps or overlaps mean that each pixel in the line belongs to one character.
      if (i > 0) QCOMPARE(box.left(), s.area->characterRect(starts[i - 1]).right() + 1);
      const QPoint mid = box.center();
      QTest::mouseClick(s.area->viewport(), Qt::LeftButton, {}, QPoint(box.left() + box.width() / 4, mid.y()));
      QCOMPARE(s.area->cursorPosition(), starts[i]);
      QTest::mouseClick(s.area->viewport(), Qt::LeftButton, {}, QPoint(box.right() - box.width() / 4, mid.y()));
      // Right of the middle, the click goes to the start of the next character; behind the "y"
      // that is 11, the end of the line.
      QCOMPARE(s.area->cursorPosition(), i + 1 < starts.size() ? starts[i + 1] : std::size_t{11});
    }
    // The CJK character is wider than the x; the lines below start at the left edge.
    QVERIFY(s.area->characterRect(1).width() > s.area->characterRect(0).width());
    QCOMPARE(s.area->characterRect(13).left(), s.area->characterRect(0).left());
    // positionAt undoes characterRect, here on the second line, where the break's two bytes have
    // to be counted.
    QCOMPARE(s.area->positionAt(s.area->characterRect(13).center()), std::size_t{13});
  }

  // Qt's layout has clusters of its own that differ from the core's in places (a prepended sign,
  // a conjunct, Hangul jamo): a click lands on a boundary of the core's all the same.
  void utf8ClickLandsOnTheCoresBoundaries() {
    Shown s;
    s.area->setEncoding(QStringLiteral("UTF-8"));
    // The literals are split where a following digit or letter would otherwise be read as part of
    // the hex escape.
    for (const char* line : {"x\xD8\x80"
                             "1y",
                             "a\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7"
                             "b",
                             "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"
                             "k"}) {
      s.area->setEngineText(line);
      // Walks over the first line pixel by pixel, so a wrong boundary inside a cluster cannot fall
      // between two samples.
      for (int x = 0; x < 120; ++x) {
        const std::size_t pos = s.area->positionAt(QPoint(x, 10));
        // Snap moves a position inside a character to a boundary; a result that it leaves alone is
        // one already.
        QVERIFY2(s.area->core().Snap(pos) == pos,
                 qPrintable(QStringLiteral("%1 at x %2").arg(QString::fromUtf8(line)).arg(x)));
      }
    }
  }

  void utf8ClipboardGetsCharacters() {
    Shown s;
    s.area->setEncoding(QStringLiteral("UTF-8"));
    // FF can begin nothing in UTF-8, and E4 B8 is a character of three bytes cut short by the
    // break.
    s.area->setEngineText(
        "Gr\xC3\xBC\xC3\x9F"
        "e\xFF\xE4\xB8\r\n\xE4\xB8\xAD");
    s.area->selectAll();
    s.area->copy();
    // Each ill-formed subpart (FF, then E4 B8) is one U+FFFD for another program.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("Gr\u00FC\u00DFe\uFFFD\uFFFD\r\n\u4E2D"));
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
             QByteArray("Gr\xC3\xBC\xC3\x9F"
                        "e\xEF\xBF\xBD\xEF\xBF\xBD\r\n\xE4\xB8\xAD"));
    // Our own paste keeps the bytes, the ill-formed ones too.
    s.area->setSelection(0, 0);
    s.area->paste();
    // The pasted half holds FF and E4 B8 themselves, not the replacement characters that the
    // clipboard shows to other programs.
    QCOMPARE(s.area->engineText(), std::string("Gr\xC3\xBC\xC3\x9F"
                                               "e\xFF\xE4\xB8\r\n\xE4\xB8\xAD"
                                               "Gr\xC3\xBC\xC3\x9F"
                                               "e\xFF\xE4\xB8\r\n\xE4\xB8\xAD"));
  }

  void pasteBetweenEncodings() {
    Shown utf8, cp;
    utf8.area->setEncoding(QStringLiteral("UTF-8"));
    cp.area->setEngineText("K\xF6ln \x80");
    cp.area->selectAll();
    cp.area->copy();
    utf8.area->paste();
    // The bytes are translated, not copied: F6 becomes C3 B6 and the euro's 80 becomes E2 82 AC.
    // Taken as they are, they would be ill-formed in a UTF-8 area.
    QCOMPARE(utf8.area->engineText(), std::string("K\xC3\xB6ln \xE2\x82\xAC"));
    utf8.area->setEngineText("\xE4\xB8\xAD\xC3\xB6\xFF" THUMB);
    utf8.area->selectAll();
    utf8.area->copy();
    cp.area->selectAll();
    cp.area->paste();
    // The code page lacks the CJK character and the emoji (two of them); the ill-formed FF is kept.
    QCOMPARE(cp.area->engineText(), std::string("?\xF6\xFF??"));
  }

  void encodingByTheContextMenu() {
    Shown s;
    const std::string bytes =
        "Gr\xC3\xBC\xC3\x9F"
        "e";
    s.area->setEngineText(bytes);
    // In the code page each byte is a character, so a caret at 3 is allowed. Read as UTF-8 it lies
    // inside the character that starts at 2.
    s.area->setSelection(3, 3);  // between the bytes of the ü
    QSignalSpy changed(s.area, &TextArea::encodingChanged);
    std::unique_ptr<QMenu> menu(s.area->createContextMenu());
    QAction* utf8 = EncodingAction(menu.get(), "utf8");
    QAction* cp = EncodingAction(menu.get(), "cp1252");
    QVERIFY(utf8 && cp);
    QCOMPARE(utf8->text(), QStringLiteral("UTF-8"));
    QCOMPARE(cp->text(), QStringLiteral("Windows-1252 (ANSI)"));
    QVERIFY(cp->isChecked() && !utf8->isChecked());
    utf8->trigger();
    QCOMPARE(s.area->encoding(), QStringLiteral("UTF-8"));
    QCOMPARE(changed.count(), 1);
    // Changing the encoding changes only how the bytes are read; a file saved afterwards would
    // have the same content.
    QCOMPARE(s.area->engineText(), bytes);
    QCOMPARE(s.area->toPlainText(), QString::fromUtf8("Gr\u00FC\u00DFe"));
    // Without this step back the next typed character would split the two bytes of the ü.
    QCOMPARE(s.area->cursorPosition(), std::size_t{2});  // back before the ü
    menu.reset(s.area->createContextMenu());
    QVERIFY(EncodingAction(menu.get(), "utf8")->isChecked());
    EncodingAction(menu.get(), "cp1252")->trigger();
    QCOMPARE(s.area->encoding(), QStringLiteral("windows-1252"));
    QCOMPARE(s.area->engineText(), bytes);
    // The same bytes one by one: C3, BC, C3 and 9F each show as a character of their own.
    QCOMPARE(s.area->toPlainText(), QString::fromUtf8("Gr\u00C3\u00BC\u00C3\u0178e"));
  }

  void utf8InputMethodOffsets() {
    Shown s;
    s.area->setEncoding(QStringLiteral("UTF-8"));
    s.area->setEngineText("ab\r\n\xE4\xB8\xAD" THUMB "x");
    // "ab" and the break take four bytes, the CJK character 4 to 6, the emoji with its modifier 7
    // to 14, and "x" is at 15, so 16 is the end.
    s.area->setSelection(7, 16);  // from after the CJK character to the end
    auto* w = static_cast<QWidget*>(s.area);
    QCOMPARE(w->inputMethodQuery(Qt::ImSurroundingText).toString(), QString::fromUtf8("\u4E2D\U0001F44D\U0001F3FDx"));
    // Offsets here count UTF-16 units from the start of the caret's line: 1 for the CJK character,
    // 4 for the emoji and its modifier and 1 for "x" make 6. The anchor behind the first character
    // is at 1.
    QCOMPARE(w->inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
    QCOMPARE(w->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 1);
    QCOMPARE(w->inputMethodQuery(Qt::ImCurrentSelection).toString(), QString::fromUtf8("\U0001F44D\U0001F3FDx"));
  }

  // ASCII lines are drawn byte by byte in both encodings, and an ill-formed byte as the code
  // page's box of the same byte.
  void utf8PaintsAsciiAndBoxesAsTheCodePage() {
    const auto picture = [](const char* encoding, const std::string& bytes) {
      Shown s;
      s.area->setEncoding(QString::fromLatin1(encoding));
      s.area->setEngineText(bytes);
      // Without the focus no caret is drawn, whose blinking could make two pictures of the same
      // text differ.
      s.area->clearFocus();
      return s.area->viewport()->grab().toImage();
    };
    QCOMPARE(picture("UTF-8", "plain ASCII\r\n\tand a tab"), picture("windows-1252", "plain ASCII\r\n\tand a tab"));
    const QImage box = picture("UTF-8", std::string("\x81\x9D", 2));
    QCOMPARE(box, picture("windows-1252", std::string("\x81\x9D", 2)));
    // Shows that the boxes differ from byte to byte; otherwise the comparison above would also
    // hold for boxes that all look alike.
    QVERIFY(box != picture("UTF-8", std::string("\x81\x8D", 2)));
    // An ill-formed subpart of two bytes is one character of two boxes.
    Shown s;
    s.area->setEncoding(QStringLiteral("UTF-8"));
    s.area->setEngineText("\xE4\xB8x\x81");
    // E4 B8 is the start of a character that "x" cuts off. The caret steps over both bytes at
    // once, while the character is as wide as two boxes like the one of the single byte at 3.
    QCOMPARE(s.area->core().NextBoundary(0), std::size_t{2});
    QVERIFY(std::abs(s.area->characterRect(0).width() - 2 * s.area->characterRect(3).width()) <= 1);
  }

  void utf8LongLineIsLaidOutInPiecesAndScrolls() {
    Shown s;
    s.area->setEncoding(QStringLiteral("UTF-8"));
    std::string line;
    for (int i = 0; i < 3000; ++i)
      line +=
          "\xE4\xB8\xAD"
          "a\xCC\x81 ";  // 7 bytes, three characters
    s.area->setEngineText(line);
    // Pieces laid out apart meet: the boxes of a character across a piece's end touch.
    for (std::size_t pos = 0; pos + 7 < line.size(); pos += 7 * 97) {
      // `pos` is the start of a CJK character and pos + 3 that of the accented letter behind it.
      // Steps of 7 times 97 bytes keep to such starts and reach many places in the line, so some
      // pairs may lie at a joint.
      const QRect a = s.area->characterRect(pos), b = s.area->characterRect(pos + 3);
      QVERIFY2(b.left() == a.right() + 1,
               qPrintable(QStringLiteral("at %1: %2 %3 %4").arg(pos).arg(a.left()).arg(a.width()).arg(b.left())));
    }
    Play(s.area, "End");
    const QRect caret = CaretBox(s.area);
    QVERIFY2(caret.left() >= 0 && caret.right() < s.area->viewport()->width(), "the end is in sight");
    // The range reaches the line's end, measured without a layout of the whole line.
    // (the margin of 4 and a pixel's rounding aside)
    QVERIFY(s.area->widestLineWidth() + 5 >= caret.left() + s.area->horizontalScrollBar()->value());
    // The caret at the line's end needs the whole range: a larger maximum would leave empty space
    // to scroll into, a smaller one would hide the end.
    QCOMPARE(s.area->horizontalScrollBar()->value(), s.area->horizontalScrollBar()->maximum());
    QVERIFY(!s.area->grab().isNull());
  }

  // A long line is laid out in pieces, and an edit at its start lays out again only the pieces
  // near it: the others are the layouts already made.
  void longUtf8LineInPiecesKeptAcrossEdits() {
    // Used without an area, so the test can compare the layouts themselves and not just what is
    // drawn.
    zeilomat::ui::LineShaper shaper;
    shaper.SetFont(QApplication::font(), 12, 64);
    std::string line;
    // 7919 has no common factor with 1000, so the numbers run through all 1000 values before they
    // repeat. Neighbouring stretches of the line therefore differ in their text.
    for (int i = 0; i < 20000; ++i) line += QStringLiteral("w%1 \u00FC ").arg(i * 7919 % 1000).toStdString();
    const auto before = shaper.Shape(line);
    // Together with the bound on the longest piece below, this keeps a line from being laid out in
    // a few very long runs, which would make each edit costly.
    QVERIFY(before->pieces.size() > line.size() / (4 * zeilomat::ui::LineShaper::PieceBytes));
    std::size_t longest = 0;
    for (const auto& piece : before->pieces) longest = std::max(longest, piece.to - piece.from);
    QVERIFY(longest <= 4 * zeilomat::ui::LineShaper::PieceBytes + 4);
    // Two bytes in front shift the offset of everything behind them. Pieces can only be found
    // again if they are recognised by their text and not by their place.
    const auto after = shaper.Shape("\xC3\xA4" + line);
    // Counts the pieces of both results that point to the very same run; equal content in a new
    // object would not count.
    std::size_t shared = 0;
    for (const auto& a : after->pieces)
      for (const auto& b : before->pieces)
        if (a.run && a.run == b.run) ++shared;
    // Up to three pieces may be new: the edit changes those near the start, and the cuts after it
    // have to fall into their old places again.
    QVERIFY2(shared + 3 >= before->pieces.size(),
             qPrintable(QStringLiteral("%1 of %2").arg(shared).arg(before->pieces.size())));
    // The places are added up from piece to piece, so the end of the last one has to be the width
    // given for the line.
    QCOMPARE(after->pieces.back().x + after->pieces.back().width, after->width);
  }

  void clipboardUtf8OfEveryByte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
      // From 0 to 10 letters go before each byte, so it falls at changing places around a group of
      // eight. After each third byte comes its counterpart from the other end of the table, which
      // puts two bytes that are not ASCII side by side in many cases.
      bytes.append(static_cast<std::size_t>(b % 11), 'a').push_back(static_cast<char>(b));
      if (b % 3 == 0) bytes.push_back(static_cast<char>(255 - b));
    }
    // Large enough to be converted in slices side by side, each cut among bytes of two and three.
    std::string large;
    while (large.size() < (std::size_t{9} << 20)) large += bytes;
    // Past one ASCII byte only characters of three UTF-8 bytes, so that the slices' edges (for any
    // count of threads) fall inside them.
    const std::string euros1 = 'a' + std::string(std::size_t{9} << 20, '\x80');
    // One byte longer than the text before, so cuts made at a fraction of the length fall at other
    // places.
    const std::string euros2 = 'a' + std::string((std::size_t{9} << 20) + 1, '\x80');
    for (const std::string& text : {bytes, bytes.substr(0, 1), std::string("\x80"), std::string("abcdefgh\xE4"),
                                    std::string("abcdefghi"), std::string(), large, euros1, euros2}) {
      zeilomat::ui::ByteMimeData mime(text);
      const QByteArray served = mime.data(QStringLiteral("text/plain"));
      // The fast conversion is checked against the plain way through QString, for short texts as
      // well as for those of more than nine million bytes.
      QCOMPARE(served, zeilomat::ui::FromEngineBytes(text).toUtf8());
      // Held once: every request shares the form made at the copy.
      QVERIFY(text.empty() || mime.data(QStringLiteral("text/plain")).constData() == served.constData());
      // Our own paste gets every byte back, from the served form alone.
      QVERIFY(mime.Bytes() == text);
      // find gives the largest possible number when there is no NUL, and the smaller of the two is
      // then the whole length. For a text that starts with a NUL it is 0.
      QCOMPARE(mime.BytesBeforeNul(), std::min(text.find('\0'), text.size()));
    }
    // The same for UTF-8, well-formed or not, and up to a NUL.
    for (const std::string& text : {std::string("Gr\xC3\xBC\xC3\x9F"
                                                "e \xF0\x9F\x91\x8D"),
                                    std::string("e\xFF\xE4\xB8 x"), std::string("ab\0cd", 5)}) {
      // The second argument marks the bytes as UTF-8. The last text has its length given as 5
      // because the literal would otherwise end at its NUL; there the expected count is 2.
      zeilomat::ui::ByteMimeData mime(text, true);
      // Holds for the ill-formed text too, so its FF and its cut-off E4 B8 must come back as they
      // were although other programs are served replacement characters.
      QVERIFY(mime.Bytes() == text);
      QCOMPARE(mime.BytesBeforeNul(), std::min(text.find('\0'), text.size()));
    }
  }
};

QTEST_MAIN(TextAreaTest)
#include "TextAreaTest.moc"
