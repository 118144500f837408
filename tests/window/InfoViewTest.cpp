// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The information view: the typewriter schedule, its counter, the homepage and mail buttons.

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <array>

#include "WindowTestSupport.h"
#include "ZeilomatConfig.h"
#include "ui/InfoSchedule.h"

using zeilomat::ui::InfoSchedule;

namespace {

// Catches what the buttons hand to the desktop's opener.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // In the order of the clicks, so buttonsOpenAddresses reads index 0 as the homepage and index 1
  // as the mail address.
  QList<QUrl> urls;
 public slots:
  // QDesktopServices calls the registered handler by its name through the meta-object, so this has
  // to stay a slot called "open" that takes one QUrl.
  void open(const QUrl& url) { urls << url; }
};

struct Info {
  QLabel* counter;
  QTimer* timer;
  QList<QLabel*> lines;
  QLabel* release;
  QToolButton *homepage, *mail, *back;
};

}  // namespace

// The tests drive the window in two ways: most stop Timer1 and call its handler themselves, which
// makes the state after n ticks exact, while two leave ticks to the running timer. Expected
// checkpoints come from InfoSchedule, whose own rule is tested against fixed numbers first.
class InfoViewTest : public QObject {
  Q_OBJECT

 private slots:
  void scheduleFollowsTheRule_data();
  void scheduleFollowsTheRule();
  void animationByTicks();
  void secondVisitShowsFinishedPage();
  void ticksRunWhileABoxIsOpen();
  void buttonsOpenAddresses();
  void realTimerRunsTheWholeAnimationOnce();
  void keyboardLeavesTheView_data();
  void keyboardLeavesTheView();

 private:
  static bool Find(TFZeilomat& w, Info& info);
  // Calls the timer's handler directly, so the ticks need no event loop and also run while the
  // timer is stopped.
  static void Tick(TFZeilomat& w, int times) {
    for (int i = 0; i < times; ++i) w.Timer1Timer();
  }
  // Opens the view and drives its ticks at once, as many as the configured texts take.
  static void FinishAnimation(TFZeilomat& w, Info& info) {
    w.SpeedButton2Click();
    info.timer->stop();
    // The counter shows "_" once the last tick has run. The bound of 100000 ends the loop if that
    // never happens, and the checks in the calling test then fail instead of the program hanging.
    for (int i = 0; i < 100000 && info.counter->text() != QLatin1String("_"); ++i) w.Timer1Timer();
  }
};

// Appends to info.lines, so each Info is filled once. A control that is not found gives false, and
// the callers' QVERIFY then ends the test before a null pointer is used.
bool InfoViewTest::Find(TFZeilomat& w, Info& info) {
  info.counter = Control<QLabel>(w, "LTimerCount");
  info.timer = Control<QTimer>(w, "Timer1");
  // The names skip from Li3 to Li5, so lines[3] is Li5 and lines[4] is Li6.
  for (const char* name : {"Li1", "Li2", "Li3", "Li5", "Li6"}) info.lines << Control<QLabel>(w, name);
  info.release = Control<QLabel>(w, "LabRel");
  info.homepage = Control<QToolButton>(w, "SBHP");
  info.mail = Control<QToolButton>(w, "SBMail");
  info.back = Control<QToolButton>(w, "SBInfoback");
  return info.counter && info.timer && !info.lines.contains(nullptr) && info.release && info.homepage && info.mail &&
         info.back;
}

