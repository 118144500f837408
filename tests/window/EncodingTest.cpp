// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// UTF-8 texts in the window beside code page 1252: the "Kodierung:" choice of the file dialogs,
// the byte-order mark, ill-formed bytes through load, run and save, parameters, the counter and
// the clipboard after a run.

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include "WindowTestSupport.h"
#include "ui/TextFiles.h"

namespace {

using zeilomat::TextEncoding;
using zeilomat::ui::EncodingChoice;

const QString Auto = QStringLiteral("Automatisch erkennen");
const QString Utf8 = QStringLiteral("UTF-8");
const QString Ansi = QStringLiteral("Windows-1252 (ANSI)");

// Fourteen lines of what a UTF-8 file holds: umlauts, €, Cyrillic, CJK, emoji, a combining mark.
const QByteArray Mixed =
    "Gr\xC3\xBC\xC3\x9F"
    "e aus K\xC3\xB6ln\r\n"
    "Preis: 5 \xE2\x82\xAC\r\n"
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80\r\n"
    "\xE4\xB8\xAD\xE6\x96\x87\r\n"
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n"
    "\xF0\x9F\x98\x80 Emoji\r\n"
    "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD Daumen\r\n"
    "e\xCC\x81 mit Akut\r\n"
    "\xC3\x84\xC3\x96\xC3\x9C \xC3\xA4\xC3\xB6\xC3\xBC\r\n"
    "\xE2\x80\x9E"
    "Anf\xC3\xBChrung\xE2\x80\x9C \xE2\x80\x93 Strich\r\n"
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\r\n"
    "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA Flagge\r\n"
    "caf\xC3\xA9\r\n"
    "Ende\r\n";

// The same lines less their first character, as operation 0 with 1 makes them.
const QByteArray MixedLessFirst =
    "r\xC3\xBC\xC3\x9F"
    "e aus K\xC3\xB6ln\r\n"
    "reis: 5 \xE2\x82\xAC\r\n"
    "\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80\r\n"
    "\xE6\x96\x87\r\n"
    "\xE6\x9C\xAC\xE8\xAA\x9E\r\n"
    " Emoji\r\n"
    " Daumen\r\n"
    " mit Akut\r\n"
    "\xC3\x96\xC3\x9C \xC3\xA4\xC3\xB6\xC3\xBC\r\n"
    "Anf\xC3\xBChrung\xE2\x80\x9C \xE2\x80\x93 Strich\r\n"
    "\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\r\n"
    " Flagge\r\n"
    "af\xC3\xA9\r\n"
    "nde\r\n";

const QByteArray Bom = "\xEF\xBB\xBF";
// Code page text whose bytes are no UTF-8: "Grüße" in windows-1252.
const QByteArray Cp1252Text =
    "Gr\xFC\xDF"
    "e\r\nK\xF6ln\r\n";
// Ill-formed UTF-8 among characters: a stray continuation byte, a lone lead byte, a surrogate,
// an overlong slash and FF.
const QByteArray Broken =
    "a\x80"
    "b\r\n\xC3 \xC3\xA4\r\n\xED\xA0\x80x\r\n\xC0\xAF\xFF\r\n";

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray Bytes(TextArea* area) {
  const std::string_view bytes = area->engineBytes();
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QComboBox* EncodingBox(QFileDialog* dialog) { return dialog->findChild<QComboBox*>(QStringLiteral("CBEncoding")); }

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// Answers the next file dialog: `choice` picked under "Kodierung:" (empty: left as it is), then
// `path` typed and taken, or the dialog cancelled for an empty path. `shown` gets the choice the
// dialog opened with.
void AnswerFileDialog(const QString& path, const QString& choice = {}, std::shared_ptr<QString> shown = {}) {
  AnswerNext<QFileDialog>([path, choice, shown](QFileDialog* dialog) {
    QComboBox* box = EncodingBox(dialog);
    QVERIFY2(box, "the dialog has the encoding choice");
    if (shown) *shown = box->currentText();
    if (!choice.isEmpty()) {
      const int index = box->findText(choice);
      QVERIFY2(index >= 0, qPrintable(choice));
      box->setCurrentIndex(index);
    }
    if (path.isEmpty()) return dialog->reject();
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    // As the OK button does: done() would give selectedFiles() an entry still selected in the
    // list from the last use of the dialog, where the list is read before the field.
    static_cast<QDialog*>(dialog)->accept();
  });
}

// Runs an operation through the run button; returns the text of a message box it showed.
QString Run(Controls& c, int op, const QString& text1 = {}, const QString& text2 = {}) {
  ChooseOperation(c.CBAuswahl, op);
  c.Edit1->setText(text1);
  c.Edit2->setText(text2);
  auto box = std::make_shared<QString>();
  QPointer<QTimer> answer = AnswerNext<QMessageBox>([box](QMessageBox* mb) {
    *box = mb->text();
    mb->buttons().first()->click();
  });
  c.SpeedButton1->click();
  delete answer.data();
  return *box;
}

}  // namespace

class EncodingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }
  void init() { QGuiApplication::clipboard()->clear(); }

  void openDialogChoice();
  void load_data();
  void load();
  void droppedFileAndStartChoice();
  void bomRoundTrip();
  void illFormedBytesKept();
  void runsByCharacters_data();
  void runsByCharacters();
  void longLineCutByCharacters();
  void saveChoice_data();
  void saveChoice();
  void counter_data();
  void counter();
  void fieldsFollowInputEncoding();
  void clipboardAfterRun();
  void copyFromIntoUtf8();

 private:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString Fixture(const QString& name, const QByteArray& bytes) {
    const QString path = Path(name);
    WriteFile(path, bytes);
    return path;
  }
  // Loads through "from file" with `choice` picked in the dialog.
  static void Load(Controls& c, const QString& path, const QString& choice) {
    AnswerFileDialog(path, choice);
    c.SpeedButton3->click();
  }
  static void Save(Controls& c, const QString& path, const QString& choice = {}) {
    AnswerFileDialog(path, choice);
    c.SpeedButton6->click();
  }

  QTemporaryDir dir_;
};

