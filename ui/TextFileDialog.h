// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The window's file dialogs: Qt's own widget dialog, never the desktop's, mended where it fails a
// user. No name completion list outlives the dialog, no file in a folder is opened to show it (a
// /proc file or a FIFO cannot block the program), "*.*" lists every file as it does on Windows.
// The name field reads paths as a file manager's location bar does ("..", "sub/", "~/x", absolute
// paths), and the list shows sizes and dates in German whatever the process locale, in columns
// as wide as their texts.

#include <QFileDialog>
#include <QString>

#include "ui/TextFiles.h"

class QAbstractItemView;
class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QTimer;
class QTreeView;

namespace zeilomat::ui {

class TextFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  // As QFileDialog's constructor; `filter` holds the name filters separated by ";;".
  TextFileDialog(QWidget* parent, const QString& caption, const QString& directory, const QString& filter);

  // Adds the "Kodierung:" drop-down below the file types; with `offerAuto` its first choice is
  // "Automatisch erkennen".
  void addEncodingChoice(bool offerAuto);
  EncodingChoice encodingChoice() const;
  void setEncodingChoice(EncodingChoice choice);

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void filterChosen();
  void listEveryFileForStarDotStar();
  void restoreSuffix();
  void enterFolder(const QString& path);
  void choose(const QString& path);
  void refuse(const QString& message);
  void fitColumns();
  void keepOnePicked();

  QFileSystemModel* model_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QAbstractItemView* listView_ = nullptr;
  QTreeView* detailView_ = nullptr;
  QTimer* fitLater_ = nullptr;
  QComboBox* encodingBox_ = nullptr;
  QString fittedFolder_;  // the folder the detail columns were last fitted to
  bool keepingPick_ = false;
  QString heldSuffix_;  // the default suffix, set aside while the chosen path is handed to Qt
  QString namePrevious_, nameNow_;
};

}  // namespace zeilomat::ui
