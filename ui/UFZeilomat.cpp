// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

#include "ui/UFZeilomat.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <vector>

#include "ZeilomatConfig.h"
#include "engine/FileMessages.h"
#include "engine/Operations.h"
#include "engine/TextFormat.h"
#include "engine/TextPrimitives.h"
#include "engine/Utf8Chars.h"
#include "ui/DroppedFile.h"
#include "ui/ErrorBox.h"
#include "ui/German.h"
#include "ui/InfoSchedule.h"
#include "ui/TextArea.h"
#include "ui/TextAreaMime.h"
#include "ui/TextBridge.h"
#include "ui/TextFileDialog.h"
#include "ui/TextFiles.h"
#include "ui/WidgetKit.h"

// The pictures live in this static library; its users must not have to register them.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

using namespace zeilomat;
using namespace zeilomat::ui;

namespace {

const QColor BackgroundColour(225, 234, 242);
const QColor InfoLineColour(14, 85, 156);

// Shows the wait cursor while a long step runs.
class WaitCursor {
 public:
  // Qt keeps override cursors on a stack, so nested objects of this class work as long as each
  // push is matched by one pop; leaving the scope by an exception pops too.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the cursor a second time and pop one that an outer scope had set.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QString InfoLineText(int line) {
  switch (line) {
    case 0:
      return QStringLiteral("ZeiLo-Matik");
    case 1:
      return QStringLiteral("Version ") + QString::fromUtf8(config::Version);
    case 2:
      return QStringLiteral("programmiert von ") + QString::fromUtf8(config::AuthorName);
    case 3:
      return QStringLiteral("Homepage: ") + QString::fromUtf8(config::HomepageAddress);
    default:
      return QStringLiteral("E-Mail: ") + QString::fromUtf8(config::MailAddress);
  }
}

// Built on the first call from the lengths of the five lines and then kept, so the timer's ticks
// do not compute it again.
const InfoSchedule& Schedule() {
  static const InfoSchedule schedule = [] {
    std::array<int, 5> lengths{};
    for (int i = 0; i < 5; ++i) lengths[static_cast<std::size_t>(i)] = static_cast<int>(InfoLineText(i).size());
    return InfoSchedule::For(lengths);
  }();
  return schedule;
}

// Stands in LTimerCount in place of a number once the typing is done. toInt fails on it, which
// stops Timer1Timer, and SpeedButton2Click does not start the timer again when it finds it.
const QString TimerFinished = QStringLiteral("_");

// A box's caption as a name: without its blanks and colon.
QString BoxName(const QGroupBox* box) { return box->title().remove(QLatin1Char(':')).trimmed(); }

// The cap's message, with the limit and the way past it.
[[noreturn]] void RefuseOverCapacity(qsizetype capacity) {
  // Adds half a unit before shifting, which rounds to the nearest whole unit: 0x7FFFFFFF with
  // shift 30 is one byte short of 2 GiB and gives 2, where a plain shift would give 1.
  const auto rounded = [capacity](int shift) {
    return QString::number((capacity + (qsizetype{1} << (shift - 1))) >> shift);
  };
  // The GiB step begins one byte early, so a limit of 2^30 - 1 reads as "1 GiB" and not as "1024
  // MiB". The MiB step has no such allowance: 1048575 is shown in bytes.
  const QString limit = capacity >= (qsizetype{1} << 30) - 1 ? rounded(30) + QStringLiteral(" GiB")
                        : capacity >= (qsizetype{1} << 20)   ? rounded(20) + QStringLiteral(" MiB")
                                                             : QString::number(capacity) + QStringLiteral(" Bytes");
  throw UserError(std::string(MsgMemoCapacity) +
                  QStringLiteral(". Höchstens %1; größere Texte bearbeitet zeilomat-cli").arg(limit).toStdString());
}

// The area cuts its lines at MaxLineLength bytes; a UTF-8 line keeps that many characters instead.
void CutByCharacters(std::vector<std::string_view>& lines, std::string_view text) {
  // Every view must point into `text`, because its offset there is found by subtracting the two
  // data pointers. The replaced views point into it as well, so the text has to outlive them
  // unchanged.
  for (std::string_view& line : lines) {
    // A shorter line was not cut by the area, and since a character takes at least one byte it
    // cannot hold too many characters either.
    if (line.size() < MaxLineLength) continue;
    const auto from = static_cast<std::size_t>(line.data() - text.data());
    // Looks for the line's real end, which may lie beyond the area's cut. The last line may have
    // no CR LF; find then returns npos and min turns that into the end of the text.
    const std::size_t stop = std::min(text.find("\r\n", from), text.size());
    line = FirstChars(text.substr(from, stop - from), MaxLineLength);
  }
}

TextEncoding EncodingOf(const TextArea* area) { return area->isUtf8() ? TextEncoding::Utf8 : TextEncoding::Cp1252; }

}  // namespace

