// Zeilomat: the application object, its title, the one window and the event loop.

#include <QApplication>
#include <QtGlobal>
#include <cstdio>
#include <QStyleFactory>

#include "ErrorBox.h"
#include "UFZeilomat.h"

int main(int argc, char** argv) {
#if defined(Q_OS_LINUX)
  // Without a display Qt would abort with a core dump; say why and stop instead.
  if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
      !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    std::fputs("zeilomat: keine Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).\n"
               "Ohne Anzeige arbeitet zeilomat-cli mit denselben Operationen.\n",
               stderr);
    return 1;
  }
#endif
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zeilomat"));
  QApplication::setApplicationDisplayName(zeilomat::ui::ApplicationTitle);
  QApplication::setDesktopFileName(QStringLiteral("zeilomat"));
  // One look on every desktop, so the fixed layout holds.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);

  TFZeilomat FZeilomat;
  QApplication::setWindowIcon(FZeilomat.windowIcon());
  FZeilomat.show();
  return QApplication::exec();
}