void EncodingTest::openDialogChoice() {
  ShownWindow w;
  const QString path = Fixture(QStringLiteral("choice.txt"), "x\r\n");
  auto* dialog = w.window.findChild<QFileDialog*>(QStringLiteral("OpenDialog"));
  QVERIFY(dialog);
  QComboBox* box = EncodingBox(dialog);
  QVERIFY(box);
  QCOMPARE(Items(box), (QStringList{Auto, Utf8, Ansi}));
  // Every start begins with the code page; a choice made with a file chosen holds for the next
  // dialog, a cancelled one does not.
  auto shown = std::make_shared<QString>();
  AnswerFileDialog(path, Utf8, shown);
  w.c.SpeedButton3->click();
  QCOMPARE(*shown, Ansi);
  QCOMPARE(w.c.MemoIn->encoding(), QStringLiteral("UTF-8"));
  AnswerFileDialog(QString(), Auto, shown);
  w.c.SpeedButton3->click();
  QCOMPARE(*shown, Utf8);
  AnswerFileDialog(QString(), {}, shown);
  w.c.SpeedButton3->click();
  QCOMPARE(*shown, Utf8);
  // The label names the box for a screen reader.
  bool labelled = false;
  for (const QLabel* label : dialog->findChildren<QLabel*>())
    labelled |= label->buddy() == box && label->text() == QStringLiteral("Kodierung:");
  QVERIFY(labelled);

  ShownWindow fresh;
  AnswerFileDialog(QString(), {}, shown);
  fresh.c.SpeedButton3->click();
  QCOMPARE(*shown, Ansi);
}