// The order matters: the icons must be registered before BuildControls names them, WireEvents
// connects controls that have to exist by then, and FormCreate moves and fills the finished boxes.
TFZeilomat::TFZeilomat(QWidget* parent) : QWidget(parent) {
  InitIconResources();
  InstallFontSubstitutes();
  InstallGermanTranslations();
  BuildControls();
  WireEvents();
  FormCreate();
}

TFZeilomat::~TFZeilomat() = default;

// The qualified name is needed: a plain find_str would find this member first and call itself
// without end.
bool TFZeilomat::find_str(std::string_view s, std::string_view sub) { return zeilomat::find_str(s, sub); }

void TFZeilomat::BuildControls() {
  setObjectName(QStringLiteral("FZeilomat"));
  setWindowTitle(ApplicationTitle);
  setWindowIcon(QIcon(QStringLiteral(":/icons/zeilomat.svg")));
  // CustomizeWindowHint switches off the default title bar buttons, so the ones wanted are listed
  // one by one; maximising is left out because the size is fixed.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // Boxes placed beyond these bounds are out of sight: GB3 starts at x 553 and GBInfo at y 400.
  setFixedSize(543, 390);
  // Set before the boxes are built, so that child widgets without a font of their own inherit it.
  setFont(PixelFont(MsSansSerif, 11));
  setAutoFillBackground(true);
  SetColour(this, QPalette::Window, BackgroundColour);

  BuildInputBox();
  BuildOperationBox();
  BuildOutputBox();
  BuildInfoBox();
  BuildDialogs();
}

void TFZeilomat::BuildInputBox() {
  // Input box.
  GB1 = MakeGroupBox(this, "GB1", QStringLiteral(" Texteingabe : "), {5, 5, 532, 252});
  MemoIn = MakeTextArea(GB1, "MemoIn", {10, 20, 511, 189});
  SpeedButton3 = MakeButton(GB1, "SpeedButton3", {10, 216, 79, 24}, QStringLiteral("Textdatei laden"), "open-file.svg",
                            {21, 21}, QStringLiteral("from file"));
  SpeedButton4 =
      MakeButton(GB1, "SpeedButton4", {96, 216, 89, 24}, QStringLiteral("Text aus der Zwischenablage einfügen"),
                 "paste.svg", {21, 21}, QStringLiteral("copy from"));
  SpeedButton7 =
      MakeButton(GB1, "SpeedButton7", {192, 216, 73, 24}, QStringLiteral("Text in der Zwischenablage einfügen"),
                 "copy.svg", {21, 21}, QStringLiteral("copy to"));
  Label3 = MakeLabel(GB1, "Label3", QStringLiteral("#Zeichen:"), {280, 222});
  EditCount = MakeLineEdit(GB1, "EditCount", {344, 218, 73, 21});
  SpeedButton5 =
      MakeButton(GB1, "SpeedButton5", {424, 216, 23, 24},
                 QStringLiteral("Zu zählende Zeichen aus der Zwischenablage einfügen"), "count-paste.svg", {21, 21});
  LCount = MakeLabel(GB1, "LCount", QStringLiteral("0 Zeichen"), {456, 222});
  // A screen reader names a field after its label, and the area after its box.
  Label3->setBuddy(EditCount);
  MemoIn->setAccessibleName(BoxName(GB1));
}

