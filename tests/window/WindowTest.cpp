// The window as a user meets it: layout, first state, views, the run and the parameter panel.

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

QString Caption(std::string_view cp1252) { return zeilomat::ui::FromEngineText(cp1252); }

bool Shown(QWidget* w) { return !w->isHidden(); }
bool Enabled(QWidget* w) { return w->isEnabledTo(w->parentWidget()); }

struct ViewState {
  bool gb1, gb2, gb3, info;
};

void ExpectView(TFZeilomat& w, ViewState v, const char* where) {
  const std::pair<const char*, bool> boxes[] = {{"GB1", v.gb1}, {"GB2", v.gb2}, {"GB3", v.gb3}, {"GBInfo", v.info}};
  for (auto [name, on] : boxes) {
    auto* box = Control<QGroupBox>(w, name);
    QVERIFY2(Shown(box) == on, qPrintable(QStringLiteral("%1: %2 shown").arg(where, name)));
    QVERIFY2(box->isEnabled() == on, qPrintable(QStringLiteral("%1: %2 enabled").arg(where, name)));
  }
}

const ViewState InputView{true, true, false, false};
const ViewState OutputView{false, false, true, false};
const ViewState InfoView{false, false, false, true};

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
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
};

void WindowTest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");  // width or height -1: sized to its text
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("hint");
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
  row("LabRel", {12, 356, -1, -1}, QStringLiteral("Released: ") + QString::fromUtf8(zeilomat::config::ReleaseDate));
  row("SBInfoback", {440, 344, 81, 26}, {}, "zurück zur Texteingabe");
}

void WindowTest::layout() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(QString, hint);
  TFZeilomat window;
  auto* w = window.findChild<QWidget*>(name);
  QVERIFY2(w, qPrintable("no control named " + name));
  QCOMPARE(w->pos(), geometry.topLeft());
  if (geometry.width() >= 0)
    QCOMPARE(w->size(), geometry.size());
  else
    QCOMPARE(w->size(), w->sizeHint());  // labels are sized to their text
  if (auto* box = qobject_cast<QGroupBox*>(w))
    QCOMPARE(box->title(), text);
  else if (auto* label = qobject_cast<QLabel*>(w))
    QCOMPARE(label->text(), text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    QCOMPARE(button->text(), text);
  QCOMPARE(w->toolTip(), hint);
  if (auto* button = qobject_cast<QToolButton*>(w)) {
    QVERIFY(button->autoRaise());
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY2(!button->icon().isNull(), "every picture button has its picture");
  }
}