void EncodingTest::load_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("choice");
  QTest::addColumn<QString>("encoding");  // MemoIn's afterwards
  QTest::addColumn<QByteArray>("text");   // MemoIn's bytes
  QTest::addColumn<bool>("bom");

  const QString utf8 = QStringLiteral("UTF-8"), cp = QStringLiteral("windows-1252");
  const QByteArray ascii = "plain ASCII\r\n";
  QTest::newRow("utf-8 auto") << Mixed << Auto << utf8 << Mixed << false;
  QTest::newRow("utf-8 as utf-8") << Mixed << Utf8 << utf8 << Mixed << false;
  QTest::newRow("utf-8 as code page") << Mixed << Ansi << cp << Mixed << false;
  QTest::newRow("bom auto") << Bom + Mixed << Auto << utf8 << Mixed << true;
  QTest::newRow("bom as utf-8") << Bom + Mixed << Utf8 << utf8 << Mixed << true;
  // The code page reads the mark as the three characters it is there.
  QTest::newRow("bom as code page") << Bom + Mixed << Ansi << cp << Bom + Mixed << false;
  QTest::newRow("bom alone auto") << Bom << Auto << utf8 << QByteArray() << true;
  QTest::newRow("code page auto") << Cp1252Text << Auto << cp << Cp1252Text << false;
  QTest::newRow("code page as utf-8") << Cp1252Text << Utf8 << utf8 << Cp1252Text << false;
  QTest::newRow("ascii auto") << ascii << Auto << cp << ascii << false;
  QTest::newRow("ill-formed auto") << Broken << Auto << cp << Broken << false;
  // The reading rule first: LF breaks become CR LF, the NUL ends the text.
  QTest::newRow("lf and nul auto") << QByteArray("\xC3\xA4\n\xC3\xB6\nx\0y", 9) << Auto << utf8
                                   << QByteArray("\xC3\xA4\r\n\xC3\xB6\r\nx") << false;
}

void EncodingTest::load() {
  QFETCH(QByteArray, file);
  QFETCH(QString, choice);
  QFETCH(QString, encoding);
  QFETCH(QByteArray, text);
  QFETCH(bool, bom);
  ShownWindow w;
  // What the areas held before must not leak into the loaded text's flags.
  w.c.MemoIn->setEncoding(encoding == QStringLiteral("UTF-8") ? QStringLiteral("windows-1252")
                                                              : QStringLiteral("UTF-8"));
  w.c.MemoIn->setByteOrderMark(!bom);
  Load(w.c, Fixture(QStringLiteral("load.txt"), file), choice);
  QCOMPARE(w.c.MemoIn->encoding(), encoding);
  QCOMPARE(Bytes(w.c.MemoIn), text);
  QCOMPARE(w.c.MemoIn->byteOrderMark(), bom);
}

void EncodingTest::droppedFileAndStartChoice() {
  const QString path = Fixture(QStringLiteral("drop.txt"), Bom + Mixed);
  ShownWindow w;
  // Without a choice a drop reads the code page, as "from file" does at first.
  emit w.c.MemoIn->fileDropped(path);
  QCOMPARE(w.c.MemoIn->encoding(), QStringLiteral("windows-1252"));
  QCOMPARE(Bytes(w.c.MemoIn), Bom + Mixed);
  // The command line's choice: the dialog opens with it and a drop is read in it.
  w.window.SetEncodingChoice(EncodingChoice::Auto);
  emit w.c.MemoIn->fileDropped(path);
  QCOMPARE(w.c.MemoIn->encoding(), QStringLiteral("UTF-8"));
  QCOMPARE(Bytes(w.c.MemoIn), Mixed);
  QVERIFY(w.c.MemoIn->byteOrderMark());
  auto shown = std::make_shared<QString>();
  AnswerFileDialog(QString(), {}, shown);
  w.c.SpeedButton3->click();
  QCOMPARE(*shown, Auto);
  // A choice made in the dialog holds for drops too.
  AnswerFileDialog(Path(QStringLiteral("drop.txt")), Ansi);
  w.c.SpeedButton3->click();
  QCOMPARE(w.window.ChosenEncoding(), EncodingChoice::Cp1252);
  w.window.SetEncodingChoice(EncodingChoice::Utf8);
  emit w.c.MemoIn->fileDropped(Fixture(QStringLiteral("drop2.txt"), Cp1252Text));
  QCOMPARE(w.c.MemoIn->encoding(), QStringLiteral("UTF-8"));
  QVERIFY(!w.c.MemoIn->byteOrderMark());
}