void TFZeilomat::BuildOperationBox() {
  // Operation and parameters.
  GB2 = MakeGroupBox(this, "GB2", QStringLiteral(" Bearbeitungsmethode : "), {5, 269, 532, 116});
  CBAuswahl = MakeOperationList(GB2, "CBAuswahl", {8, 20, 425, 21});
  CBAuswahl->setMaxVisibleItems(35);
  // The items follow the catalogue's order with nothing in between, because the list's index is
  // used directly as the index into OperationCatalogue and as the operation passed to
  // TransformLines.
  for (const auto& op : OperationCatalogue) CBAuswahl->addItem(FromEngineText(op.Caption));
  CBlettersize = new QCheckBox(QStringLiteral("a<A?"), GB2);
  CBlettersize->setObjectName(QStringLiteral("CBlettersize"));
  CBlettersize->setGeometry(456, 21, 57, 17);
  // Case counts unless the user unticks it. A run passes this state even when the chosen operation
  // keeps the box hidden.
  CBlettersize->setChecked(true);
  CBlettersize->setToolTip(QStringLiteral("Groß- und Kleinschreibung beachten?"));
  CBlettersize->setCursor(Qt::PointingHandCursor);
  CBlettersize->setEnabled(false);
  CBlettersize->hide();
  SpeedButton2 =
      MakeButton(GB2, "SpeedButton2", {440, 48, 81, 24}, QStringLiteral("Programminfo"), "info.svg", {16, 16});
  Lab1 = MakeLabel(GB2, "Lab1", QStringLiteral("Text 1"), {0, 52});
  // The label is made at x 0 to learn its width, then moved so that its right edge is at 256,
  // eight pixels before Edit1 at 264. SetLabelKeepingRightEdge later keeps that edge for other
  // texts.
  Lab1->move(256 - Lab1->width(), 52);
  Lab1->hide();
  Edit1 = MakeLineEdit(GB2, "Edit1", {264, 50, 161, 21});
  Edit1->setEnabled(false);
  Edit1->hide();
  SpeedButton1 =
      MakeButton(GB2, "SpeedButton1", {440, 80, 81, 26}, QStringLiteral("Bearbeitung starten"), "run.svg", {21, 21});
  Lab2 = MakeLabel(GB2, "Lab2", QStringLiteral("Text 2"), {0, 84});
  Lab2->move(256 - Lab2->width(), 84);
  Lab2->hide();
  Edit2 = MakeLineEdit(GB2, "Edit2", {264, 82, 161, 21});
  Edit2->setEnabled(false);
  Edit2->hide();
  // The names follow the labels' texts as the operation changes them.
  Lab1->setBuddy(Edit1);
  Lab2->setBuddy(Edit2);
}

void TFZeilomat::BuildOutputBox() {
  // Output box: laid off to the side until FormCreate puts it over the input boxes.
  GB3 = MakeGroupBox(this, "GB3", QStringLiteral(" Textausgabe : "), {553, 5, 532, 380});
  MemoOut = MakeTextArea(GB3, "MemoOut", {10, 20, 511, 317});
  SpeedButton6 = MakeButton(GB3, "SpeedButton6", {10, 344, 24, 24},
                            QStringLiteral("neuen Text in einer Textdatei speichern"), "save.svg", {21, 21});
  Label1 = MakeLabel(GB3, "Label1", QStringLiteral("[ESC] drückem um zur Texteingabe zurückzukehren"), {89, 341});
  Label1->setEnabled(false);
  Label2 =
      MakeLabel(GB3, "Label2", QStringLiteral("( Text wird automatisch in die Zwischenablage kopiert )"), {81, 358});
  Label2->setEnabled(false);
  SBback =
      MakeButton(GB3, "SBback", {440, 344, 81, 26}, QStringLiteral("zurück zur Texteingabe"), "back.svg", {20, 16});
  MemoOut->setAccessibleName(BoxName(GB3));
  GB3->setEnabled(false);
  GB3->hide();
}

void TFZeilomat::BuildInfoBox() {
  // Information box, likewise laid below until FormCreate.
  GBInfo = MakeGroupBox(this, "GBInfo", QStringLiteral(" Programminfo :  "), {5, 400, 532, 380});
  // The hidden label is itself the tick counter: Timer1Timer reads its text as a number and writes
  // the next one back.
  LTimerCount = MakeLabel(GBInfo, "LTimerCount", QStringLiteral("0"), {32, 24});
  LTimerCount->hide();
  const QFont infoFont = PixelFont(Verdana, 15);
  // Makes an empty, hidden line. SpeedButton2Click shows it and Timer1Timer types its text in,
  // character by character.
  auto infoLine = [&](const char* name, int top) {
    QLabel* l = MakeLabel(GBInfo, name, QString(), {76, top});
    l->setFont(infoFont);
    SetTextColour(l, InfoLineColour);
    l->hide();
    return l;
  };
  Li1 = infoLine("Li1", 52);
  Li2 = infoLine("Li2", 84);
  Li3 = infoLine("Li3", 140);
  Li5 = infoLine("Li5", 204);
  Li6 = infoLine("Li6", 236);
  SBHP = MakeButton(GBInfo, "SBHP", {440, 202, 81, 26}, QStringLiteral("Homepage aufrufen"), "homepage.svg", {21, 21});
  // Stays hidden until the typing reaches its tick in Timer1Timer; the mail button, the release
  // label and the back button wait in the same way.
  SBHP->hide();
  SBMail = MakeButton(GBInfo, "SBMail", {440, 234, 81, 26}, QStringLiteral("E-Mail senden"), "mail.svg", {21, 21});
  SBMail->hide();
  LabRel =
      MakeLabel(GBInfo, "LabRel", QStringLiteral("Released: ") + QString::fromUtf8(config::ReleaseDate), {12, 356});
  LabRel->setEnabled(false);
  LabRel->hide();
  SBInfoback = MakeButton(GBInfo, "SBInfoback", {440, 344, 81, 26}, QStringLiteral("zurück zur Texteingabe"),
                          "back.svg", {20, 16});
  SBInfoback->hide();
  // The one way back for a keyboard user: Tab reaches it.
  SBInfoback->setFocusPolicy(Qt::TabFocus);
  GBInfo->setEnabled(false);
  GBInfo->hide();
}

