// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The window as a user meets it: layout, first state, views, the run and the parameter panel.

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "WindowTestSupport.h"
#include "engine/Cp1252.h"
#include "engine/Operations.h"
#include "ui/TextBridge.h"

using zeilomat::OperationCatalogue;

namespace {

// Turns the catalogue's code page bytes into the text a widget holds, through the program's own
// bridge, so umlauts in captions and labels compare as characters and not as bytes.
QString Caption(std::string_view cp1252) { return zeilomat::ui::FromEngineText(cp1252); }

// Asks for the control's own hidden flag. isVisible() would also be false for a control whose box
// is hidden or whose window is not shown, and could not tell the two cases apart.
bool Shown(QWidget* w) { return !w->isHidden(); }
// Looks at the control's own enabled state: with the parent as the limit, a disabled box around
// the control does not count.
bool Enabled(QWidget* w) { return w->isEnabledTo(w->parentWidget()); }

// One flag per group box; ExpectView reads it both as shown and as enabled. The constants below
// fill it by position, so the order of the members matters.
struct ViewState {
  bool gb1, gb2, gb3, info;
};

// Checks that the boxes that are shown are also the ones that are enabled, so that no control of a
// covered view can still react. A failing QVERIFY2 returns from this helper only: the failure is
// recorded, but the calling test runs on. The step's name in `where` goes into the message to tell
// several calls in one test apart.
void ExpectView(const Controls& c, ViewState v, const char* where) {
  const std::tuple<const char*, QGroupBox*, bool> boxes[] = {
      {"GB1", c.GB1, v.gb1}, {"GB2", c.GB2, v.gb2}, {"GB3", c.GB3, v.gb3}, {"GBInfo", c.GBInfo, v.info}};
  for (auto [name, box, on] : boxes) {
    QVERIFY2(Shown(box) == on, qPrintable(QStringLiteral("%1: %2 shown").arg(where, name)));
    QVERIFY2(box->isEnabled() == on, qPrintable(QStringLiteral("%1: %2 enabled").arg(where, name)));
  }
}

// The input view is the one made of two boxes. GB1 starts at y 5 and GB2 ends at 269 + 116 = 385,
// which is the area that GB3 or GBInfo fills alone with 5 + 380.
const ViewState InputView{true, true, false, false};
const ViewState OutputView{false, false, true, false};
const ViewState InfoView{false, false, false, true};

}  // namespace

// Each test builds a window of its own, so fields and views do not carry over from one to the
// next. The clipboard belongs to the whole process and does carry over, which is why init() resets
// it.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function and each data row. The known text lets a test
  // prove that the clipboard was not written, as runOnEmptyInputLeavesClipboard does.
  void init() { QGuiApplication::clipboard()->setText(QStringLiteral("untouched")); }

  void layout_data();
  void layout();
  void firstState();
  void operationList();
  void panel_data();
  void panel();
  void panelKeepsFieldsAndTick();
  void refusedRunShowsMessageThenEmptyOutput();
  void runOnEmptyInputLeavesClipboard();
  void backCopiesEditedOutput();
  void escapeInOutputGoesBack();
  void escapeInInputClosesWindow();
  void infoViewAndBack();
  void lineModel_data();
  void lineModel();
  void everyByteSurvivesPasteRunAndCopy();
  void accessibleNames();
  void pastesKeepABoundedUndoHistory();
};