void EncodingTest::bomRoundTrip() {
  ShownWindow w;
  Load(w.c, Fixture(QStringLiteral("bom.txt"), Bom + Mixed), Auto);
  // A filter that drops no line: the output is the input.
  QCOMPARE(Run(w.c, 17, QStringLiteral("nirgends")), QString());
  QCOMPARE(w.c.MemoOut->encoding(), QStringLiteral("UTF-8"));
  QVERIFY(w.c.MemoOut->byteOrderMark());
  auto shown = std::make_shared<QString>();
  AnswerFileDialog(Path(QStringLiteral("bom-out.txt")), {}, shown);
  w.c.SpeedButton6->click();
  QCOMPARE(*shown, Utf8);
  QCOMPARE(ReadFile(Path(QStringLiteral("bom-out.txt"))), Bom + Mixed);

  // The next run takes the input's encoding and mark again, whatever the output had.
  w.c.SBback->click();
  Load(w.c, Fixture(QStringLiteral("nobom.txt"), Mixed), Auto);
  Run(w.c, 17, QStringLiteral("nirgends"));
  QVERIFY(!w.c.MemoOut->byteOrderMark());
  Save(w.c, Path(QStringLiteral("nobom-out.txt")));
  QCOMPARE(ReadFile(Path(QStringLiteral("nobom-out.txt"))), Mixed);
  w.c.SBback->click();
  Load(w.c, Fixture(QStringLiteral("cp.txt"), Bom + Cp1252Text), Ansi);
  Run(w.c, 17, QStringLiteral("nirgends"));
  QCOMPARE(w.c.MemoOut->encoding(), QStringLiteral("windows-1252"));
  QVERIFY(!w.c.MemoOut->byteOrderMark());
  AnswerFileDialog(Path(QStringLiteral("cp-out.txt")), {}, shown);
  w.c.SpeedButton6->click();
  QCOMPARE(*shown, Ansi);
  QCOMPARE(ReadFile(Path(QStringLiteral("cp-out.txt"))), Bom + Cp1252Text);
}

void EncodingTest::illFormedBytesKept() {
  ShownWindow w;
  Load(w.c, Fixture(QStringLiteral("broken.txt"), Broken), Utf8);
  QCOMPARE(Bytes(w.c.MemoIn), Broken);
  // Upper case changes a-z only; every other byte, ill-formed or not, stays.
  QCOMPARE(Run(w.c, 13), QString());
  const QByteArray upper =
      "A\x80"
      "B\r\n\xC3 \xC3\xA4\r\n\xED\xA0\x80X\r\n\xC0\xAF\xFF\r\n";
  QCOMPARE(Bytes(w.c.MemoOut), upper);
  Save(w.c, Path(QStringLiteral("broken-out.txt")));
  QCOMPARE(ReadFile(Path(QStringLiteral("broken-out.txt"))), upper);
  // An ill-formed subpart is one character: deleting one at the start takes it whole.
  w.c.SBback->click();
  QCOMPARE(Run(w.c, 0, QStringLiteral("1")), QString());
  QCOMPARE(Bytes(w.c.MemoOut), QByteArray("\x80"
                                          "b\r\n \xC3\xA4\r\n\xA0\x80x\r\n\xAF\xFF\r\n"));
}

