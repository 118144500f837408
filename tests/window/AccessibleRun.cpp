// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "AccessibleRun.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QCoreApplication>
#include <QDebug>

// Switches accessibility on for the whole process and judges accessibility events as they are
// sent. The macro on the last line hooks StartAccessibleRun into the construction of the
// application object. With the environment variable set to 1, that function first activates
// accessibility, telling the platform before QAccessible, and then installs CheckEvent, which ends
// the program through qFatal when EventIsWellFormed returns false.
void ActivateAccessibility() {
  QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
  if (QPlatformAccessibility* accessibility = platform ? platform->accessibility() : nullptr)
    accessibility->setActive(true);
  QAccessible::setActive(true);
  if (!QAccessible::isActive()) qFatal("accessibility cannot be switched on on this platform");
}

// A failed dynamic_cast yields null and so sets classMatches to false. Types without a case of
// their own leave it true and pass.
bool EventIsWellFormed(QAccessibleEvent* event) {
  bool text = true;
  bool classMatches = true;
  switch (event->type()) {
    case QAccessible::TextInserted:
      classMatches = dynamic_cast<QAccessibleTextInsertEvent*>(event);
      break;
    case QAccessible::TextRemoved:
      classMatches = dynamic_cast<QAccessibleTextRemoveEvent*>(event);
      break;
    case QAccessible::TextUpdated:
      classMatches = dynamic_cast<QAccessibleTextUpdateEvent*>(event);
      break;
    case QAccessible::TextCaretMoved:
      classMatches = dynamic_cast<QAccessibleTextCursorEvent*>(event);
      break;
    case QAccessible::TextSelectionChanged:
      classMatches = dynamic_cast<QAccessibleTextSelectionEvent*>(event);
      break;
    default:
      text = false;
      if (event->type() == QAccessible::StateChanged)
        classMatches = dynamic_cast<QAccessibleStateChangeEvent*>(event);
      else if (event->type() == QAccessible::ValueChanged)
        classMatches = dynamic_cast<QAccessibleValueChangeEvent*>(event);
      else if (event->type() == QAccessible::TableModelChanged)
        classMatches = dynamic_cast<QAccessibleTableModelChangeEvent*>(event);
  }
  // Only a text event of the right class goes on to the caret check; for the others the class
  // alone decides.
  if (!classMatches || !text) return classMatches;
  // The bridge asks a text event's sender for its caret at once. Qt's own widgets may send text
  // events without a text interface (a message box's label), which the bridge skips; the areas
  // must have one.
  QAccessibleInterface* iface = event->accessibleInterface();
  QAccessibleTextInterface* textInterface = iface ? iface->textInterface() : nullptr;
  if (!textInterface) return !event->object() || !event->object()->inherits("zeilomat::ui::TextArea");
  // The caret may stand behind the last character: with five characters position 5 passes and 6
  // fails.
  return textInterface->cursorPosition() <= textInterface->characterCount();
}

namespace {

void CheckEvent(QAccessibleEvent* event) {
  if (!EventIsWellFormed(event))
    qFatal("accessibility event of type 0x%x from %s is not of its type's class or has no text to read",
           unsigned(event->type()), event->object() ? event->object()->metaObject()->className() : "no object");
}

// Runs inside the application's constructor, before any test.
void StartAccessibleRun() {
  if (qEnvironmentVariableIntValue("ZEILOMAT_TEST_ACCESSIBLE") != 1) return;
  ActivateAccessibility();
  // The handler takes the place of Qt's delivery to the platform, so it sees the events even where
  // no bridge listens.
  QAccessible::installUpdateHandler(CheckEvent);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartAccessibleRun)
