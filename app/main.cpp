// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// Zeilomat: the command line, the application object, the one window and the event loop.

#include <QApplication>
#include <QStyleFactory>
#include <QtGlobal>
#include <cstdio>

#include "app/AppArguments.h"
#include "ui/UFZeilomat.h"

int main(int argc, char** argv) {
  zeilomat::app::StartRequest request;
  if (const auto done = zeilomat::app::ParseArguments(argc, argv, request)) return *done;
#if defined(Q_OS_LINUX)
  // Without a display Qt would abort with a core dump; say why and stop instead.
  if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
      !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    std::fputs(
        "zeilomat: keine Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).\n"
        "Ohne Anzeige arbeitet zeilomat-cli mit denselben Operationen.\n",
        stderr);
    return 1;
  }
#endif
  // Qt sees no argument of ours: its own options are refused above, and a file named like one
  // (after "--") must not be taken by it.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("zeilomat"));
  QApplication::setDesktopFileName(QStringLiteral("zeilomat"));
  // One look on every desktop, so the fixed layout holds.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);

  TFZeilomat FZeilomat;
  QApplication::setWindowIcon(FZeilomat.windowIcon());
  zeilomat::app::ShowWindow(FZeilomat, request);
  return QApplication::exec();
}