void WindowTest::firstState() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  QCOMPARE(w.objectName(), QStringLiteral("FZeilomat"));
  QCOMPARE(w.windowTitle(), ProgramCaption());
  QCOMPARE(w.size(), QSize(543, 390));
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  ExpectView(w, InputView, "start");
  FIND(QComboBox, list, w, "CBAuswahl");
  QCOMPARE(list->currentIndex(), 0);
  FIND(QLabel, lab1, w, "Lab1");
  QCOMPARE(lab1->text(), QStringLiteral("Anzahl der zu löschenden Zeichen:"));
  FIND(QLineEdit, edit1, w, "Edit1");
  QVERIFY(Shown(lab1) && Shown(edit1) && Enabled(edit1));
  FIND(QCheckBox, box, w, "CBlettersize");
  QVERIFY(box->isChecked());
  QVERIFY(!Shown(box));
  FIND(QLabel, count, w, "LTimerCount");
  QVERIFY(!Shown(count));
  for (const char* name : {"Li1", "Li2", "Li3", "Li5", "Li6"}) {
    auto* line = Control<QLabel>(w, name);
    QVERIFY2(line && line->text().isEmpty() && !Shown(line), name);
  }
  FIND(QTimer, timer, w, "Timer1");
  QCOMPARE(timer->interval(), 60);
  QVERIFY(!timer->isActive());
  FIND(TextArea, memoIn, w, "MemoIn");
  QTRY_VERIFY(memoIn->hasFocus());
  QCOMPARE(memoIn->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  FIND(TextArea, memoOut, w, "MemoOut");
  QCOMPARE(memoOut->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Tab order: MemoIn, EditCount, CBAuswahl, Edit1 (the hidden Edit2 and check box are skipped).
  QStringList order;
  QWidget* next = memoIn;
  for (int i = 0; i < 4; ++i, next = next->nextInFocusChain()) {
    while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    order << next->objectName();
  }
  QCOMPARE(order, (QStringList{"MemoIn", "EditCount", "CBAuswahl", "Edit1"}));
}

void WindowTest::operationList() {
  TFZeilomat w;
  FIND(QComboBox, list, w, "CBAuswahl");
  QCOMPARE(list->count(), 19);
  QVERIFY(!list->isEditable());
  QVERIFY(list->maxVisibleItems() >= 19);
  for (int i = 0; i < 19; ++i)
    QCOMPARE(list->itemText(i), Caption(OperationCatalogue[static_cast<std::size_t>(i)].Caption));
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
  const Fields shown[19] = {One,        One,        Two, Two,  One,  One,  Two,  Two,        One,       One,
                            TwoAndCase, TwoAndCase, One, None, None, None, None, OneAndCase, OneAndCase};
  for (int i = 0; i < 19; ++i) {
    const auto& op = OperationCatalogue[static_cast<std::size_t>(i)];
    const Fields f = shown[i];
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
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  FIND(QComboBox, list, w, "CBAuswahl");
  // Go through another operation first so that nothing is left over from the start.
  for (int pick : {10, index}) {
    ChooseOperation(list, pick);
  }
  const std::pair<const char*, bool> controls[] = {
      {"Lab1", text1}, {"Edit1", text1}, {"Lab2", text2}, {"Edit2", text2}, {"CBlettersize", matchCase}};
  for (const auto& [name, on] : controls) {
    auto* c = Control<QWidget>(w, name);
    QVERIFY2(Shown(c) == on && c->isEnabledTo(c->parentWidget()) == on, name);
  }
  FIND(QLabel, lab1, w, "Lab1");
  FIND(QLabel, lab2, w, "Lab2");
  if (text1) {
    QCOMPARE(lab1->text(), label1);
    QCOMPARE(lab1->geometry().right() + 1, 256);
    QCOMPARE(lab1->size(), lab1->sizeHint());
  }
  if (text2) {
    QCOMPARE(lab2->text(), label2);
    QCOMPARE(lab2->geometry().right() + 1, 256);
  }
}

void WindowTest::panelKeepsFieldsAndTick() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  FIND(QComboBox, list, w, "CBAuswahl");
  FIND(QLineEdit, edit1, w, "Edit1");
  FIND(QCheckBox, box, w, "CBlettersize");
  QTest::keyClicks(edit1, "12");
  ChooseOperation(list, 10);
  QCOMPARE(edit1->text(), QStringLiteral("12"));
  QTest::mouseClick(box, Qt::LeftButton);
  QVERIFY(!box->isChecked());
  ChooseOperation(list, 13);
  QVERIFY(!Shown(edit1));
  ChooseOperation(list, 17);
  QVERIFY(Shown(box) && !box->isChecked());
  QCOMPARE(edit1->text(), QStringLiteral("12"));
}

void WindowTest::refusedRunShowsMessageThenEmptyOutput() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  FIND(TextArea, memoIn, w, "MemoIn");
  FIND(TextArea, memoOut, w, "MemoOut");
  FIND(QLineEdit, edit1, w, "Edit1");
  FIND(QToolButton, run, w, "SpeedButton1");
  memoIn->setPlainText(QStringLiteral("abc\ndef"));
  QTest::keyClicks(edit1, "abc");

  QString title, text;
  int buttons = -1;
  QMessageBox::Icon icon = QMessageBox::Warning;
  bool outputShownDuringBox = false;
  auto seen = std::make_shared<bool>(false);
  AnswerNextModal(
      [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        outputShownDuringBox = !Control<QGroupBox>(w, "GB3")->isHidden();
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));
        box->buttons().first()->click();
      },
      seen);
  QTest::mouseClick(run, Qt::LeftButton);
  QVERIFY(*seen);
  QCOMPARE(title, ProgramCaption());
  QCOMPARE(text, QStringLiteral("Bitte geben Sie eine Zahl zwischen 0 und 1000 ein!\n"
                                "[ Debuginfo: (except) Kein Integer-Wert ]"));
  QCOMPARE(icon, QMessageBox::NoIcon);
  QCOMPARE(buttons, 1);
  QVERIFY(outputShownDuringBox);
  ExpectView(w, OutputView, "after a refused run");
  QCOMPARE(memoOut->toPlainText(), QString());
  QTRY_COMPARE(w.focusWidget(), memoOut);  // the window may not be active again yet after the box

  // Back: input and parameters as they were.
  QTest::keyClick(memoOut, Qt::Key_Escape);
  ExpectView(w, InputView, "back");
  QCOMPARE(memoIn->toPlainText(), QStringLiteral("abc\ndef"));
  QCOMPARE(edit1->text(), QStringLiteral("abc"));
}

void WindowTest::runOnEmptyInputLeavesClipboard() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  FIND(QLineEdit, edit1, w, "Edit1");
  FIND(QToolButton, run, w, "SpeedButton1");
  FIND(QToolButton, back, w, "SBback");
  FIND(TextArea, memoOut, w, "MemoOut");
  QTest::keyClicks(edit1, "2");
  QTest::mouseClick(run, Qt::LeftButton);
  ExpectView(w, OutputView, "after the run");
  QVERIFY(memoOut->toPlainText().isEmpty());
  QTest::mouseClick(back, Qt::LeftButton);
  ExpectView(w, InputView, "back");
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

