// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// Saves pictures of the three views, made by the window itself on the offscreen platform.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include "ui/TextArea.h"

#include "ui/ErrorBox.h"
#include "ui/UFZeilomat.h"

namespace {

// Drives one window through its input, output and info views and saves a picture of each, printing
// the path of every file written. The handlers are called directly and in order, so a view builds
// on the state the step before left. Control ends the program with exit code 1 when a name is not
// found, so its callers need no null check.
template <typename T>
T* Control(TFZeilomat& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromLatin1(name));
  if (!control) {
    std::fprintf(stderr, "no control named %s\n", name);
    std::exit(1);
  }
  return control;
}

bool Save(TFZeilomat& window, const QDir& dir, const char* name) {
  // Pending show, layout and paint events run first, so the picture holds the state just set.
  QApplication::processEvents();
  const QString path = dir.filePath(QString::fromLatin1(name));
  if (!window.grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(zeilomat::ui::ApplicationTitle);
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));
  if (!QDir().mkpath(dir.path())) return 1;

  TFZeilomat window;
  window.show();
  Control<zeilomat::ui::TextArea>(window, "MemoIn")
      ->setPlainText(QStringLiteral("Äpfel: 3 kg\nBirnen: 5 kg\nKirschen: 1 kg\nZwetschgen: 2 kg\nÄpfel (grün): 4 kg"));
  auto* operations = Control<QComboBox>(window, "CBAuswahl");
  operations->setCurrentIndex(11);  // replace everywhere: both fields and the check box
  // Changing the index in code does not emit the combo box's activated signal, so the handler is
  // called here.
  window.CBAuswahlSelect();
  Control<QLineEdit>(window, "Edit1")->setText(QStringLiteral(" kg"));
  Control<QLineEdit>(window, "Edit2")->setText(QStringLiteral(" Kilogramm"));
  bool ok = Save(window, dir, "input-view.png");

  window.SpeedButton1Click();
  // After a failed save the later pictures are skipped, but the window steps still run and the
  // exit code is 1.
  ok = ok && Save(window, dir, "output-view.png");
  window.SBbackClick();

  window.SpeedButton2Click();
  auto* timer = Control<QTimer>(window, "Timer1");
  // With the timer stopped, only the loop below advances the text, until the label reads "_", so
  // the picture does not depend on elapsed time.
  timer->stop();
  while (Control<QLabel>(window, "LTimerCount")->text() != QStringLiteral("_")) window.Timer1Timer();
  ok = ok && Save(window, dir, "info-view.png");
  return ok ? 0 : 1;
}