// One row per control, found by its object name. Positions are relative to the parent widget, so
// MemoIn and MemoOut can both stand at 10,20.
void WindowTest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");  // width or height -1: sized to its text
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("hint");
  // An empty hint is an expectation too: layout() compares the tool tip in each row, so a control
  // without a hint here must have none. An empty text counts for boxes, labels and buttons, but is
  // not looked at for fields and areas.
  auto row = [](const char* name, QRect g, const QString& text = {}, const QString& hint = {}) {
    QTest::newRow(name) << QString::fromLatin1(name) << g << text << hint;
  };
  row("GB1", {5, 5, 532, 252}, " Texteingabe : ");
  row("GB2", {5, 269, 532, 116}, " Bearbeitungsmethode : ");
  row("GB3", {5, 5, 532, 380}, " Textausgabe : ");
  row("GBInfo", {5, 5, 532, 380}, " Programminfo :  ");
  row("MemoIn", {10, 20, 511, 189});
  row("SpeedButton3", {10, 216, 79, 24}, "from file", "Textdatei laden");
  row("SpeedButton4", {96, 216, 89, 24}, "copy from", "Text aus der Zwischenablage einfügen");
  row("SpeedButton7", {192, 216, 73, 24}, "copy to", "Text in der Zwischenablage einfügen");
  // A QRect built with width -1 still returns 280,222 as its top left corner, so the position is
  // checked while the size is left to the label's text and font.
  row("Label3", {280, 222, -1, -1}, "#Zeichen:");
  row("EditCount", {344, 218, 73, 21});
  row("SpeedButton5", {424, 216, 23, 24}, {}, "Zu zählende Zeichen aus der Zwischenablage einfügen");
  row("LCount", {456, 222, -1, -1}, "0 Zeichen");
  row("CBAuswahl", {8, 20, 425, 21});
  row("CBlettersize", {456, 21, 57, 17}, "a<A?", "Groß- und Kleinschreibung beachten?");
  row("SpeedButton2", {440, 48, 81, 24}, {}, "Programminfo");
  row("Edit1", {264, 50, 161, 21});
  row("SpeedButton1", {440, 80, 81, 26}, {}, "Bearbeitung starten");
  row("Edit2", {264, 82, 161, 21});
  row("MemoOut", {10, 20, 511, 317});
  row("SpeedButton6", {10, 344, 24, 24}, {}, "neuen Text in einer Textdatei speichern");
  row("Label1", {89, 341, -1, -1}, "[ESC] drückem um zur Texteingabe zurückzukehren");
  row("Label2", {81, 358, -1, -1}, "( Text wird automatisch in die Zwischenablage kopiert )");
  row("SBback", {440, 344, 81, 26}, {}, "zurück zur Texteingabe");
  row("LTimerCount", {32, 24, -1, -1}, "0");
  row("Li1", {76, 52, -1, -1});
  row("Li2", {76, 84, -1, -1});
  row("Li3", {76, 140, -1, -1});
  row("Li5", {76, 204, -1, -1});
  row("Li6", {76, 236, -1, -1});
  row("SBHP", {440, 202, 81, 26}, {}, "Homepage aufrufen");
  row("SBMail", {440, 234, 81, 26}, {}, "E-Mail senden");
  // The date comes from the configuration, so a new release date needs no change in this row.
  row("LabRel", {12, 356, -1, -1}, QStringLiteral("Released: ") + QString::fromUtf8(zeilomat::config::ReleaseDate));
  row("SBInfoback", {440, 344, 81, 26}, {}, "zurück zur Texteingabe");
}

// Works on a window that is never shown: positions, sizes and texts must be right after
// construction alone.
void WindowTest::layout() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(QString, hint);
  TFZeilomat window;
  // The search goes through all levels of children by object name, so renaming a control in the
  // window breaks its row here.
  auto* w = window.findChild<QWidget*>(name);
  QVERIFY2(w, qPrintable("no control named " + name));
  QCOMPARE(w->pos(), geometry.topLeft());
  if (geometry.width() >= 0)
    QCOMPARE(w->size(), geometry.size());
  else
    QCOMPARE(w->size(), w->sizeHint());  // labels are sized to their text
  // A check box is a QAbstractButton as well, so CBlettersize has its text compared in the last
  // branch. Line edits, the combo box and the areas match none of the three.
  if (auto* box = qobject_cast<QGroupBox*>(w))
    QCOMPARE(box->title(), text);
  else if (auto* label = qobject_cast<QLabel*>(w))
    QCOMPARE(label->text(), text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    QCOMPARE(button->text(), text);
  QCOMPARE(w->toolTip(), hint);
  if (auto* button = qobject_cast<QToolButton*>(w)) {
    QVERIFY(button->autoRaise());
    // Reached by mouse only, but for the information view's one way back.
    QCOMPARE(button->focusPolicy(), name == QLatin1String("SBInfoback") ? Qt::TabFocus : Qt::NoFocus);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY2(!button->icon().isNull(), "every picture button has its picture");
  }
}

