#pragma once
// What the window tests share: finding controls by name, answering modal boxes, engine bytes.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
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

// The same for use inside an expression: a missing control ends the test with its name (Qt Test
// reports the exception as the test's failure).
template <typename T>
T* Control(QObject& parent, const char* name) {
  T* c = parent.findChild<T*>(QString::fromLatin1(name));
  if (!c) throw std::runtime_error(std::string("no control named ") + name);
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

// A window as a user meets it: created, shown and active.
struct ShownWindow {
  TFZeilomat window;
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
