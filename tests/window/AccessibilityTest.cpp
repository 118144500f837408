// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// What a screen reader is told of the text areas and what it can do with them: the events of a
// session in the window, each of the class its type promises and together enough to keep a copy
// of the text; editing through the accessible interface; the boxes and units of characters.

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <initializer_list>
#include <vector>

#include "AccessibleRun.h"
#include "WindowTestSupport.h"
#include "ui/TextAreaAccessible.h"
#include "ui/TextBridge.h"

namespace {

using ChangeList = std::vector<zeilomat::TextChange>;

QString Text(const TextArea* area) { return area->charactersOf(area->engineText()); }

// CR and LF shown, so that a failed comparison shows where the breaks are.
QString Shown(QString s) {
  return s.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// One event as the AT-SPI bridge reads it.
struct Heard {
  QAccessible::Event type;
  QObject* object;
  int pos = -1;  // the change's position, the caret, or the selection's start
  int end = -1;  // the selection's end
  QString removed, inserted;
};

std::vector<Heard> heard;
QStringList malformed;

void Hear(QAccessibleEvent* event) {
  if (!EventIsWellFormed(event)) {
    malformed << QStringLiteral("event of type 0x%1 from %2")
                     .arg(event->type(), 0, 16)
                     .arg(event->object() ? event->object()->objectName() : QStringLiteral("nothing"));
    return;
  }
  Heard h{event->type(), event->object(), -1, -1, {}, {}};
  switch (event->type()) {
    case QAccessible::TextInserted: {
      const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
      h.pos = e->changePosition();
      h.inserted = e->textInserted();
      break;
    }
    case QAccessible::TextRemoved: {
      const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
      h.pos = e->changePosition();
      h.removed = e->textRemoved();
      break;
    }
    case QAccessible::TextUpdated: {
      const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
      h.pos = e->changePosition();
      h.removed = e->textRemoved();
      h.inserted = e->textInserted();
      break;
    }
    case QAccessible::TextSelectionChanged: {
      const auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
      h.pos = e->selectionStart();
      h.end = e->selectionEnd();
      break;
    }
    default:
      break;
  }
  heard.push_back(h);
}

// Listens to every event while it lives, as a screen reader does, and keeps a copy of each
// area's text made from the events alone.
class Listener {
 public:
  explicit Listener(std::initializer_list<TextArea*> areas) {
    heard.clear();
    malformed.clear();
    for (TextArea* a : areas) copies_.push_back({a, Text(a), 0});
    previous_ = QAccessible::installUpdateHandler(Hear);
  }
  ~Listener() { QAccessible::installUpdateHandler(previous_); }
  // The copy as a listener had it before notices sent by hand.
  void Pretend(const TextArea* area, const QString& text) {
    for (Copy& copy : copies_)
      if (copy.area == area) copy.text = text;
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // The changes of area's text told since the last call ("insert 3 "ab"; remove 3 "b"; update 0
  // "old" "new""), followed by what went wrong: an event of the wrong class, a removed text that
  // the copy does not have there, a copy that is not the area's text.
  QString Changes(TextArea* area) {
    Copy* c = nullptr;
    for (Copy& copy : copies_)
      if (copy.area == area) c = &copy;
    if (!c) return QStringLiteral("not listened to");
    QStringList told, wrong;
    for (; c->next < heard.size(); ++c->next) {
      const Heard& h = heard[c->next];
      if (h.object != area) continue;
      if (h.type != QAccessible::TextInserted && h.type != QAccessible::TextRemoved &&
          h.type != QAccessible::TextUpdated)
        continue;
      if (h.pos < 0 || h.pos > c->text.size() || c->text.mid(h.pos, h.removed.size()) != h.removed)
        wrong << QStringLiteral("at %1 the copy has no \"%2\"").arg(h.pos).arg(Shown(h.removed));
      else
        c->text.replace(h.pos, h.removed.size(), h.inserted);
      if (h.type == QAccessible::TextInserted)
        told << QStringLiteral("insert %1 \"%2\"").arg(h.pos).arg(Shown(h.inserted));
      else if (h.type == QAccessible::TextRemoved)
        told << QStringLiteral("remove %1 \"%2\"").arg(h.pos).arg(Shown(h.removed));
      else
        told << QStringLiteral("update %1 \"%2\" \"%3\"").arg(h.pos).arg(Shown(h.removed), Shown(h.inserted));
    }
    if (c->text != Text(area))
      wrong << QStringLiteral("the copy \"%1\" is not \"%2\"").arg(Shown(c->text), Shown(Text(area)));
    for (const QString& m : malformed) wrong << QStringLiteral("malformed ") + m;
    return (told + wrong).join(QStringLiteral("; "));
  }

  // The last selection told of area, (-1, -1) when none was.
  std::pair<int, int> LastSelection(const TextArea* area) const {
    for (auto h = heard.rbegin(); h != heard.rend(); ++h)
      if (h->object == area && h->type == QAccessible::TextSelectionChanged) return {h->pos, h->end};
    return {-1, -1};
  }

 private:
  struct Copy {
    TextArea* area;
    QString text;
    std::size_t next;
  };
  std::vector<Copy> copies_;
  QAccessible::UpdateHandler previous_ = nullptr;
};

QAccessibleInterface* Accessible(TextArea* area) { return QAccessible::queryAccessibleInterface(area); }

// Answers the next file dialog with path, typed into its name field.
void AnswerFileDialog(const QString& path) {
  AnswerNext<QFileDialog>([path](QFileDialog* dialog) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY2(name, "the dialog has a name field");
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();  // as the OK button does
  });
}

}  // namespace

Q_DECLARE_METATYPE(ChangeList)

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    ActivateAccessibility();
  }

  void sessionInTheWindow();
  void editableText_data();
  void editableText();
  void oneCommandsChanges_data();
  void oneCommandsChanges();
  void characterBoxes();
  void textUnits_data();
  void textUnits();
  void utf8Offsets();

 private:
  QTemporaryDir dir;
};