void EncodingTest::runsByCharacters_data() {
  QTest::addColumn<int>("op");
  QTest::addColumn<QString>("text1");
  QTest::addColumn<QString>("text2");
  QTest::addColumn<QByteArray>("output");  // of the mixed lines, loaded as UTF-8

  QTest::newRow("delete one at the start") << 0 << QStringLiteral("1") << QString() << MixedLessFirst;
  // A parameter the code page lacks, in the text's encoding.
  QByteArray replaced = Mixed;
  replaced.replace("\xD0\xBC\xD0\xB8\xD1\x80", "\xD1\x81\xD0\xB2\xD0\xB5\xD1\x82");
  QTest::newRow("replace Cyrillic") << 11 << QStringLiteral("мир") << QStringLiteral("свет") << replaced;
  // "One character" is one cluster: the thumb with its skin tone, e with its accent. A line
  // without the anchor gets the text in front.
  const auto inserted = [](const QByteArray& anchor, const QByteArray& text, bool after) {
    QByteArray out;
    for (const QByteArray& line : Mixed.split('\n')) {
      if (line.isEmpty()) continue;
      QByteArray changed = line;
      const qsizetype at = line.indexOf(anchor);
      changed.insert(at < 0 ? 0 : after ? at + anchor.size() : at, text);
      out += changed + '\n';
    }
    return out;
  };
  QTest::newRow("insert after a cluster") << 7 << QStringLiteral("*") << QStringLiteral("👍🏽")
                                          << inserted("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "*", true);
  QTest::newRow("insert before e and accent")
      << 6 << QStringLiteral("<") << QStringLiteral("e\u0301") << inserted("e\xCC\x81", "<", false);
}

void EncodingTest::runsByCharacters() {
  QFETCH(int, op);
  QFETCH(QString, text1);
  QFETCH(QString, text2);
  QFETCH(QByteArray, output);
  ShownWindow w;
  Load(w.c, Fixture(QStringLiteral("mixed.txt"), Mixed), Auto);
  QCOMPARE(Run(w.c, op, text1, text2), QString());
  QCOMPARE(Bytes(w.c.MemoOut), output);
  QCOMPARE(w.c.MemoOut->encoding(), QStringLiteral("UTF-8"));
}

void EncodingTest::longLineCutByCharacters() {
  // 4096 bytes would end inside a euro sign; a UTF-8 line keeps 4096 characters.
  QByteArray euros;
  for (int i = 0; i < 5000; ++i) euros += "\xE2\x82\xAC";
  ShownWindow w;
  Load(w.c, Fixture(QStringLiteral("long.txt"), euros + "\r\nkurz\r\n"), Utf8);
  Run(w.c, 17, QStringLiteral("nirgends"));
  QCOMPARE(Bytes(w.c.MemoOut), euros.left(4096 * 3) + "\r\nkurz\r\n");
  // The same after an edit, which the area may keep apart from the loaded bytes.
  w.c.SBback->click();
  w.c.MemoIn->insertBytes(0, "\xC3\xA4");
  Run(w.c, 17, QStringLiteral("nirgends"));
  QCOMPARE(Bytes(w.c.MemoOut), "\xC3\xA4" + euros.left(4095 * 3) + "\r\nkurz\r\n");
}

void EncodingTest::saveChoice_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("loadAs");
  QTest::addColumn<QString>("saveAs");
  QTest::addColumn<QByteArray>("saved");

  // What the code page lacks becomes '?', per code point; an ill-formed byte stays as it was.
  QTest::newRow("utf-8 to code page") << Bom + QByteArray(
                                                   "Gr\xC3\xBC\xC3\x9F"
                                                   "e \xE2\x82\xAC \xD0\xBC\xF0\x9F\x98\x80 e\xCC\x81\r\n\x80\xFF\r\n")
                                      << Auto << Ansi
                                      << QByteArray(
                                             "Gr\xFC\xDF"
                                             "e \x80 ?? e?\r\n\x80\xFF\r\n");
  QTest::newRow("code page to utf-8") << QByteArray(
                                             "Gr\xFC\xDF"
                                             "e \x80\x81\r\n")
                                      << Ansi << Utf8
                                      << QByteArray(
                                             "Gr\xC3\xBC\xC3\x9F"
                                             "e \xE2\x82\xAC\xC2\x81\r\n");
  // A mark in code page text is three characters, which UTF-8 keeps as characters.
  QTest::newRow("code page mark to utf-8") << Bom + "x\r\n"
                                           << Ansi << Utf8 << QByteArray("\xC3\xAF\xC2\xBB\xC2\xBFx\r\n");
}

void EncodingTest::saveChoice() {
  QFETCH(QByteArray, file);
  QFETCH(QString, loadAs);
  QFETCH(QString, saveAs);
  QFETCH(QByteArray, saved);
  ShownWindow w;
  Load(w.c, Fixture(QStringLiteral("save-in.txt"), file), loadAs);
  Run(w.c, 17, QStringLiteral("nirgends"));
  auto* dialog = w.window.findChild<QFileDialog*>(QStringLiteral("SaveDialog"));
  QVERIFY(dialog && EncodingBox(dialog));
  QCOMPARE(Items(EncodingBox(dialog)), (QStringList{Utf8, Ansi}));
  Save(w.c, Path(QStringLiteral("save-out.txt")), saveAs);
  QCOMPARE(ReadFile(Path(QStringLiteral("save-out.txt"))), saved);
  // The output itself is not converted: the next save offers its own encoding again.
  auto shown = std::make_shared<QString>();
  AnswerFileDialog(QString(), {}, shown);
  w.c.SpeedButton6->click();
  QCOMPARE(*shown, loadAs == Ansi ? Ansi : Utf8);
}

