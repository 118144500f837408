// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/ErrorBox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <new>

#include "engine/FileMessages.h"
#include "ui/TextFiles.h"

namespace zeilomat::ui {

namespace {

// Builds the application's modal boxes: error texts, the exception in flight and plain messages
// all end in Exec, which blocks until the box is closed. CentreOnScreen fixes the size before
// computing the position, since the offset is half the box: 300x150 on a 1920x1080 screen at the
// origin goes to (959-149, 539-74) = (810, 465). Without a parent the primary screen is used.
void CentreOnScreen(QWidget* box, QWidget* parent) {
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  box->adjustSize();
  box->move(screen->geometry().center() - box->rect().center());
}

void Exec(QWidget* parent, QMessageBox::Icon icon, const QString& objectName, const QString& text) {
  QMessageBox box(icon, ApplicationTitle, text, QMessageBox::NoButton, parent);
  box.setObjectName(objectName);
  // Keeps markup characters in a message, such as those in a file name, from being read as rich
  // text.
  box.setTextFormat(Qt::PlainText);
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setWindowModality(Qt::ApplicationModal);
  CentreOnScreen(&box, parent);
  box.exec();
}

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
  Exec(parent, QMessageBox::Critical, QStringLiteral("ErrorBox"),
       QString::fromStdString(ErrorBoxText(message.toStdString())));
}

void ShowCurrentException(QWidget* parent) {
  try {
    // Rethrows the exception being handled to sort it by type, so this must be called from inside
    // a catch block; otherwise the program terminates. The std::exception clause has to follow the
    // more specific ones.
    throw;
  } catch (const UserError& e) {
    ShowErrorBox(parent, QString::fromUtf8(e.what()));
  } catch (const std::bad_alloc&) {
    ShowErrorBox(parent, QString::fromUtf8(MsgOutOfMemory.data(), static_cast<qsizetype>(MsgOutOfMemory.size())));
  } catch (const std::exception& e) {
    ShowErrorBox(parent, QString::fromUtf8(e.what()));
  } catch (...) {
    ShowErrorBox(parent, QStringLiteral("Unbekannter Fehler"));
  }
}

void ShowMessageBox(QWidget* parent, const QString& message) {
  QString text = message;
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Exec(parent, QMessageBox::NoIcon, QStringLiteral("MessageBox"), text);
}

}  // namespace zeilomat::ui
