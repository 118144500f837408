// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// What the window tests share: finding controls by name, answering modal boxes, engine bytes.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "ZeilomatConfig.h"
#include "ui/TextArea.h"
#include "ui/UFZeilomat.h"

using zeilomat::ui::TextArea;

// The caption of the window and of its message boxes, from the configured version.
inline QString ProgramCaption() { return QStringLiteral("Zeilomat v") + QString::fromUtf8(zeilomat::config::Version); }

// The whole text of an area with CR LF between its lines, as the clipboard and a file get it.
inline QString AreaText(const TextArea* area) {
  return area->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Finds a control by its object name, failing the test when there is none.
#define FIND(Type, var, window, name)                          \
  auto* var = (window).findChild<Type*>(QStringLiteral(name)); \
  QVERIFY2(var != nullptr, "no control named " name)

// The same for use inside an expression or a constructor: a missing control fails the test with
// its name, and the exception ends it (Qt Test then stops the run, so the name is recorded first).
template <typename T>
T* Control(QObject& parent, const char* name) {
  T* c = parent.findChild<T*>(QString::fromLatin1(name));
  if (!c) {
    const std::string message = std::string("no control named ") + name;
    QTest::qFail(message.c_str(), __FILE__, __LINE__);
    throw std::runtime_error(message);
  }
  return c;
}

// Runs `answer` on the next modal widget of type T as soon as it is open (the box or dialog of a
// handler that is about to block in exec()). `seen` tells afterwards whether one came. Delete the
// returned poller when no modal widget is to come, so that it cannot answer a later test's.
template <typename T = QWidget>
QPointer<QTimer> AnswerNext(std::function<void(T*)> answer, std::shared_ptr<bool> seen = {}) {
  auto* poll = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, seen, started] {
    if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      if (seen) *seen = true;
      answer(modal);
    } else if (started->elapsed() > 30000) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(10);
  return poll;
}

inline void AnswerNextModal(std::function<void(QWidget*)> answer, std::shared_ptr<bool> seen = {}) {
  AnswerNext<QWidget>(std::move(answer), std::move(seen));
}

// The window's controls, each found once by its object name; a missing one ends the test with its
// name (through Control).
struct Controls {
  explicit Controls(TFZeilomat& w)
      : GB1(Control<QGroupBox>(w, "GB1")),
        GB2(Control<QGroupBox>(w, "GB2")),
        GB3(Control<QGroupBox>(w, "GB3")),
        GBInfo(Control<QGroupBox>(w, "GBInfo")),
        MemoIn(Control<TextArea>(w, "MemoIn")),
        MemoOut(Control<TextArea>(w, "MemoOut")),
        EditCount(Control<QLineEdit>(w, "EditCount")),
        Edit1(Control<QLineEdit>(w, "Edit1")),
        Edit2(Control<QLineEdit>(w, "Edit2")),
        CBAuswahl(Control<QComboBox>(w, "CBAuswahl")),
        CBlettersize(Control<QCheckBox>(w, "CBlettersize")),
        LCount(Control<QLabel>(w, "LCount")),
        Lab1(Control<QLabel>(w, "Lab1")),
        Lab2(Control<QLabel>(w, "Lab2")),
        LTimerCount(Control<QLabel>(w, "LTimerCount")),
        Li1(Control<QLabel>(w, "Li1")),
        Li2(Control<QLabel>(w, "Li2")),
        Li3(Control<QLabel>(w, "Li3")),
        Li5(Control<QLabel>(w, "Li5")),
        Li6(Control<QLabel>(w, "Li6")),
        SpeedButton1(Control<QToolButton>(w, "SpeedButton1")),
        SpeedButton2(Control<QToolButton>(w, "SpeedButton2")),
        SpeedButton3(Control<QToolButton>(w, "SpeedButton3")),
        SpeedButton4(Control<QToolButton>(w, "SpeedButton4")),
        SpeedButton5(Control<QToolButton>(w, "SpeedButton5")),
        SpeedButton6(Control<QToolButton>(w, "SpeedButton6")),
        SpeedButton7(Control<QToolButton>(w, "SpeedButton7")),
        SBback(Control<QToolButton>(w, "SBback")),
        SBInfoback(Control<QToolButton>(w, "SBInfoback")),
        Timer1(Control<QTimer>(w, "Timer1")) {}

  QGroupBox *GB1, *GB2, *GB3, *GBInfo;
  TextArea *MemoIn, *MemoOut;
  QLineEdit *EditCount, *Edit1, *Edit2;
  QComboBox* CBAuswahl;
  QCheckBox* CBlettersize;
  QLabel *LCount, *Lab1, *Lab2, *LTimerCount, *Li1, *Li2, *Li3, *Li5, *Li6;
  QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5, *SpeedButton6, *SpeedButton7,
      *SBback, *SBInfoback;
  QTimer* Timer1;
};

// A window as a user meets it: created, shown and active, its controls at hand.
struct ShownWindow {
  TFZeilomat window;
  Controls c{window};
  ShownWindow() {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
  }
};

// Picks an operation as the user does: the list's item chosen, which raises its handler.
inline void ChooseOperation(QComboBox* list, int index) {
  list->setCurrentIndex(index);
  emit list->activated(index);
}