void TFZeilomat::BuildDialogs() {
  // Components without a place on the window.
  const QString filters = QStringLiteral("Textdateien (*.txt);;alle Dateien (*.*)");
  OpenDialog = new TextFileDialog(this, QStringLiteral("Textdatei öffnen"), QString(), filters);
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog->setFileMode(QFileDialog::ExistingFile);
  OpenDialog->setDefaultSuffix(QStringLiteral("txt"));
  SaveDialog = new TextFileDialog(this, QStringLiteral("Text in Datei speichern"), QString(), filters);
  SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setFileMode(QFileDialog::AnyFile);
  SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
  // Turns off QFileDialog's own question when the chosen file already exists.
  SaveDialog->setOption(QFileDialog::DontConfirmOverwrite);
  // The members are declared as QFileDialog, but both were created above as TextFileDialog, which
  // makes this cast valid; SpeedButton3Click and SpeedButton6Click depend on it too.
  static_cast<TextFileDialog*>(OpenDialog)->addEncodingChoice(true);
  static_cast<TextFileDialog*>(SaveDialog)->addEncodingChoice(false);
  for (QFileDialog* dialog : {OpenDialog, SaveDialog}) dialog->setWindowModality(Qt::ApplicationModal);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // One tick types one character of a line, so the eleven characters of the first line take 660
  // ms. The timer is not started here but when the information view opens.
  Timer1->setInterval(60);

  // Each call places its second widget right after its first, so the calls form a chain and must
  // stay in this order. The boxes have to be built before.
  setTabOrder(MemoIn, EditCount);
  setTabOrder(EditCount, CBAuswahl);
  setTabOrder(CBAuswahl, Edit1);
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, CBlettersize);
  setTabOrder(CBlettersize, MemoOut);
  MemoIn->setFocus();
}

void TFZeilomat::WireEvents() {
  // Every handler runs through RunHandler: what it throws is shown in the error box.
  auto on = [this](auto* sender, auto signal, void (TFZeilomat::*handler)()) {
    // The lambda takes no arguments, so signals with different parameters, such as clicked(bool)
    // and activated(int), fit the same handlers. An exception must not travel out of a slot into
    // Qt's event loop, which is why RunHandler stands in between.
    connect(sender, signal, this, [this, handler] { RunHandler(this, [this, handler] { (this->*handler)(); }); });
  };
  // This signal comes from a choice by the user, not from setCurrentIndex; code that sets the
  // index has to call CBAuswahlSelect itself, as FormCreate does.
  on(CBAuswahl, &QComboBox::activated, &TFZeilomat::CBAuswahlSelect);
  on(SpeedButton1, &QToolButton::clicked, &TFZeilomat::SpeedButton1Click);
  on(SBback, &QToolButton::clicked, &TFZeilomat::SBbackClick);
  on(SpeedButton2, &QToolButton::clicked, &TFZeilomat::SpeedButton2Click);
  on(SBInfoback, &QToolButton::clicked, &TFZeilomat::SBInfobackClick);
  on(SpeedButton3, &QToolButton::clicked, &TFZeilomat::SpeedButton3Click);
  on(SpeedButton4, &QToolButton::clicked, &TFZeilomat::SpeedButton4Click);
  on(SpeedButton7, &QToolButton::clicked, &TFZeilomat::SpeedButton7Click);
  on(SpeedButton6, &QToolButton::clicked, &TFZeilomat::SpeedButton6Click);
  // Also sent when the program sets the text, so EditCountChange runs again after it has shortened
  // the field.
  on(EditCount, &QLineEdit::textChanged, &TFZeilomat::EditCountChange);
  on(SpeedButton5, &QToolButton::clicked, &TFZeilomat::SpeedButton5Click);
  on(Timer1, &QTimer::timeout, &TFZeilomat::Timer1Timer);
  on(SBHP, &QToolButton::clicked, &TFZeilomat::SBHPClick);
  on(SBMail, &QToolButton::clicked, &TFZeilomat::SBMailClick);
  MemoIn->installEventFilter(this);
  MemoOut->installEventFilter(this);
  // A file dropped on the input area arrives by this signal, and one dropped elsewhere on the
  // window through dropEvent; both end in LoadFile.
  connect(MemoIn, &TextArea::fileDropped, this,
          [this](const QString& path) { RunHandler(this, [&] { LoadFile(path); }); });
  on(MemoIn, &TextArea::encodingChanged, &TFZeilomat::InputEncodingChanged);

  // Keys beside the buttons, each only in the view where its button is. One key serves several
  // views through one shortcut: two shortcuts of one key would be ambiguous and do nothing.
  struct InView {
    // Pairs a box with what the key does while that box is in use.
    QWidget* view;
    void (TFZeilomat::*handler)();
  };
  auto key = [this](const QKeySequence& keys, std::vector<InView> uses) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    // The list is captured by copy, since the parameter is gone long before the key is pressed.
    connect(shortcut, &QShortcut::activated, this, [this, uses] {
      // The first usable view wins and the return ends the search. This matters for F1:
      // SpeedButton2Click makes GBInfo visible and enabled, so a loop that went on would close the
      // view it had just opened.
      for (const InView& use : uses)
        if (use.view->isVisible() && use.view->isEnabled())
          return RunHandler(this, [this, handler = use.handler] { (this->*handler)(); });
    });
  };
  // Return on the main keys and Enter on the keypad are different key codes to Qt, so each needs
  // its own shortcut.
  key(QKeySequence(Qt::CTRL | Qt::Key_Return), {{GB2, &TFZeilomat::SpeedButton1Click}});
  key(QKeySequence(Qt::CTRL | Qt::Key_Enter), {{GB2, &TFZeilomat::SpeedButton1Click}});
  key(QKeySequence(Qt::CTRL | Qt::Key_O), {{GB1, &TFZeilomat::SpeedButton3Click}});
  key(QKeySequence(Qt::CTRL | Qt::Key_S), {{GB3, &TFZeilomat::SpeedButton6Click}});
  key(QKeySequence(Qt::Key_F1), {{GB2, &TFZeilomat::SpeedButton2Click}, {GBInfo, &TFZeilomat::SBInfobackClick}});
  setAcceptDrops(true);
}