void WindowTest::firstState() {
  ShownWindow w;
  QCOMPARE(w.window.objectName(), QStringLiteral("FZeilomat"));
  QCOMPARE(w.window.windowTitle(), ProgramCaption());
  QCOMPARE(w.window.size(), QSize(543, 390));
  // Equal minimum and maximum sizes mean that the user cannot resize the window, which the fixed
  // coordinates in layout_data() rely on.
  QCOMPARE(w.window.minimumSize(), w.window.maximumSize());
  QVERIFY(!(w.window.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(w.window.windowFlags() & Qt::WindowMinimizeButtonHint);
  ExpectView(w.c, InputView, "start");
  QCOMPARE(w.c.CBAuswahl->currentIndex(), 0);
  QCOMPARE(w.c.Lab1->text(), QStringLiteral("Anzahl der zu löschenden Zeichen:"));
  QVERIFY(Shown(w.c.Lab1) && Shown(w.c.Edit1) && Enabled(w.c.Edit1));
  // The box is ticked although operation 0 hides it: the tick is the default that applies once an
  // operation with a case option is chosen.
  QVERIFY(w.c.CBlettersize->isChecked());
  QVERIFY(!Shown(w.c.CBlettersize));
  QVERIFY(!Shown(w.c.LTimerCount));
  // Shown() reads each label's own flag, so this holds for the lines themselves and not merely
  // because GBInfo is hidden.
  for (QLabel* line : {w.c.Li1, w.c.Li2, w.c.Li3, w.c.Li5, w.c.Li6})
    QVERIFY2(line->text().isEmpty() && !Shown(line), qPrintable(line->objectName()));
  // The interval is in milliseconds. The timer is set up here but starts only when the information
  // view opens, see infoViewAndBack().
  QCOMPARE(w.c.Timer1->interval(), 60);
  QVERIFY(!w.c.Timer1->isActive());
  // Focus arrives through the event loop once the window is active, so the check is repeated
  // instead of made once.
  QTRY_VERIFY(w.c.MemoIn->hasFocus());
  QCOMPARE(w.c.MemoIn->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(w.c.MemoOut->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Tab order: MemoIn, EditCount, CBAuswahl, Edit1 (the hidden Edit2 and check box are skipped).
  QStringList order;
  QWidget* next = w.c.MemoIn;
  // The focus chain also links widgets that Tab does not stop at, such as labels, so the inner
  // loop steps on until the policy includes Tab. It goes by the policy and not by visibility.
  // After each hit the outer loop moves one further, or it would find the same widget again.
  for (int i = 0; i < 4; ++i, next = next->nextInFocusChain()) {
    while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    order << next->objectName();
  }
  QCOMPARE(order, (QStringList{"MemoIn", "EditCount", "CBAuswahl", "Edit1"}));
}

void WindowTest::operationList() {
  TFZeilomat w;
  QComboBox* list = Controls(w).CBAuswahl;
  QCOMPARE(list->count(), 19);
  QVERIFY(!list->isEditable());
  // With room for all 19 rows the list opens without scrolling.
  QVERIFY(list->maxVisibleItems() >= 19);
  // The list index must equal the catalogue index, since the index picked in the list is what
  // selects the operation.
  for (int i = 0; i < 19; ++i)
    QCOMPARE(list->itemText(i), Caption(OperationCatalogue[static_cast<std::size_t>(i)].Caption));
  // The loop takes its expected texts from the catalogue itself. These literals pin the wording,
  // the umlauts after conversion and the leading blank of entry 16, which must not be trimmed.
  QCOMPARE(list->itemText(0), QStringLiteral("#Zeichen am ANFANG jeder Zeile LÖSCHEN"));
  QCOMPARE(list->itemText(16), QStringLiteral(" Zeilen alphabetisch sortieren  (a,b,c,...)"));
  QCOMPARE(list->itemText(18), QStringLiteral("Zeilen löschen, die folgende Zeichenkette NICHT BEINHALTEN"));
}

void WindowTest::panel_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<bool>("text1");      // Lab1 and Edit1 shown
  QTest::addColumn<bool>("text2");      // Lab2 and Edit2 shown
  QTest::addColumn<bool>("matchCase");  // CBlettersize shown
  QTest::addColumn<QString>("label1");
  QTest::addColumn<QString>("label2");
  struct Fields {
    bool text1, text2, matchCase;
  };
  constexpr Fields One{true, false, false}, Two{true, true, false}, TwoAndCase{true, true, true},
      None{false, false, false}, OneAndCase{true, false, true};
  // The position is the operation's index: 2, 3, 6, 7, 10 and 11 take two texts, 13 to 16 take
  // none, and the case option belongs to 10, 11, 17 and 18. A new operation needs an entry at its
  // place here.
  const Fields shown[19] = {One,        One,        Two, Two,  One,  One,  Two,  Two,        One,       One,
                            TwoAndCase, TwoAndCase, One, None, None, None, None, OneAndCase, OneAndCase};
  for (int i = 0; i < 19; ++i) {
    const auto& op = OperationCatalogue[static_cast<std::size_t>(i)];
    const Fields f = shown[i];
    // newRow() reads up to a terminating zero, so Name has to be backed by a zero-terminated
    // string. Labels of fields that stay hidden are passed along but not compared by panel().
    QTest::newRow(op.Name.data()) << i << f.text1 << f.text2 << f.matchCase << Caption(op.Label1) << Caption(op.Label2);
  }
}

void WindowTest::panel() {
  QFETCH(int, index);
  QFETCH(bool, text1);
  QFETCH(bool, text2);
  QFETCH(bool, matchCase);
  QFETCH(QString, label1);
  QFETCH(QString, label2);
  ShownWindow w;
  // Go through another operation first so that nothing is left over from the start.
  for (int pick : {10, index}) {
    ChooseOperation(w.c.CBAuswahl, pick);
  }
  const std::pair<QWidget*, bool> controls[] = {
      {w.c.Lab1, text1}, {w.c.Edit1, text1}, {w.c.Lab2, text2}, {w.c.Edit2, text2}, {w.c.CBlettersize, matchCase}};
  // A hidden control must be disabled as well, and a shown one enabled; both are checked against
  // the control's own state.
  for (const auto& [control, on] : controls)
    QVERIFY2(Shown(control) == on && control->isEnabledTo(control->parentWidget()) == on,
             qPrintable(control->objectName()));
  if (text1) {
    QCOMPARE(w.c.Lab1->text(), label1);
    // QRect::right() is left + width - 1, hence the + 1. The label grows to the left from x = 256,
    // which keeps 8 pixels to Edit1 at 264: a label 200 wide starts at 56.
    QCOMPARE(w.c.Lab1->geometry().right() + 1, 256);
    QCOMPARE(w.c.Lab1->size(), w.c.Lab1->sizeHint());
  }
  if (text2) {
    QCOMPARE(w.c.Lab2->text(), label2);
    QCOMPARE(w.c.Lab2->geometry().right() + 1, 256);
  }
}

// Picks 0, 10, 13 and 17 in turn. Operation 13 hides the field and the check box, and 17 shows
// both again, so the text and the cleared tick have to survive being hidden.
void WindowTest::panelKeepsFieldsAndTick() {
  ShownWindow w;
  QTest::keyClicks(w.c.Edit1, "12");
  ChooseOperation(w.c.CBAuswahl, 10);
  QCOMPARE(w.c.Edit1->text(), QStringLiteral("12"));
  QTest::mouseClick(w.c.CBlettersize, Qt::LeftButton);
  QVERIFY(!w.c.CBlettersize->isChecked());
  ChooseOperation(w.c.CBAuswahl, 13);
  QVERIFY(!Shown(w.c.Edit1));
  ChooseOperation(w.c.CBAuswahl, 17);
  QVERIFY(Shown(w.c.CBlettersize) && !w.c.CBlettersize->isChecked());
  QCOMPARE(w.c.Edit1->text(), QStringLiteral("12"));
}

// Operation 0 expects a number in Edit1, so "abc" makes the run refuse. The output view still
// opens, and stays empty.
void WindowTest::refusedRunShowsMessageThenEmptyOutput() {
  ShownWindow w;
  w.c.MemoIn->setPlainText(QStringLiteral("abc\ndef"));
  QTest::keyClicks(w.c.Edit1, "abc");

  // Filled in while the box is open and compared after it has closed. The start values differ from
  // the expected ones, so a callback that never ran cannot pass for a correct box.
  QString title, text;
  int buttons = -1;
  QMessageBox::Icon icon = QMessageBox::Warning;
  bool outputShownDuringBox = false;
  auto seen = std::make_shared<bool>(false);
  // Has to be set up before the click: the box is modal, so mouseClick() returns only after
  // something has answered it.
  AnswerNextModal(
      [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        // Records the order of steps in the run: the view changes first, then the message appears
        // over it.
        outputShownDuringBox = !w.c.GB3->isHidden();
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));
        // Closes the box and so lets the run, and with it the click below, come to its end.
        box->buttons().first()->click();
      },
      seen);
  QTest::mouseClick(w.c.SpeedButton1, Qt::LeftButton);
  QVERIFY(*seen);
  QCOMPARE(title, ProgramCaption());
  QCOMPARE(text, QStringLiteral("Bitte geben Sie eine Zahl zwischen 0 und 1000 ein!\n"
                                "[ Debuginfo: (except) Kein Integer-Wert ]"));
  QCOMPARE(icon, QMessageBox::NoIcon);
  QCOMPARE(buttons, 1);
  QVERIFY(outputShownDuringBox);
  ExpectView(w.c, OutputView, "after a refused run");
  QCOMPARE(w.c.MemoOut->toPlainText(), QString());
  // focusWidget() names the window's focus child even while the window is inactive, where
  // hasFocus() would be false.
  QTRY_COMPARE(w.window.focusWidget(), w.c.MemoOut);  // the window may not be active again yet after the box

  // Back: input and parameters as they were.
  QTest::keyClick(w.c.MemoOut, Qt::Key_Escape);
  ExpectView(w.c, InputView, "back");
  QCOMPARE(w.c.MemoIn->toPlainText(), QStringLiteral("abc\ndef"));
  QCOMPARE(w.c.Edit1->text(), QStringLiteral("abc"));
}

// An empty result must not replace what the user has on the clipboard, so the text set by init()
// is still there after going back.
void WindowTest::runOnEmptyInputLeavesClipboard() {
  ShownWindow w;
  // A valid number, so that the run is carried out and not refused; the output is empty because
  // the input is.
  QTest::keyClicks(w.c.Edit1, "2");
  QTest::mouseClick(w.c.SpeedButton1, Qt::LeftButton);
  ExpectView(w.c, OutputView, "after the run");
  QVERIFY(w.c.MemoOut->toPlainText().isEmpty());
  QTest::mouseClick(w.c.SBback, Qt::LeftButton);
  ExpectView(w.c, InputView, "back");
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

// Going back copies the output area as it stands, with the user's edits, and not the result the
// run produced.
void WindowTest::backCopiesEditedOutput() {
  ShownWindow w;
  w.c.MemoIn->setPlainText(QStringLiteral("eins\nzwei"));
  ChooseOperation(w.c.CBAuswahl, 4);
  QTest::keyClicks(w.c.Edit1, "> ");
  QTest::mouseClick(w.c.SpeedButton1, Qt::LeftButton);
  // Operation 4 puts Edit1 before each line. The last line gets a break too, although the input
  // ended without one.
  QCOMPARE(w.c.MemoOut->toPlainText(), QStringLiteral("> eins\n> zwei\n"));
  QTest::keyClicks(w.c.MemoOut, "!");  // the cursor starts at the beginning
  QTest::mouseClick(w.c.SBback, Qt::LeftButton);
  // The area reports its text with LF alone, while the clipboard gets CR LF.
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("!> eins\r\n> zwei\r\n"));
  QTRY_VERIFY(w.c.MemoIn->hasFocus());
  // The next run empties the output first.
  QTest::mouseClick(w.c.SpeedButton1, Qt::LeftButton);
  QCOMPARE(w.c.MemoOut->toPlainText(), QStringLiteral("> eins\n> zwei\n"));
}

// Escape takes the same way back as the button: the view changes and the result, here the two
// sorted lines, is on the clipboard.
void WindowTest::escapeInOutputGoesBack() {
  ShownWindow w;
  w.c.MemoIn->setPlainText(QStringLiteral("b\na"));
  ChooseOperation(w.c.CBAuswahl, 16);
  QTest::mouseClick(w.c.SpeedButton1, Qt::LeftButton);
  QTRY_VERIFY(w.c.MemoOut->hasFocus());
  QTest::keyClick(w.c.MemoOut, Qt::Key_Escape);
  ExpectView(w.c, InputView, "after Escape");
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\r\nb\r\n"));
  QVERIFY(w.window.isVisible());
}

void WindowTest::escapeInInputClosesWindow() {
  ShownWindow w;
  w.c.MemoIn->setPlainText(QStringLiteral("not saved, not asked"));
  // An ordinary key leaves the window open and changes the text, so the Escape that follows closes
  // a window with unsaved input and without a question.
  QTest::keyClick(w.c.MemoIn, Qt::Key_A);
  QVERIFY(w.window.isVisible());
  QTest::keyClick(w.c.MemoIn, Qt::Key_Escape);
  QVERIFY(!w.window.isVisible());
}

void WindowTest::infoViewAndBack() {
  ShownWindow w;
  QTest::mouseClick(w.c.SpeedButton2, Qt::LeftButton);
  ExpectView(w.c, InfoView, "info");
  QVERIFY(w.c.Timer1->isActive());
  for (QLabel* line : {w.c.Li1, w.c.Li2, w.c.Li3, w.c.Li5, w.c.Li6})
    QVERIFY2(Shown(line), qPrintable(line->objectName()));
  QVERIFY(!Shown(w.c.SBInfoback));
  // Called directly, since the button is still hidden at this point and a simulated click needs a
  // visible widget.
  w.window.SBInfobackClick();
  ExpectView(w.c, InputView, "back from info");
  QVERIFY2(w.c.Timer1->isActive(), "leaving the view does not stop the animation");
}

void WindowTest::lineModel_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("output");  // kind 5 with "|": every line the engine saw ends in "|"
  // Empty input has no line at all, so not even a lone "|" comes out.
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("break at end gives no extra line") << "a\n"
                                                    << "a|\n";
  // A break ends a line and does not separate two: "a\n\n" is the line "a" and one empty line,
  // which makes two marks and not three.
  QTest::newRow("two breaks at end give one empty line") << "a\n\n"
                                                         << "a|\n|\n";
  QTest::newRow("blanks and tabs reach the engine") << " \tx "
                                                    << " \tx |\n";
  // A lone CR or LF that reaches the area (by pasting) splits the line, as it does in a file.
  QTest::newRow("lone CR splits") << "a\rb"
                                  << "a|\nb|\n";
  QTest::newRow("lone LF splits") << "a\nb"
                                  << "a|\nb|\n";
  QTest::newRow("CR LF is one break") << "a\r\nb"
                                      << "a|\nb|\n";
  // U+00A0 has a place of its own in the code page and must not turn into an ordinary blank on the
  // way through the area.
  QTest::newRow("no-break space stays") << QStringLiteral("a\u00A0b") << QStringLiteral("a\u00A0b|\n");
  // The second character takes two UTF-16 units but counts as one character, so the two characters
  // give two question marks and not three.
  QTest::newRow("character outside the code page") << QStringLiteral("\u03A9\U0001F600") << "??|\n";
  // The cut comes before the operation: 904 characters are dropped, then "|" is added, so the line
  // that comes out has 4097 characters.
  QTest::newRow("5000 characters cut to 4096")
      << QString(5000, QLatin1Char('x')) << QString(4096, QLatin1Char('x')) + "|\n";
}

