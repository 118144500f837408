// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The window's file dialogs: Qt's own widget dialog, never the desktop's, mended where it fails a
// user. No name completion list outlives the dialog, no file in a folder is opened to show it (a
// /proc file or a FIFO cannot block the program), "*.*" lists every file as it does on Windows, and
// a typed name that exists is taken as typed, the default suffix only completing a new name.

#include <QFileDialog>
#include <QString>

class QAbstractItemView;
class QFileSystemModel;
class QLineEdit;

namespace zeilomat::ui {

class TextFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  // As QFileDialog's constructor; `filter` holds the name filters separated by ";;".
  TextFileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter);

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void filterChosen();
  void listEveryFileForStarDotStar();
  void restoreSuffix();

  QFileSystemModel* model_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QAbstractItemView* listView_ = nullptr;
  QString heldSuffix_;  // the default suffix, set aside after a name was accepted as typed
  QString namePrevious_, nameNow_;
};

}  // namespace zeilomat::ui
