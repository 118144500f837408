// Zeilomat: the application object, its title, the one window and the event loop.

#include <QApplication>
#include <QStyleFactory>

#include "ErrorBox.h"
#include "UFZeilomat.h"

int main(int argc, char** argv) {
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