void InfoViewTest::scheduleFollowsTheRule_data() {
  QTest::addColumn<QList<int>>("lengths");
  QTest::addColumn<QList<int>>("starts");
  QTest::addColumn<QList<int>>("reveals");  // release date, homepage, mail, back, final tick
  // A line starts three ticks after the one before it is typed: 0, 0+11+3=14, 14+11+3=28,
  // 28+32+3=63, 63+30+3=96. The last line ends at 96+31=127, the release date follows two later at
  // 129, then come steps of 3, 3, 3 and 1.
  QTest::newRow("standard lengths") << QList<int>{11, 11, 32, 30, 31} << QList<int>{0, 14, 28, 63, 96}
                                    << QList<int>{129, 132, 135, 138, 139};
  // The same rule with short lines, so that a schedule with the standard numbers built in would
  // fail: 23+4=27 ends the last line and 29 shows the release date.
  QTest::newRow("other lengths") << QList<int>{3, 1, 5, 2, 4} << QList<int>{0, 6, 10, 18, 23}
                                 << QList<int>{29, 32, 35, 38, 39};
}

void InfoViewTest::scheduleFollowsTheRule() {
  QFETCH(QList<int>, lengths);
  QFETCH(QList<int>, starts);
  QFETCH(QList<int>, reveals);
  const InfoSchedule s = InfoSchedule::For({lengths[0], lengths[1], lengths[2], lengths[3], lengths[4]});
  QCOMPARE(QList<int>(s.start.begin(), s.start.end()), starts);
  QCOMPARE((QList<int>{s.ReleaseTick(), s.HomepageTick(), s.MailTick(), s.BackTick(), s.FinalTick()}), reveals);
}

// The lines of the configured texts, so that a packager's own author or addresses keep the
// checkpoints right; the schedule's rule itself is held to fixed numbers above.
std::array<QString, 5> ConfiguredLines() {
  using namespace zeilomat::config;
  return {QStringLiteral("ZeiLo-Matik"), QStringLiteral("Version ") + QString::fromUtf8(Version),
          QStringLiteral("programmiert von ") + QString::fromUtf8(AuthorName),
          QStringLiteral("Homepage: ") + QString::fromUtf8(HomepageAddress),
          QStringLiteral("E-Mail: ") + QString::fromUtf8(MailAddress)};
}

InfoSchedule ConfiguredSchedule() {
  std::array<int, 5> lengths{};
  const std::array<QString, 5> lines = ConfiguredLines();
  // Counts the QString's characters and not the UTF-8 bytes of the configuration, so an umlaut in
  // an author's name takes one tick.
  for (std::size_t i = 0; i < 5; ++i) lengths[i] = static_cast<int>(lines[i].size());
  return InfoSchedule::For(lengths);
}

void InfoViewTest::animationByTicks() {
  const std::array<QString, 5> texts = ConfiguredLines();
  const InfoSchedule s = ConfiguredSchedule();
  const std::array<int, 5>& lengths = s.length;
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  Info info;
  QVERIFY(Find(w, info));
  w.SpeedButton2Click();
  QVERIFY(info.timer->isActive());
  // Stopped before the event loop runs again, since a real timeout would add a tick that `done`
  // does not know of.
  info.timer->stop();  // the test drives the ticks itself
  for (QLabel* line : info.lines) QVERIFY(!line->isHidden() && line->text().isEmpty());
  QCOMPARE(info.counter->text(), QStringLiteral("0"));

  int done = 0;  // ticks so far
  // Takes an absolute tick count and runs only the difference to `done`. The targets must
  // therefore rise from call to call; a smaller one would run nothing and yet set `done` back.
  auto tickTo = [&](int tick) {
    Tick(w, tick - done);
    done = tick;
  };
  // The first line starts at tick 0, so as many ticks as it has characters type it completely.
  tickTo(lengths[0]);
  QCOMPARE(info.lines[0]->text(), texts[0]);
  QCOMPARE(info.counter->text(), QString::number(lengths[0]));
  QCOMPARE(info.lines[0]->x(), 76);
  QCOMPARE(info.lines[0]->size(), info.lines[0]->sizeHint());
  // Ticks are numbered from 0: after start[1] of them the tick with that number is still to come,
  // so the second line is empty. The same offset explains each "+ 1" below.
  tickTo(s.start[1]);
  QVERIFY(info.lines[1]->text().isEmpty());
  tickTo(s.start[1] + 1);  // the tick that types the second line's first character
  QCOMPARE(info.lines[1]->text(), texts[1].left(1));
  tickTo(s.ReleaseTick());  // every line typed
  QCOMPARE(info.lines[4]->text(), texts[4]);
  QVERIFY(info.release->isHidden());
  tickTo(s.ReleaseTick() + 1);
  QVERIFY(!info.release->isHidden());
  tickTo(s.HomepageTick() + 1);
  QVERIFY(!info.homepage->isHidden());
  QVERIFY(info.mail->isHidden());
  tickTo(s.MailTick() + 1);
  QVERIFY(!info.mail->isHidden());
  tickTo(s.BackTick());
  QVERIFY2(info.back->isHidden(), "not visible before its tick");
  QCOMPARE(info.counter->text(), QString::number(s.BackTick()));
  tickTo(s.BackTick() + 1);
  QVERIFY(!info.back->isHidden());
  // Started again only so that the check below can show the final tick stopping it. The back
  // button's tick and the final one are neighbours, so the next call runs a single tick, with no
  // event loop in between.
  info.timer->start();
  tickTo(s.FinalTick() + 1);
  QCOMPARE(info.counter->text(), QStringLiteral("_"));
  QVERIFY(!info.timer->isActive());
  QCOMPARE(info.lines[2]->text(), texts[2]);
  QCOMPARE(info.lines[3]->text(), texts[3]);
  Tick(w, 1);  // a stray tick after the end changes nothing
  QCOMPARE(info.counter->text(), QStringLiteral("_"));
}