// Sends the input through the paste button, so that it passes the same conversion as a user's
// text, then lets operation 5 append "|" to each line the engine received.
void WindowTest::lineModel() {
  QFETCH(QString, input);
  QFETCH(QString, output);
  ShownWindow w;
  QGuiApplication::clipboard()->setText(input);
  QTest::mouseClick(w.c.SpeedButton4, Qt::LeftButton);
  ChooseOperation(w.c.CBAuswahl, 5);
  w.c.Edit1->setText(QStringLiteral("|"));
  QTest::mouseClick(w.c.SpeedButton1, Qt::LeftButton);
  // The table writes breaks as "\n" to stay readable; AreaText() delivers CR LF.
  QCOMPARE(AreaText(w.c.MemoOut), QString(output).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void WindowTest::everyByteSurvivesPasteRunAndCopy() {
  // Every byte but NUL, CR and LF, through the clipboard, a run and back to the clipboard.
  std::string bytes;
  // This leaves 253 bytes in a single line. Among them are codes to which Windows-1252 assigns no
  // character, such as 0x81, and controls such as the form feed, which must neither be lost nor
  // split the line.
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') bytes.push_back(static_cast<char>(b));
  const QString text = zeilomat::ui::FromEngineText(bytes);
  ShownWindow w;
  QGuiApplication::clipboard()->setText(text);
  w.window.SpeedButton4Click();
  ChooseOperation(w.c.CBAuswahl, 5);
  w.c.Edit1->setText(QStringLiteral("end"));
  w.window.SpeedButton1Click();
  w.window.SBbackClick();
  // "end" appears once, at the very end, which shows that the engine saw all the bytes as one
  // line.
  QCOMPARE(zeilomat::ui::ToEngineText(QGuiApplication::clipboard()->text()), bytes + "end\r\n");
}

// What a screen reader announces: a picture button's hint, a field's label as it reads now, an
// area's box.
void WindowTest::accessibleNames() {
  ShownWindow w;
  auto name = [](QWidget* widget) {
    // Without an accessible interface the fixed text makes the comparison fail with a readable
    // message, instead of a null pointer being followed.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Name) : QStringLiteral("no interface");
  };
  for (const char* id :
       {"SpeedButton1", "SpeedButton2", "SpeedButton5", "SpeedButton6", "SBback", "SBInfoback", "SBHP", "SBMail"}) {
    auto* button = Control<QToolButton>(w.window, id);
    QCOMPARE(name(button), button->toolTip());
  }
  // This button has a text of its own, and that text is announced in place of its hint "Textdatei
  // laden".
  QCOMPARE(name(w.c.SpeedButton3), QStringLiteral("from file"));
  QCOMPARE(name(w.c.EditCount), QStringLiteral("#Zeichen:"));
  // The box title is " Texteingabe : "; the blanks and the colon are left out of the announced
  // name.
  QCOMPARE(name(w.c.MemoIn), QStringLiteral("Texteingabe"));
  QCOMPARE(name(w.c.MemoOut), QStringLiteral("Textausgabe"));
  // Both operations show two fields. The second pick checks that the names follow the labels when
  // the operation changes and are not fixed at the first one.
  for (int operation : {6, 2}) {
    ChooseOperation(w.c.CBAuswahl, operation);
    QCOMPARE(name(w.c.Edit1), Caption(OperationCatalogue[static_cast<std::size_t>(operation)].Label1));
    QCOMPARE(name(w.c.Edit2), Caption(OperationCatalogue[static_cast<std::size_t>(operation)].Label2));
  }
}

// Fourteen pastes of 5 MiB pass the input area's bound of 64 MiB: the first ones can no longer be
// undone, and memory stays bounded.
void WindowTest::pastesKeepABoundedUndoHistory() {
  ShownWindow w;
  // 5 << 20 is 5242880 characters. The two texts take turns so that each paste really changes the
  // area.
  const QString texts[] = {QString(5 << 20, QLatin1Char('a')), QString(5 << 20, QLatin1Char('b'))};
  for (int i = 0; i < 14; ++i) {
    QGuiApplication::clipboard()->setText(texts[i % 2]);
    w.window.SpeedButton4Click();
  }
  QVERIFY(w.c.MemoIn->store().UndoBytes() <= zeilomat::TextStore::DefaultUndoLimit);
  w.c.MemoIn->setFocus();
  // As many undo steps as there were pastes. With a complete history this would lead back to the
  // empty area and a size of 0.
  for (int i = 0; i < 14; ++i) QTest::keyClick(w.c.MemoIn, Qt::Key_Z, Qt::ControlModifier);
  // The size of exactly one paste also shows that the button replaces the area's text and does not
  // add to it.
  QCOMPARE(w.c.MemoIn->store().Size(), std::size_t{5} << 20);  // not back to the empty start
  // Proves that some of the undo steps took effect; without any undo the size above would be the
  // same.
  QVERIFY(w.c.MemoIn->store().CanRedo());
}

// Supplies main() with the QApplication that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