void TFZeilomat::dragEnterEvent(QDragEnterEvent* event) {
  // A file dropped anywhere on the input view loads as "from file" does.
  if (GB1->isVisible() && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFZeilomat::dropEvent(QDropEvent* event) {
  // Tested again at the drop, because the view and the data that dragEnterEvent accepted are not
  // carried over to this event.
  const QString path = DroppedFile(event->mimeData());
  if (!GB1->isVisible() || path.isEmpty()) return;
  event->acceptProposedAction();
  RunHandler(this, [&] { LoadFile(path); });
}

void TFZeilomat::FormCreate() {
  // Sends no activated signal, so the parameter fields are set up by the CBAuswahlSelect call
  // below.
  CBAuswahl->setCurrentIndex(0);
  // Puts the output box over the input boxes. It is hidden at this point, as GBInfo is, so the
  // boxes can share the same place.
  GB3->move(5, GB3->y());
  CBAuswahlSelect();
  GBInfo->move(GBInfo->x(), 5);
  for (QLabel* line : {Li1, Li2, Li5, Li3, Li6}) SetLabelText(line, QString());
}

void TFZeilomat::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Centres a window without a parent the first time it is shown; later shows leave it where the
  // user has put it.
  if (firstShow_ && !parentWidget()) {
    firstShow_ = false;
    // Subtracting the window's own centre turns the screen's centre into a top left corner. With a
    // free area of 1920 by 1080 the centres are (959, 539) and (271, 194), so the window moves to
    // (688, 345).
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
}

void TFZeilomat::SetLabelText(QLabel* label, const QString& text) {
  label->setText(text);
  // No layout manages the labels, so a longer text would be clipped at the old width without this.
  label->adjustSize();
}

void TFZeilomat::SetLabelKeepingRightEdge(QLabel* label, const QString& text) {
  // Taken before the text changes the width. A label at x 216 that is 40 wide ends at 256; with a
  // text 60 wide it moves to x 196 and still ends there.
  const int right = label->x() + label->width();
  SetLabelText(label, text);
  label->move(right - label->width(), label->y());
}

// ---- Parameter panel ------------------------------------------------------------------------

void TFZeilomat::CBAuswahlSelect() {
  QWidget* const controls[] = {Lab1, Edit1, Lab2, Edit2, CBlettersize};
  // Starts from nothing shown, so controls of the operation chosen before do not stay behind. The
  // fields keep their text while hidden.
  for (QWidget* w : controls) {
    w->hide();
    w->setEnabled(false);
  }
  const int index = CBAuswahl->currentIndex();
  // Without a valid choice, such as the index -1 of a list with no selection, all parameter
  // controls stay hidden.
  if (index < 0 || index >= OperationCount) return;
  const OperationInfo& op = OperationCatalogue[static_cast<std::size_t>(index)];
  auto showControl = [](QWidget* w) {
    w->show();
    w->setEnabled(true);
  };
  if (op.Text1 != ParamRole::None) {
    showControl(Lab1);
    showControl(Edit1);
    SetLabelKeepingRightEdge(Lab1, FromEngineText(op.Label1));
  }
  if (op.Text2 != ParamRole::None) {
    showControl(Lab2);
    showControl(Edit2);
    SetLabelKeepingRightEdge(Lab2, FromEngineText(op.Label2));
  }
  if (op.MatchCase) showControl(CBlettersize);
}

// ---- Views and the run ----------------------------------------------------------------------

void TFZeilomat::SpeedButton1Click() {
  GB3->setEnabled(true);
  GB3->show();
  // An empty result sets no text further down, so the output of the run before has to go here.
  MemoOut->clear();
  // The output is a text of the input's kind, saved and copied as such.
  MemoOut->setEncoding(MemoIn->encoding());
  MemoOut->setByteOrderMark(MemoIn->byteOrderMark());

  TransformResult result;
  {
    // This block ends before the message box opens, so the user does not meet the wait cursor
    // there.
    WaitCursor wait;
    const TextEncoding encoding = EncodingOf(MemoIn);
    // The lines are views into MemoIn's text, not copies; the input must not change until
    // TransformLines has returned.
    std::vector<std::string_view> lines = MemoIn->engineLines();
    if (encoding == TextEncoding::Utf8) CutByCharacters(lines, MemoIn->engineBytes());
    // The parameters are put in the input's encoding, so that the engine compares bytes of the
    // same kind: an umlaut is one byte in code page 1252 and two in UTF-8.
    const auto param = [encoding](const QLineEdit* edit) {
      return encoding == TextEncoding::Utf8 ? ToUtf8AreaText(edit->text()) : ToEngineText(edit->text());
    };
    const OperationParams params{param(Edit1), param(Edit2), CBlettersize->isChecked(), encoding};
    result = TransformLines(CBAuswahl->currentIndex(), lines, params);
  }
  // A message does not end the run: whatever output came with it is still shown.
  if (result.Message) ShowMessageBox(this, FromEngineText(*result.Message));
  if (result.OutputLines.Text().size() > static_cast<std::size_t>(capacity_)) {
    // The output would not fit its area: back to the input, which the run never changes.
    result = {};
    // Hiding the output is enough to go back, as the input boxes are not hidden until the end of
    // the run. The refusal then throws, and the caller's RunHandler shows it.
    GB3->setEnabled(false);
    GB3->hide();
    RefuseOverCapacity(capacity_);
  }
  if (!result.OutputLines.empty()) {
    WaitCursor wait;
    // The output's buffer is already the area's text: lines followed by CR LF.
    MemoOut->setEngineText(std::move(result.OutputLines).TakeText());
  }

  // Comes last because the refusal above counts on both boxes still being in place.
  GB1->setEnabled(false);
  GB2->setEnabled(false);
  GB1->hide();
  GB2->hide();
  // With the focus here, Escape reaches the event filter of the output area and leads back to the
  // input.
  MemoOut->setFocus();
}

void TFZeilomat::CopyAreaToClipboard(TextArea* area) {
  WaitCursor wait;
  // copy takes the selection, so the whole text is selected first, and it remains selected
  // afterwards.
  area->selectAll();
  area->copy();  // an empty text copies nothing and leaves the clipboard as it was
}

void TFZeilomat::SBbackClick() {
  // The input is enabled before it gets the focus at the end, since a disabled widget does not
  // accept it.
  GB1->setEnabled(true);
  GB2->setEnabled(true);
  GB3->setEnabled(false);
  GB1->show();
  GB2->show();
  GB3->hide();
  // The promise made in Label2 is kept here, on leaving the output and not when the run ends.
  // Escape comes through this method too, so both ways back copy the text.
  CopyAreaToClipboard(MemoOut);
  MemoIn->setFocus();
}

bool TFZeilomat::MemoOutKeyPress(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return false;
  SBbackClick();
  return true;
}

bool TFZeilomat::MemoInKeyPress(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return false;
  // Escape in the input view closes the whole window, whereas in the other two views it goes back
  // to the input.
  close();
  return true;
}

void TFZeilomat::keyPressEvent(QKeyEvent* event) {
  // The information view has no area to take Escape: there it goes back, as its back button
  // does, and Return presses that button when it has the focus (Space does by itself).
  if (GBInfo->isVisible() && GBInfo->isEnabled()) {
    const int key = event->key();
    // A key event does not pass through the connections made in WireEvents, so the handler gets
    // its own RunHandler. The click below needs none, because its signal goes through them.
    if (key == Qt::Key_Escape) return RunHandler(this, [this] { SBInfobackClick(); });
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && SBInfoback->hasFocus()) return SBInfoback->click();
  }
  QWidget::keyPressEvent(event);
}

bool TFZeilomat::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == MemoIn || watched == MemoOut)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // If the handler throws, this stays false and the key goes on to the area. True ends the event
    // here, before the area sees it.
    bool handled = false;
    RunHandler(this, [&] { handled = watched == MemoIn ? MemoInKeyPress(key) : MemoOutKeyPress(key); });
    return handled;
  }
  return QWidget::eventFilter(watched, event);
}