void AccessibilityTest::sessionInTheWindow() {
  const QString path = dir.filePath(QStringLiteral("in.txt"));
  {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("eins\nzwei");
  }
  ShownWindow w;
  TextArea *in = w.c.MemoIn, *out = w.c.MemoOut;
  Listener listener{in, out};

  QTest::keyClicks(in, "alt");
  QCOMPARE(listener.Changes(in), QStringLiteral("insert 0 \"a\"; insert 1 \"l\"; insert 2 \"t\""));

  AnswerFileDialog(path);
  QTest::mouseClick(w.c.SpeedButton3, Qt::LeftButton);
  QCOMPARE(listener.Changes(in), QStringLiteral("update 0 \"alt\" \"eins\\r\\nzwei\""));

  ChooseOperation(w.c.CBAuswahl, 4);  // each line gets a prefix
  QTest::keyClicks(w.c.Edit1, "> ");
  QTest::mouseClick(w.c.SpeedButton1, Qt::LeftButton);
  QCOMPARE(listener.Changes(out), QStringLiteral("insert 0 \"> eins\\r\\n> zwei\\r\\n\""));
  QCOMPARE(listener.Changes(in), QString());

  QTest::mouseClick(w.c.SBback, Qt::LeftButton);
  QVERIFY(!w.c.GB1->isHidden());
  QCOMPARE(listener.Changes(in), QString());
  QCOMPARE(listener.Changes(out), QString());

  QGuiApplication::clipboard()->setText(QStringLiteral("neu\nText"));
  QTest::mouseClick(w.c.SpeedButton4, Qt::LeftButton);
  QCOMPARE(listener.Changes(in), QStringLiteral("update 0 \"eins\\r\\nzwei\" \"neu\\r\\nText\""));

  QTest::keyClicks(in, "ab");  // at the end, where the paste left the caret
  QCOMPARE(listener.Changes(in), QStringLiteral("insert 9 \"a\"; insert 10 \"b\""));
  QTest::keyClick(in, Qt::Key_Backspace);
  QCOMPARE(listener.Changes(in), QStringLiteral("remove 10 \"b\""));

  QTest::keyClick(in, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(in, Qt::Key_Left, Qt::ShiftModifier);
  QCOMPARE(listener.LastSelection(in), std::make_pair(8, 10));
  int from = -1, to = -1;
  Accessible(in)->textInterface()->selection(0, &from, &to);
  QCOMPARE(std::make_pair(from, to), std::make_pair(8, 10));
  QCOMPARE(listener.Changes(in), QString());

  QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);  // the Backspace undone
  QCOMPARE(Text(in), QStringLiteral("neu\r\nTextab"));
  QCOMPARE(listener.Changes(in), QStringLiteral("insert 10 \"b\""));
  QCOMPARE(listener.Changes(out), QString());
}