void EncodingTest::counter_data() {
  QTest::addColumn<bool>("utf8");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("kept");  // the field's text afterwards
  QTest::addColumn<QString>("count");

  const QString clusters = QStringLiteral("e\u0301👍🏽🇩🇪ä");
  QTest::newRow("utf-8 clusters") << true << clusters << clusters << QStringLiteral("4 Zeichen");
  QTest::newRow("code page") << false << clusters << QStringLiteral("e?????ä") << QStringLiteral("7 Zeichen");
  QTest::newRow("utf-8 cut to 255") << true << clusters.repeated(70)
                                    << clusters.repeated(63) + QStringLiteral("e\u0301👍🏽🇩🇪")
                                    << QStringLiteral("255 Zeichen");
  QTest::newRow("utf-8 255 stay") << true << QStringLiteral("e\u0301").repeated(255)
                                  << QStringLiteral("e\u0301").repeated(255) << QStringLiteral("255 Zeichen");
}

void EncodingTest::counter() {
  QFETCH(bool, utf8);
  QFETCH(QString, typed);
  QFETCH(QString, kept);
  QFETCH(QString, count);
  ShownWindow w;
  if (utf8) Load(w.c, Fixture(QStringLiteral("count.txt"), Mixed), Utf8);
  w.c.EditCount->setText(typed);
  QCOMPARE(w.c.EditCount->text(), kept);
  QCOMPARE(w.c.LCount->text(), count);
}

void EncodingTest::fieldsFollowInputEncoding() {
  ShownWindow w;
  ChooseOperation(w.c.CBAuswahl, 11);
  const QString typed = QStringLiteral("мир e\u0301ä");
  w.c.Edit1->setText(typed);
  QCOMPARE(w.c.Edit1->text(), QStringLiteral("??? e?ä"));
  Load(w.c, Fixture(QStringLiteral("fields.txt"), Mixed), Utf8);
  for (QLineEdit* edit : {w.c.Edit1, w.c.Edit2, w.c.EditCount}) {
    edit->setText(typed);
    QCOMPARE(edit->text(), typed);
  }
  QCOMPARE(w.c.LCount->text(), QStringLiteral("6 Zeichen"));
  // Back in the code page, a field shows what a run reads of it, and the counter counts that.
  Load(w.c, Fixture(QStringLiteral("fields.txt"), Cp1252Text), Ansi);
  for (QLineEdit* edit : {w.c.Edit1, w.c.Edit2, w.c.EditCount}) QCOMPARE(edit->text(), QStringLiteral("??? e?ä"));
  QCOMPARE(w.c.LCount->text(), QStringLiteral("7 Zeichen"));
}

void EncodingTest::clipboardAfterRun() {
  ShownWindow w;
  Load(w.c, Fixture(QStringLiteral("clip.txt"), Mixed + "\xFF!\r\n"), Utf8);
  Run(w.c, 17, QStringLiteral("nirgends"));
  w.c.SBback->click();
  // Another program reads the characters; the ill-formed byte is U+FFFD.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  QVERIFY(mime);
  const QString expected = QString::fromUtf8(Mixed) + QStringLiteral("\uFFFD!\r\n");
  QCOMPARE(mime->text(), expected);
  QCOMPARE(mime->data(QStringLiteral("text/plain")), expected.toUtf8());
}

void EncodingTest::copyFromIntoUtf8() {
  ShownWindow w;
  Load(w.c, Fixture(QStringLiteral("paste.txt"), Mixed), Utf8);
  QGuiApplication::clipboard()->setText(QStringLiteral("мир 👍🏽\nä"));
  w.c.SpeedButton4->click();
  QCOMPARE(Bytes(w.c.MemoIn), QByteArray("\xD0\xBC\xD0\xB8\xD1\x80 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\r\n\xC3\xA4"));
  // The program's own copy of a code page text comes in converted.
  Load(w.c, Fixture(QStringLiteral("paste-cp.txt"), Cp1252Text), Ansi);
  w.c.SpeedButton7->click();
  Load(w.c, Fixture(QStringLiteral("paste.txt"), Mixed), Utf8);
  w.c.SpeedButton4->click();
  QCOMPARE(Bytes(w.c.MemoIn), QByteArray("Gr\xC3\xBC\xC3\x9F"
                                         "e\r\nK\xC3\xB6ln\r\n"));
}

QTEST_MAIN(EncodingTest)
#include "EncodingTest.moc"