void TFZeilomat::SpeedButton2Click() {
  GBInfo->setEnabled(true);
  GBInfo->show();
  GB1->setEnabled(false);
  GB1->hide();
  GB2->setEnabled(false);
  GB2->hide();
  for (QLabel* line : {Li1, Li2, Li3, Li5, Li6}) line->show();
  // Going back does not stop the timer, so on a second visit it may still be running, or may have
  // finished; in either case it is not started again. The texts are typed once per window.
  if (LTimerCount->text() != TimerFinished && !Timer1->isActive()) Timer1->start();
}

void TFZeilomat::SBInfobackClick() {
  GBInfo->setEnabled(false);
  GBInfo->hide();
  GB1->setEnabled(true);
  GB1->show();
  GB2->setEnabled(true);
  GB2->show();
  // The view held no focus to come back to; typing goes on in the input, as after the output.
  if (QWidget* focus = focusWidget(); !focus || !focus->isVisible() || !focus->isEnabled()) MemoIn->setFocus();
}

// ---- Text tools and counter -----------------------------------------------------------------

void TFZeilomat::SpeedButton3Click() {
  auto* dialog = static_cast<TextFileDialog*>(OpenDialog);
  // A choice counts once a file is chosen with it; cancelled, the dialog opens with the old one.
  dialog->setEncodingChoice(openChoice_);
  if (OpenDialog->exec() != QDialog::Accepted) return;
  openChoice_ = dialog->encodingChoice();
  const QStringList files = OpenDialog->selectedFiles();
  if (files.isEmpty()) return;
  const QString& path = files.first();
  // Keeps the file selected for the next time the dialog opens.
  OpenDialog->selectFile(path);
  // A path that is not an existing file ends the click without a message.
  if (!QFileInfo(path).isFile()) return;
  LoadFile(path);
}