void AccessibilityTest::editableText_data() {
  QTest::addColumn<QString>("edit");  // insert, delete or replace
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("end");  // not for insert
  QTest::addColumn<QString>("with");
  QTest::addColumn<QString>("result");  // from "ab\r\ncd"
  QTest::addColumn<QString>("told");    // the change's event
  QTest::addColumn<QString>("undone");  // the undo's event
  auto row = [](const char* name, const char* edit, int start, int end, const QString& with, const char* result,
                const char* told, const char* undone) {
    QTest::newRow(name) << QString::fromLatin1(edit) << start << end << with << QString::fromLatin1(result)
                        << QString::fromLatin1(told) << QString::fromLatin1(undone);
  };
  row("insert in a line", "insert", 1, 0, "X", "aXb\r\ncd", R"(insert 1 "X")", R"(remove 1 "X")");
  row("insert a break, as CR LF", "insert", 1, 0, "\n", "a\r\nb\r\ncd", R"(insert 1 "\r\n")", R"(remove 1 "\r\n")");
  row("insert past the end", "insert", 99, 0, "!", "ab\r\ncd!", R"(insert 6 "!")", R"(remove 6 "!")");
  row("insert before the start", "insert", -3, 0, "!", "!ab\r\ncd", R"(insert 0 "!")", R"(remove 0 "!")");
  row("delete a break", "delete", 2, 4, "", "abcd", R"(remove 2 "\r\n")", R"(insert 2 "\r\n")");
  row("delete the range backwards", "delete", 4, 2, "", "abcd", R"(remove 2 "\r\n")", R"(insert 2 "\r\n")");
  row("delete past the end", "delete", 4, 99, "", "ab\r\n", R"(remove 4 "cd")", R"(insert 4 "cd")");
  row("replace a word", "replace", 0, 2, "xyz", "xyz\r\ncd", R"(update 0 "ab" "xyz")", R"(update 0 "xyz" "ab")");
  row("replace with a character outside the code page", "replace", 5, 6, QStringLiteral("\u03A9"), "ab\r\nc?",
      R"(update 5 "d" "?")", R"(update 5 "?" "d")");
  row("insert ends at a NUL, as a paste does", "insert", 1, 0, QStringLiteral("X") + QChar(0) + QStringLiteral("Y"),
      "aXb\r\ncd", R"(insert 1 "X")", R"(remove 1 "X")");
}

void AccessibilityTest::editableText() {
  QFETCH(QString, edit);
  QFETCH(int, start);
  QFETCH(int, end);
  QFETCH(QString, with);
  QFETCH(QString, result);
  QFETCH(QString, told);
  QFETCH(QString, undone);
  TextArea area;
  area.setPlainText(QStringLiteral("ab\ncd"));
  Listener listener{&area};
  QAccessibleEditableTextInterface* editable = Accessible(&area)->editableTextInterface();
  QVERIFY(editable);
  if (edit == QLatin1String("insert"))
    editable->insertText(start, with);
  else if (edit == QLatin1String("delete"))
    editable->deleteText(start, end);
  else
    editable->replaceText(start, end, with);
  QCOMPARE(Text(&area), result);
  QCOMPARE(listener.Changes(&area), told);
  area.undo();
  QCOMPARE(Text(&area), QStringLiteral("ab\r\ncd"));
  QCOMPARE(listener.Changes(&area), undone);
}

void AccessibilityTest::oneCommandsChanges_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("after");
  QTest::addColumn<ChangeList>("changes");
  QTest::addColumn<QString>("told");
  auto row = [](const char* name, const char* before, const char* after, ChangeList changes, const char* told) {
    QTest::newRow(name) << QString::fromLatin1(before) << QString::fromLatin1(after) << changes
                        << QString::fromLatin1(told);
  };
  // {pos, removed, inserted, removed text}
  row("a removal before what was inserted", "ab", "bX", {{2, 0, 1, ""}, {0, 1, 0, "a"}},
      R"(insert 2 "X"; remove 0 "a")");
  row("a move: inserted, then removed from its old place", "abcd", "bcad", {{3, 0, 1, ""}, {0, 1, 0, "a"}},
      R"(insert 3 "a"; remove 0 "a")");
  row("part of what was inserted removed again", "ab", "aXZb", {{1, 0, 3, ""}, {2, 1, 0, "Y"}},
      R"(insert 1 "XYZ"; remove 2 "Y")");
  row("an insert before a replacement", "abc", "ZaQQc", {{1, 1, 2, "b"}, {0, 0, 1, ""}},
      R"(update 1 "b" "QQ"; insert 0 "Z")");
}