void InfoViewTest::secondVisitShowsFinishedPage() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  Info info;
  QVERIFY(Find(w, info));
  FinishAnimation(w, info);
  QTest::mouseClick(info.back, Qt::LeftButton);
  QVERIFY(Control<QWidget>(w, "GBInfo")->isHidden());
  w.SpeedButton2Click();
  // Leaving and opening the view again must neither restart the timer nor empty the labels.
  QVERIFY2(!info.timer->isActive(), "the animation runs once per program run");
  QCOMPARE(info.lines[0]->text(), QStringLiteral("ZeiLo-Matik"));
  for (QWidget* item : std::initializer_list<QWidget*>{info.release, info.homepage, info.mail, info.back})
    QVERIFY(!item->isHidden());
}

void InfoViewTest::ticksRunWhileABoxIsOpen() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  Info info;
  QVERIFY(Find(w, info));
  // One millisecond, so that the ticks left to the real timer come well within the waiting time of
  // QTRY_COMPARE.
  info.timer->setInterval(1);
  w.SpeedButton2Click();
  // Leaves two ticks to the real timer, the back button's and the final one.
  Tick(w, ConfiguredSchedule().BackTick());
  w.SBInfobackClick();
  QVERIFY2(info.timer->isActive(), "leaving the view does not stop the timer");
  // A refused run's message box is open while the last ticks are due.
  QString counterWhileOpen;
  AnswerNext<QMessageBox>([&](QMessageBox* box) {
    // Waiting here runs the event loop while the box is still open, which is what lets the timer
    // fire.
    QTRY_COMPARE(info.counter->text(), QStringLiteral("_"));
    // Copied out for the check after the click. If no box appears, the string stays empty and that
    // check fails.
    counterWhileOpen = info.counter->text();
    box->buttons().first()->click();
  });
  w.SpeedButton1Click();  // operation 0 with an empty count: a message
  QCOMPARE(counterWhileOpen, QStringLiteral("_"));
  QVERIFY(!info.timer->isActive());
}