void TFZeilomat::LoadFile(const QString& path) {
  WaitCursor wait;
  std::string text;
  try {
    // Read into a local first: when this throws, MemoIn still has its old text and encoding.
    text = LoadTextFile(path, capacity_);
  } catch (const FileError& e) {
    // The capacity message is replaced by the one that names the limit; other errors pass on
    // unchanged.
    if (e.what() == MsgMemoCapacity) RefuseOverCapacity(capacity_);
    throw;
  }
  LoadedText loaded = ReadLoadedText(std::move(text), openChoice_);
  // The text comes last, when the area already knows which encoding the new bytes are in. The mark
  // is kept apart from the text, so that SaveTextFile can put it back.
  MemoIn->setEncoding(loaded.encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("windows-1252"));
  MemoIn->setByteOrderMark(loaded.bom);
  MemoIn->setEngineText(std::move(loaded.text));
}

void TFZeilomat::SpeedButton4Click() {
  WaitCursor wait;
  // The area's capacity holds for pasted text as for loaded text; the input then stays as it was.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  // No value means the text is too large. This is settled before selectAll, so a refusal does not
  // touch even the selection.
  std::optional<std::string> bytes = BytesWithin(mime, static_cast<std::size_t>(capacity_), MemoIn->isUtf8());
  if (!bytes) RefuseOverCapacity(capacity_);
  // With everything selected, the pasted bytes replace the whole input instead of being added to
  // it.
  MemoIn->selectAll();
  if (HasPlainText(mime)) MemoIn->pasteBytes(std::move(*bytes));
}

void TFZeilomat::SpeedButton7Click() { CopyAreaToClipboard(MemoIn); }

void TFZeilomat::SpeedButton6Click() {
  auto* dialog = static_cast<TextFileDialog*>(SaveDialog);
  const TextEncoding encoding = EncodingOf(MemoOut);
  // The dialog opens with the text's own encoding, so accepting it as it stands converts nothing.
  dialog->setEncodingChoice(encoding == TextEncoding::Utf8 ? EncodingChoice::Utf8 : EncodingChoice::Cp1252);
  if (SaveDialog->exec() != QDialog::Accepted) return;
  const QStringList files = SaveDialog->selectedFiles();
  if (files.isEmpty()) return;
  const QString& path = files.first();
  SaveDialog->selectFile(path);
  // Begins after the dialog has closed, so the wait cursor covers the writing alone.
  WaitCursor wait;
  // The save dialog offers no Auto, so a choice other than UTF-8 can be taken as code page 1252.
  const TextEncoding to = dialog->encodingChoice() == EncodingChoice::Utf8 ? TextEncoding::Utf8 : TextEncoding::Cp1252;
  SaveTextFile(path, MemoOut->engineBytes(), encoding, MemoOut->byteOrderMark(), to);
}