// The notices of a command that made several changes: each tells of the text at its own change,
// not of the text after the last.
void AccessibilityTest::oneCommandsChanges() {
  QFETCH(QString, before);
  QFETCH(QString, after);
  QFETCH(ChangeList, changes);
  QFETCH(QString, told);
  TextArea area;
  area.setPlainText(after);
  Listener listener{&area};
  listener.Pretend(&area, before);
  zeilomat::ui::AccessibleTextChanged(&area, changes);
  QCOMPARE(listener.Changes(&area), told);
}

void AccessibilityTest::characterBoxes() {
  ShownWindow w;
  TextArea* in = w.c.MemoIn;
  in->setPlainText(QStringLiteral("iW\nWi"));
  QAccessibleTextInterface* text = Accessible(in)->textInterface();
  const QRect i = text->characterRect(0), wide = text->characterRect(1), below = text->characterRect(4);
  QVERIFY2(wide.x() > i.x(), "the second character is right of the first");
  QVERIFY2(wide.width() > 1, "a W is wider than a caret");
  QVERIFY2(below.y() > wide.y(), "a character of line 2 is below line 1");
  QCOMPARE(below.x(), i.x());
  // On the screen: the box's middle is that character's place.
  QCOMPARE(text->offsetAtPoint(wide.topLeft() + QPoint(1, wide.height() / 2)), 1);
  QCOMPARE(text->offsetAtPoint(below.topLeft() + QPoint(1, below.height() / 2)), 4);
}

void AccessibilityTest::textUnits_data() {
  QTest::addColumn<QString>("where");  // at, before or after
  QTest::addColumn<int>("boundary");
  QTest::addColumn<int>("offset");
  QTest::addColumn<int>("start");  // in "ab cd\r\nef"
  QTest::addColumn<int>("end");
  const int c = QAccessible::CharBoundary, w = QAccessible::WordBoundary, l = QAccessible::LineBoundary;
  auto row = [](const char* name, const char* where, int boundary, int offset, int start, int end) {
    QTest::newRow(name) << QString::fromLatin1(where) << boundary << offset << start << end;
  };
  row("character", "at", c, 0, 0, 1);
  row("a break is one character", "at", c, 5, 5, 7);
  row("inside a break", "at", c, 6, 5, 7);
  row("character after is the break", "after", c, 4, 5, 7);
  row("character before a line is the break", "before", c, 7, 5, 7);
  row("character after the break", "after", c, 5, 7, 8);
  row("nothing at the end", "at", c, 9, 9, 9);
  row("nothing before the start", "before", c, 0, 0, 0);
  row("word", "at", w, 1, 0, 2);
  row("a blank on its own", "at", w, 2, 2, 3);
  row("a break at a line's end", "at", w, 5, 5, 7);
  row("word after is the blank", "after", w, 0, 2, 3);
  row("word before", "before", w, 3, 2, 3);
  row("word after the last of a line", "after", w, 3, 5, 7);
  row("word of the last line", "at", w, 8, 7, 9);
  row("line with its break", "at", l, 3, 0, 7);
  row("line from inside its break", "at", l, 6, 0, 7);
  row("line after", "after", l, 0, 7, 9);
  row("line before", "before", l, 8, 0, 7);
  row("no line after the last", "after", l, 8, 9, 9);
  row("no line before the first", "before", l, 2, 0, 0);
}

void AccessibilityTest::textUnits() {
  QFETCH(QString, where);
  QFETCH(int, boundary);
  QFETCH(int, offset);
  QFETCH(int, start);
  QFETCH(int, end);
  TextArea area;
  area.setPlainText(QStringLiteral("ab cd\nef"));
  QAccessibleTextInterface* text = Accessible(&area)->textInterface();
  const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
  int s = -1, e = -1;
  const QString unit = where == QLatin1String("at")       ? text->textAtOffset(offset, type, &s, &e)
                       : where == QLatin1String("before") ? text->textBeforeOffset(offset, type, &s, &e)
                                                          : text->textAfterOffset(offset, type, &s, &e);
  QCOMPARE(std::make_pair(s, e), std::make_pair(start, end));
  QCOMPARE(unit, QStringLiteral("ab cd\r\nef").mid(start, end - start));
}