void InfoViewTest::buttonsOpenAddresses() {
  UrlCatcher catcher;
  for (const char* scheme : {"http", "https", "mailto"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  Info info;
  QVERIFY(Find(w, info));
  FinishAnimation(w, info);
  QTest::mouseClick(info.homepage, Qt::LeftButton);
  QTest::mouseClick(info.mail, Qt::LeftButton);
  // Taken back before the comparisons, because a failed comparison returns at once and would leave
  // the handlers pointing at a destroyed catcher.
  for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  QCOMPARE(catcher.urls.size(), 2);
  QCOMPARE(catcher.urls[0], QUrl(QString::fromUtf8(zeilomat::config::HomepageAddress)));
  // toString gives the readable form, so the blank in the subject is compared as a blank and not
  // as its percent code.
  QCOMPARE(catcher.urls[1].toString(),
           QStringLiteral("mailto:") + QString::fromUtf8(zeilomat::config::MailAddress) + "?subject=Zeilomat 2");
  QCOMPARE(catcher.urls[1].scheme(), QStringLiteral("mailto"));
}

void InfoViewTest::realTimerRunsTheWholeAnimationOnce() {
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  Info info;
  QVERIFY(Find(w, info));
  QTest::mouseClick(Control<QToolButton>(w, "SpeedButton2"), Qt::LeftButton);
  // At 60 ms the standard lengths need 140 ticks, numbers 0 to 139, or about 8.4 seconds; the
  // limit of 20 seconds leaves room for longer configured texts and a slow machine.
  QCOMPARE(info.timer->interval(), 60);
  QTRY_VERIFY_WITH_TIMEOUT(!info.back->isHidden(), 20000);
  QTRY_COMPARE_WITH_TIMEOUT(info.counter->text(), QStringLiteral("_"), 2000);
  QVERIFY(!info.timer->isActive());
  QCOMPARE(info.lines[1]->text(), ConfiguredLines()[1]);
}

// F1 opens the view; a keyboard user gets back with Escape or F1 at any time, or with Tab to the
// back button and Return or Space, and finds the input as it was.
void InfoViewTest::keyboardLeavesTheView_data() {
  QTest::addColumn<bool>("finished");  // the animation done, the back button shown
  QTest::addColumn<QList<int>>("keys");
  QTest::newRow("Escape at once") << false << QList<int>{Qt::Key_Escape};
  QTest::newRow("F1 at once") << false << QList<int>{Qt::Key_F1};
  QTest::newRow("Escape on the finished page") << true << QList<int>{Qt::Key_Escape};
  QTest::newRow("Tab, Return") << true << QList<int>{Qt::Key_Tab, Qt::Key_Return};
  QTest::newRow("Tab, Space") << true << QList<int>{Qt::Key_Tab, Qt::Key_Space};
}

void InfoViewTest::keyboardLeavesTheView() {
  QFETCH(bool, finished);
  QFETCH(QList<int>, keys);
  ShownWindow shown;
  TFZeilomat& w = shown.window;
  Info info;
  QVERIFY(Find(w, info));
  shown.c.MemoIn->setPlainText(QStringLiteral("bleibt"));
  QTRY_VERIFY(shown.c.MemoIn->hasFocus());
  QTest::keyClick(shown.c.MemoIn, Qt::Key_F1);
  QVERIFY(shown.c.GBInfo->isVisible());
  // Calls the button's handler on the view F1 has already opened, then ticks it to its end, where
  // the back button is shown and Tab can reach it.
  if (finished) FinishAnimation(w, info);
  // Keys go where a keyboard's go: to the focused control, or to the window when none has it.
  for (int key : keys) {
    // Looked up anew for each key, since Tab moves the focus and the Return or Space after it must
    // go to the back button.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
    QTest::keyClick(target, static_cast<Qt::Key>(key));
    if (key == Qt::Key_Tab) QVERIFY2(info.back->hasFocus(), "Tab reaches the back button");
  }
  QVERIFY(!shown.c.GBInfo->isVisible());
  QVERIFY(shown.c.GB1->isVisible() && shown.c.GB2->isVisible());
  QVERIFY(w.isVisible());
  QCOMPARE(shown.c.MemoIn->toPlainText(), QStringLiteral("bleibt"));
  QTRY_VERIFY2(shown.c.MemoIn->hasFocus(), "typing goes on in the input");
}

// The .moc file is included below because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(InfoViewTest)
#include "InfoViewTest.moc"