void TFZeilomat::EditCountChange() {
  const QString text = EditCount->text();
  if (MemoIn->isUtf8()) {
    // Characters as the input's: e + U+0301 is one, and so is a flag.
    const std::string utf8 = text.toStdString();
    // The field holds at most 255 characters, so reaching 256 is enough to know it is too full,
    // and the exact number beyond that does not matter.
    const std::size_t count = CharCount(utf8, 256);
    if (count >= 256) {
      // Setting the text sends textChanged, and the nested call with 255 characters updates the
      // counter; this call then has nothing left to do.
      EditCount->setText(QString::fromStdString(std::string(FirstChars(utf8, 255))));
      return;
    }
    SetLabelText(LCount, QString::number(count) + QStringLiteral(" Zeichen"));
    return;
  }
  // Counts code points, not QString's UTF-16 units: U+1F600 takes two units and counts as one.
  // Unlike in the UTF-8 branch, e followed by U+0301 counts as two here.
  const QList<uint> chars = text.toUcs4();
  if (chars.size() >= 256) {
    // Setting the text runs this handler again, which then only updates the count.
    EditCount->setText(QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 255));
    return;
  }
  SetLabelText(LCount, QString::number(chars.size()) + QStringLiteral(" Zeichen"));
}

void TFZeilomat::InputEncodingChanged() {
  // The fields take what the input's encoding holds, and the counter counts its characters.
  const bool codePage = !MemoIn->isUtf8();
  for (QLineEdit* edit : {EditCount, Edit1, Edit2}) {
    // validator() returns a const pointer, so the const has to be cast away to change the mode. A
    // field with no validator, or one of another type, gives null and is skipped.
    if (auto* validator = dynamic_cast<OneLineValidator*>(const_cast<QValidator*>(edit->validator())))
      validator->SetCodePage(codePage);
    // Shown as a run reads it: '?' for what the code page lacks.
    if (const QString shown = FromEngineText(ToEngineText(edit->text())); codePage && shown != edit->text())
      edit->setText(shown);
  }
  // Called even when no field's text has changed, because the same text can count differently: e
  // followed by U+0301 is one character for a UTF-8 input and two otherwise.
  EditCountChange();
}

void TFZeilomat::SpeedButton5Click() {
  EditCount->clear();
  QString text = QGuiApplication::clipboard()->text();
  // A one-line field takes the clipboard text up to its first line break; cut here, a long
  // clipboard text is not copied into the field first.
  const qsizetype end = text.indexOf(OneLineBreaks());
  if (end >= 0) text.truncate(end);
  // insert runs the field's validator on the result, which setText would not do.
  if (!text.isEmpty()) EditCount->insert(text);
}

// ---- Information view -----------------------------------------------------------------------

void TFZeilomat::Timer1Timer() {
  bool ok = false;
  // Fails once the counter holds TimerFinished, which ends the ticks.
  const int v = LTimerCount->text().toInt(&ok);
  if (!ok) {
    Timer1->stop();
    return;
  }
  const InfoSchedule& s = Schedule();
  // Stores the next tick while `v` stays the current one, so the last tick still draws below
  // although the counter already says finished.
  LTimerCount->setText(v >= s.FinalTick() ? TimerFinished : QString::number(v + 1));

  QLabel* const lines[] = {Li1, Li2, Li3, Li5, Li6};
  for (std::size_t i = 0; i < 5; ++i) {
    // Position of the character due now in this line. For a line starting at tick 12 with length
    // 11, tick 12 gives 0 and shows one character, and tick 22 gives 10 and shows all eleven.
    // Outside that range the label is left alone and keeps its text.
    const int typed = v - s.start[i];
    if (typed >= 0 && typed < s.length[i]) SetLabelText(lines[i], InfoLineText(static_cast<int>(i)).left(typed + 1));
  }
  // Equality is enough because the counter rises by one per tick and so passes each value once.
  if (v == s.ReleaseTick()) LabRel->show();
  if (v == s.HomepageTick()) SBHP->show();
  if (v == s.MailTick()) SBMail->show();
  if (v == s.BackTick()) SBInfoback->show();
  if (v >= s.FinalTick()) Timer1->stop();
}

void TFZeilomat::SBHPClick() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(config::HomepageAddress))); }

void TFZeilomat::SBMailClick() {
  // The space in the subject may stand as it is: QUrl's tolerant parsing encodes it.
  QDesktopServices::openUrl(
      QUrl(QStringLiteral("mailto:") + QString::fromUtf8(config::MailAddress) + QStringLiteral("?subject=Zeilomat 2")));
}