// In UTF-8 text a screen reader counts UTF-16 units: an emoji with its modifier is four, one
// character, and an edit is told where it lies in those units.
void AccessibilityTest::utf8Offsets() {
  TextArea area;
  area.setEncoding(QStringLiteral("UTF-8"));
  area.setEngineText("a\xE4\xB8\xAD\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\r\n\xC3\xB6x");
  const QString all = QString::fromUtf8("a\u4E2D\U0001F44D\U0001F3FD\r\n\u00F6x");
  QAccessibleTextInterface* text = Accessible(&area)->textInterface();
  QCOMPARE(text->characterCount(), 10);
  QCOMPARE(text->text(0, 10), all);
  int s = -1, e = -1;
  QCOMPARE(text->textAtOffset(3, QAccessible::CharBoundary, &s, &e), all.mid(2, 4));
  QCOMPARE(std::make_pair(s, e), std::make_pair(2, 6));
  QCOMPARE(text->textAtOffset(4, QAccessible::CharBoundary, &s, &e), all.mid(2, 4));  // inside it
  QCOMPARE(text->textAfterOffset(2, QAccessible::CharBoundary, &s, &e), QStringLiteral("\r\n"));
  QCOMPARE(text->textAtOffset(9, QAccessible::LineBoundary, &s, &e), QString::fromUtf8("\u00F6x"));
  QCOMPARE(std::make_pair(s, e), std::make_pair(8, 10));
  text->setCursorPosition(6);
  QCOMPARE(area.cursorPosition(), std::size_t{12});
  QCOMPARE(text->cursorPosition(), 6);
  text->setSelection(0, 8, 10);
  QCOMPARE(area.selectedText(), QString::fromUtf8("\u00F6x"));
  Listener listener{&area};
  area.setSelection(12, 12);
  QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\u00FC"));
  QApplication::sendEvent(&area, &key);
  QCOMPARE(listener.Changes(&area), QString::fromUtf8("insert 6 \"\u00FC\""));
  QAccessibleEditableTextInterface* editable = Accessible(&area)->editableTextInterface();
  editable->replaceText(1, 2, QString::fromUtf8("\u00E9"));
  QCOMPARE(listener.Changes(&area), QString::fromUtf8("update 1 \"\u4E2D\" \"\u00E9\""));
  QCOMPARE(area.engineText(), std::string("a\xC3\xA9\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\xC3\xBC\r\n\xC3\xB6x"));
  // A drag-move of an emoji before the text ahead of it: its offsets are UTF-16 units of the
  // text as it was before the move.
  area.setEngineText(
      "\xF0\x9F\x91\x8D"
      "abc");
  listener.Changes(&area);
  listener.Pretend(&area, QString::fromUtf8("ab\U0001F44Dc"));
  const ChangeList moved = {{2, 4, 0, "\xF0\x9F\x91\x8D"}, {0, 0, 4, ""}};
  zeilomat::ui::AccessibleTextChanged(&area, moved);
  QCOMPARE(listener.Changes(&area), QString::fromUtf8("update 0 \"ab\U0001F44D\" \"\U0001F44Dab\""));
  area.setEngineText(
      "ab\xF0\x9F\x91\x8D"
      "c");  // and back, to a later place
  listener.Changes(&area);
  listener.Pretend(&area, QString::fromUtf8("\U0001F44Dabc"));
  zeilomat::ui::AccessibleTextChanged(&area, ChangeList{{0, 4, 0, "\xF0\x9F\x91\x8D"}, {2, 0, 4, ""}});
  QCOMPARE(listener.Changes(&area), QString::fromUtf8("update 0 \"\U0001F44Dab\" \"ab\U0001F44D\""));
  // The same bytes read as the code page are other characters: a listener's copy is told so.
  area.setEngineText("\xC3\xB6");
  listener.Changes(&area);
  area.setEncoding(QStringLiteral("windows-1252"));
  QCOMPARE(listener.Changes(&area), QString::fromUtf8("update 0 \"\u00F6\" \"\u00C3\u00B6\""));
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