void WindowTest::backCopiesEditedOutput() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  FIND(TextArea, memoIn, w, "MemoIn");
  FIND(TextArea, memoOut, w, "MemoOut");
  FIND(QLineEdit, edit1, w, "Edit1");
  FIND(QToolButton, run, w, "SpeedButton1");
  FIND(QToolButton, back, w, "SBback");
  FIND(QComboBox, list, w, "CBAuswahl");
  memoIn->setPlainText(QStringLiteral("eins\nzwei"));
  ChooseOperation(list, 4);
  QTest::keyClicks(edit1, "> ");
  QTest::mouseClick(run, Qt::LeftButton);
  QCOMPARE(memoOut->toPlainText(), QStringLiteral("> eins\n> zwei\n"));
  QTest::keyClicks(memoOut, "!");  // the cursor starts at the beginning
  QTest::mouseClick(back, Qt::LeftButton);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("!> eins\r\n> zwei\r\n"));
  QTRY_VERIFY(memoIn->hasFocus());
  // The next run empties the output first.
  QTest::mouseClick(run, Qt::LeftButton);
  QCOMPARE(memoOut->toPlainText(), QStringLiteral("> eins\n> zwei\n"));
}

void WindowTest::escapeInOutputGoesBack() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  FIND(TextArea, memoIn, w, "MemoIn");
  FIND(TextArea, memoOut, w, "MemoOut");
  FIND(QComboBox, list, w, "CBAuswahl");
  FIND(QToolButton, run, w, "SpeedButton1");
  memoIn->setPlainText(QStringLiteral("b\na"));
  ChooseOperation(list, 16);
  QTest::mouseClick(run, Qt::LeftButton);
  QTRY_VERIFY(memoOut->hasFocus());
  QTest::keyClick(memoOut, Qt::Key_Escape);
  ExpectView(w, InputView, "after Escape");
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\r\nb\r\n"));
  QVERIFY(w.isVisible());
}

void WindowTest::escapeInInputClosesWindow() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  FIND(TextArea, memoIn, w, "MemoIn");
  memoIn->setPlainText(QStringLiteral("not saved, not asked"));
  QTest::keyClick(memoIn, Qt::Key_A);
  QVERIFY(w.isVisible());
  QTest::keyClick(memoIn, Qt::Key_Escape);
  QVERIFY(!w.isVisible());
}

void WindowTest::infoViewAndBack() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  FIND(QToolButton, info, w, "SpeedButton2");
  FIND(QTimer, timer, w, "Timer1");
  FIND(QToolButton, back, w, "SBInfoback");
  QTest::mouseClick(info, Qt::LeftButton);
  ExpectView(w, InfoView, "info");
  QVERIFY(timer->isActive());
  for (const char* name : {"Li1", "Li2", "Li3", "Li5", "Li6"}) QVERIFY(Shown(Control<QLabel>(w, name)));
  QVERIFY(!Shown(back));
  w.SBInfobackClick();
  ExpectView(w, InputView, "back from info");
  QVERIFY2(timer->isActive(), "leaving the view does not stop the animation");
}

void WindowTest::lineModel_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("output");  // kind 5 with "|": every line the engine saw ends in "|"
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("break at end gives no extra line") << "a\n"
                                                    << "a|\n";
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
  QTest::newRow("no-break space stays") << QStringLiteral("a\u00A0b") << QStringLiteral("a\u00A0b|\n");
  QTest::newRow("character outside the code page") << QStringLiteral("\u03A9\U0001F600") << "??|\n";
  QTest::newRow("5000 characters cut to 4096")
      << QString(5000, QLatin1Char('x')) << QString(4096, QLatin1Char('x')) + "|\n";
}

void WindowTest::lineModel() {
  QFETCH(QString, input);
  QFETCH(QString, output);
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  FIND(TextArea, memoIn, w, "MemoIn");
  FIND(TextArea, memoOut, w, "MemoOut");
  FIND(QComboBox, list, w, "CBAuswahl");
  FIND(QLineEdit, edit1, w, "Edit1");
  FIND(QToolButton, paste, w, "SpeedButton4");
  FIND(QToolButton, run, w, "SpeedButton1");
  QGuiApplication::clipboard()->setText(input);
  QTest::mouseClick(paste, Qt::LeftButton);
  ChooseOperation(list, 5);
  edit1->setText(QStringLiteral("|"));
  QTest::mouseClick(run, Qt::LeftButton);
  QCOMPARE(AreaText(memoOut), QString(output).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void WindowTest::everyByteSurvivesPasteRunAndCopy() {
  // Every byte but NUL, CR and LF, through the clipboard, a run and back to the clipboard.
  std::string bytes;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') bytes.push_back(static_cast<char>(b));
  const QString text = zeilomat::ui::FromEngineText(bytes);
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  FIND(QComboBox, list, w, "CBAuswahl");
  FIND(QLineEdit, edit1, w, "Edit1");
  QGuiApplication::clipboard()->setText(text);
  w.SpeedButton4Click();
  ChooseOperation(list, 5);
  edit1->setText(QStringLiteral("end"));
  w.SpeedButton1Click();
  w.SBbackClick();
  QCOMPARE(zeilomat::ui::ToEngineText(QGuiApplication::clipboard()->text()), bytes + "end\r\n");
}

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
