// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#pragma once
// The program's one window: input, output and information views over the line engine.

#include <QWidget>
#include <string_view>

#include "ui/TextFiles.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace zeilomat::ui {
class TextArea;
}

class TFZeilomat : public QWidget {
  Q_OBJECT

 public:
  explicit TFZeilomat(QWidget* parent = nullptr);
  ~TFZeilomat() override;

  // Controls and components, named as their Qt object names.
  QGroupBox* GB1;
  zeilomat::ui::TextArea* MemoIn;
  QToolButton* SpeedButton3;
  QToolButton* SpeedButton4;
  QLineEdit* EditCount;
  QLabel* Label3;
  QLabel* LCount;
  QGroupBox* GB2;
  QComboBox* CBAuswahl;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLabel* Lab1;
  QLabel* Lab2;
  QGroupBox* GB3;
  zeilomat::ui::TextArea* MemoOut;
  QToolButton* SBback;
  QToolButton* SpeedButton1;
  QLabel* Label1;
  QFileDialog* OpenDialog;
  QToolButton* SpeedButton5;
  QToolButton* SpeedButton6;
  QLabel* Label2;
  QToolButton* SpeedButton2;
  QCheckBox* CBlettersize;
  QGroupBox* GBInfo;
  QToolButton* SBInfoback;
  QFileDialog* SaveDialog;
  QTimer* Timer1;
  QLabel* LTimerCount;
  QLabel* Li1;
  QLabel* Li2;
  QLabel* Li3;
  QLabel* Li5;
  QLabel* Li6;
  QToolButton* SBHP;
  QToolButton* SBMail;
  QLabel* LabRel;
  QToolButton* SpeedButton7;

  static bool find_str(std::string_view s, std::string_view sub);

  // Loads a text file into MemoIn as "from file" does, by the same reading rules; throws FileError
  // with the message of the error box.
  void LoadFile(const QString& path);
  // The encoding "from file" starts with and reads a dropped file in, for the rest of the run.
  void SetEncodingChoice(zeilomat::ui::EncodingChoice choice) { openChoice_ = choice; }
  zeilomat::ui::EncodingChoice ChosenEncoding() const { return openChoice_; }
  // The most bytes an area takes, loaded, pasted or from a run; a test sets a small one.
  void SetCapacity(qsizetype bytes) { capacity_ = bytes; }

 public slots:
  void FormCreate();
  void CBAuswahlSelect();
  void SBbackClick();
  void SpeedButton1Click();
  void EditCountChange();
  void SpeedButton4Click();
  void SpeedButton3Click();
  void SpeedButton5Click();
  bool MemoOutKeyPress(QKeyEvent* event);
  void SpeedButton6Click();
  bool MemoInKeyPress(QKeyEvent* event);
  void SBInfobackClick();
  void SpeedButton2Click();
  void Timer1Timer();
  void SBMailClick();
  void SBHPClick();
  void SpeedButton7Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void BuildInputBox();
  void BuildOperationBox();
  void BuildOutputBox();
  void BuildInfoBox();
  void BuildDialogs();
  void WireEvents();
  // Sets a right-aligned label's text and keeps its right edge where it was.
  static void SetLabelKeepingRightEdge(QLabel* label, const QString& text);
  static void SetLabelText(QLabel* label, const QString& text);
  void CopyAreaToClipboard(zeilomat::ui::TextArea* area);
  void InputEncodingChanged();

  bool firstShow_ = true;
  qsizetype capacity_ = zeilomat::ui::MemoCapacity;
  zeilomat::ui::EncodingChoice openChoice_ = zeilomat::ui::EncodingChoice::Cp1252;
};
