// Zeilomat: the application object, its title, the one window and the event loop.

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

#include "ErrorBox.h"
#include "UFZeilomat.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zeilomat"));
  QApplication::setApplicationDisplayName(zeilomat::ui::ApplicationTitle);
  QApplication::setDesktopFileName(QStringLiteral("zeilomat"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zeilomat.svg")));
  // One look on every desktop, so the fixed layout holds.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);

  TFZeilomat FZeilomat;
  FZeilomat.show();
  return QApplication::exec();
}
