// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The window's text areas against two references taken in the same run: the floor F (copying the
// text and finding its line starts, which no text area can avoid) and QPlainTextEdit doing the
// same step. A step runs from its event (a key goes in as the platform delivers one) to its result
// painted, page faults included. Counters: xF is the time in F, limit the target in F, vsPlain
// QPlainTextEdit's time over the area's, eng_ms the engine's own time beside a run (never taken
// off it); after the table comes a list of the targets met and missed.
// The Fresh rows start the bench anew for each size (a process that has run nothing yet) and go
// through start with FILE, load, run, save, back and the clipboard read by another process, with
// the peak memory of it all and after load, run and back. ZEILOMAT_BENCH_10M=1 adds ten million
// lines (area rows only).
// Runs on the offscreen platform; QT_QPA_PLATFORM is set when the caller has not chosen one.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Corpus.h"
#include "engine/Operations.h"
#include "engine/TextFormat.h"
#include "ui/TextArea.h"
#include "ui/TextBridge.h"
#include "ui/TextFiles.h"
#include "ui/UFZeilomat.h"

namespace {

using zeilomat::ui::TextArea;
using Clock = std::chrono::steady_clock;

std::vector<std::size_t> Sizes() {
  std::vector<std::size_t> sizes{100'000, 1'000'000};
  if (const char* big = std::getenv("ZEILOMAT_BENCH_10M"); big && *big && std::string_view(big) != "0")
    sizes.push_back(10'000'000);
  return sizes;
}
constexpr std::size_t LongLine = 100'000;
constexpr double KeyLimitMs = 16;
constexpr double SpeedUpLimit = 10;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ---- Texts ------------------------------------------------------------------------------------

struct Texts {
  std::size_t lines = 0;
  std::string corpus;
  QString chars;  // the corpus as another program hands it over: '\n' between lines
  // The corpus with a line of LongLine characters inserted at a quarter of it, for the keys.
  std::string withLongLine;
  std::size_t longLineStart = 0;
  QString file;  // the corpus as a file
};

const Texts& TextsFor(std::size_t lines) {
  static std::map<std::size_t, Texts> cache;
  auto [it, fresh] = cache.try_emplace(lines);
  Texts& t = it->second;
  if (!fresh) return t;
  zeilomat::bench::CorpusOptions options;
  options.lines = lines;
  t.lines = lines;
  t.corpus = zeilomat::bench::MakeCorpus(options);
  t.chars = zeilomat::ui::FromEngineText(t.corpus);
  for (std::size_t i = 0; i < lines / 4; ++i) t.longLineStart = t.corpus.find('\n', t.longLineStart) + 1;
  constexpr std::string_view words = "Zeilenl\xE4nge, Ma\xDF und Gewicht ";
  std::string line;
  while (line.size() < LongLine) line += words;
  line.resize(LongLine);
  t.withLongLine.reserve(t.corpus.size() + LongLine + 2);
  t.withLongLine.append(t.corpus, 0, t.longLineStart).append(line).append("\r\n").append(t.corpus, t.longLineStart);
  static const QTemporaryDir dir;
  t.file = dir.filePath(QStringLiteral("corpus-%1.txt").arg(lines));
  QFile f(t.file);
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(t.corpus.data(), static_cast<qint64>(t.corpus.size())) != static_cast<qint64>(t.corpus.size()))
    std::abort();
  return t;
}

// ---- References and results -------------------------------------------------------------------

// Mean seconds of the rows run so far, by name, for the rows that are measured against them.
std::map<std::string, double>& Seconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

std::vector<std::string>& Verdicts() {
  static std::vector<std::string> verdicts;
  return verdicts;
}

void Verdict(bool met, const std::string& row, const std::string& detail) {
  Verdicts().push_back(std::string(met ? "met    " : "MISSED ") + row + ": " + detail);
}

std::string Format(const char* format, double a, double b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string RowName(const std::string& step, const char* editor, std::size_t lines) {
  return step + "/" + editor + "/" + std::to_string(lines);
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

struct Timing {
  double mean = 0;
  double worst = 0;
};

// Runs the untimed `prepare`, lets the paints it caused happen, and times `step`; paused for the
// former, so that the CPU column also counts the step alone.
template <typename Prepare, typename Step>
Timing Timed(benchmark::State& state, Prepare&& prepare, Step&& step) {
  Timing timing;
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    Settle();
    state.ResumeTiming();
    const auto start = Clock::now();
    step();
    const double seconds = Since(start);
    state.SetIterationTime(seconds);
    timing.mean += seconds;
    timing.worst = std::max(timing.worst, seconds);
  }
  timing.mean /= static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  return timing;
}

// The least any text area must do with a text: copy its bytes and find where its lines start.
class FloorWork {
 public:
  explicit FloorWork(const Texts& t) : text_(t.corpus), copy_(t.corpus.size(), '\0') { starts_.reserve(t.lines + 2); }

  void Run() {
    std::memcpy(copy_.data(), text_.data(), text_.size());
    starts_.clear();
    starts_.push_back(0);
    const char* const base = copy_.data();
    const char* const end = base + copy_.size();
    for (const char* p = base; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));)
      starts_.push_back(static_cast<std::size_t>(++p - base));
    benchmark::DoNotOptimize(starts_.data());
    benchmark::ClobberMemory();
  }

 private:
  const std::string& text_;
  std::string copy_;  // touched once, so that the copy meets no page faults
  std::vector<std::size_t> starts_;
};

const zeilomat::OperationParams InsertXY{"XY", "", true};

// A reference row's seconds; measured here when its own row was filtered out.
template <typename Measure>
double Reference(const std::string& row, Measure&& measure) {
  auto it = Seconds().find(row);
  if (it == Seconds().end()) it = Seconds().emplace(row, measure()).first;
  return it->second;
}

double Floor(const Texts& t) {
  return Reference(RowName("Floor", "F", t.lines), [&] {
    FloorWork work(t);
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) work.Run();
    return Since(start) / 10;
  });
}

double Engine(const Texts& t) {
  return Reference(RowName("Engine", "TransformLines", t.lines), [&] {
    const auto lines = zeilomat::SplitLines(t.corpus);
    const auto start = Clock::now();
    const auto result = zeilomat::TransformLines(4, lines, InsertXY);
    const double seconds = Since(start);
    benchmark::DoNotOptimize(result.OutputLines.size());
    return seconds;
  });
}

// ---- Widgets ----------------------------------------------------------------------------------

// A step is done when its widget has painted after it.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  // Only a paint with `ready` true counts, for a step whose result comes after an event of its own.
  void When(std::function<bool()> ready) { ready_ = std::move(ready); }

  template <typename Action>
  void Run(Action&& action) {
    painted_ = false;
    action();
    const QDeadlineTimer deadline(120'000);
    while (!painted_) {
      if (deadline.hasExpired()) {
        std::fprintf(stderr, "%s was not painted after its step\n", qPrintable(widget_->objectName()));
        std::abort();
      }
      QApplication::processEvents();
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint && (!ready_ || ready_())) painted_ = true;
    return false;
  }

 private:
  QWidget* widget_;
  bool painted_ = false;
  std::function<bool()> ready_;
};

// The window, shown in its input view, operation 4 with "XY" chosen.
struct Window {
  TFZeilomat w;
  PaintWatch in{w.MemoIn->viewport()};
  PaintWatch out{w.MemoOut->viewport()};

  explicit Window(const std::string* input = nullptr) {
    w.show();
    w.activateWindow();
    if (input) w.MemoIn->setEngineText(*input);
    w.CBAuswahl->setCurrentIndex(4);
    w.CBAuswahlSelect();
    w.Edit1->setText(QStringLiteral("XY"));
    w.MemoIn->setFocus();
    Settle();
  }
};

// A QPlainTextEdit with the size and font of the window's input area, shown, without wrapping.
struct Plain {
  QPlainTextEdit edit;
  PaintWatch watch{edit.viewport()};

  explicit Plain(const QString* text = nullptr) {
    {
      const TFZeilomat w;
      edit.setFont(w.MemoIn->font());
      edit.resize(w.MemoIn->size());
    }
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    if (text) edit.setPlainText(*text);
    edit.show();
    Settle();
  }
};

// The text as bytes the way the window took it from QPlainTextEdit: toPlainText would give '\n'
// breaks and turn no-break spaces into blanks, the raw text has the block separators the bridge
// turns into CR LF.
std::string PlainBytes(const QPlainTextEdit& edit) { return zeilomat::ui::ToEngineText(edit.document()->toRawText()); }

// A step that gave the wrong text must not count.
void Expect(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
}

void SendKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(to, &press);
  QApplication::sendEvent(to, &release);
}

// A key as the platform hands it in, so that shortcuts see it as they see a user's.
void PressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWindow* handle = window->windowHandle();
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(handle, QEvent::KeyPress, key,
                                                                                      modifiers);
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(handle, QEvent::KeyRelease, key,
                                                                                      modifiers);
}

// ---- The steps --------------------------------------------------------------------------------

using StepFn = Timing (*)(benchmark::State&, const Texts&);

Timing AreaSetText(benchmark::State& state, const Texts& t) {
  Window win;
  TextArea* area = win.w.MemoIn;
  return Timed(
      state, [&] { area->clear(); }, [&] { win.in.Run([&] { area->setEngineText(std::string(t.corpus)); }); });
}

Timing PlainSetText(benchmark::State& state, const Texts& t) {
  Plain p;
  return Timed(
      state, [&] { p.edit.clear(); }, [&] { p.watch.Run([&] { p.edit.setPlainText(t.chars); }); });
}

// What "from file" does once its dialog has the file.
Timing AreaLoadFile(benchmark::State& state, const Texts& t) {
  Window win;
  TextArea* area = win.w.MemoIn;
  return Timed(
      state, [&] { area->clear(); },
      [&] { win.in.Run([&] { area->setEngineText(zeilomat::ui::LoadTextFile(t.file)); }); });
}

Timing PlainLoadFile(benchmark::State& state, const Texts& t) {
  Plain p;
  return Timed(
      state, [&] { p.edit.clear(); },
      [&] {
        p.watch.Run([&] { p.edit.setPlainText(zeilomat::ui::FromEngineText(zeilomat::ui::LoadTextFile(t.file))); });
      });
}

// The result is freed outside the timing, as the caller keeps it for a while.
Timing AreaTextOut(benchmark::State& state, const Texts& t) {
  Window win(&t.corpus);
  std::string out;
  const Timing timing = Timed(
      state, [&] { std::string().swap(out); }, [&] { out = win.w.MemoIn->engineText(); });
  Expect(state, out == t.corpus, "engineText differs from the text put in");
  return timing;
}

// The text in place after a key at its start, as a run or a save after an edit finds it.
Timing AreaBytesInPlace(benchmark::State& state, const Texts& t) {
  Window win(&t.corpus);
  TextArea* area = win.w.MemoIn;
  return Timed(
      state,
      [&] {
        area->setSelection(0, 0);
        SendKey(area, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
      },
      [&] { benchmark::DoNotOptimize(area->engineBytes().data()); });
}

Timing PlainTextOut(benchmark::State& state, const Texts& t) {
  Plain p(&t.chars);
  std::string out;
  const Timing timing = Timed(
      state, [&] { std::string().swap(out); }, [&] { out = PlainBytes(p.edit); });
  Expect(state, out == t.corpus, "QPlainTextEdit's bytes differ from the text put in");
  return timing;
}

Timing AreaRun(benchmark::State& state, const Texts& t) {
  Window win(&t.corpus);
  TFZeilomat& w = win.w;
  const Timing timing = Timed(
      state,
      [&] {
        if (w.GB3->isVisible()) w.SBbackClick();
        w.MemoIn->setFocus();
      },
      [&] { win.out.Run([&] { PressKey(&w, Qt::Key_Return, Qt::ControlModifier); }); });
  Expect(state, w.MemoOut->store().Size() == t.corpus.size() + 2 * t.lines, "the run's output has the wrong size");
  return timing;
}

// What the window did with QPlainTextEdit: the input's characters to bytes, the run, the output's
// bytes to characters.
Timing PlainRun(benchmark::State& state, const Texts& t) {
  Plain in(&t.chars), out;
  const Timing timing = Timed(
      state, [&] { out.edit.clear(); },
      [&] {
        out.watch.Run([&] {
          const std::string input = PlainBytes(in.edit);
          const auto result = zeilomat::TransformLines(4, zeilomat::SplitLines(input), InsertXY);
          out.edit.setPlainText(zeilomat::ui::FromEngineText(result.OutputLines.Text()));
        });
      });
  Expect(state, out.edit.blockCount() == static_cast<int>(t.lines) + 1, "the run's output has the wrong lines");
  return timing;
}

Timing AreaBack(benchmark::State& state, const Texts& t) {
  Window win(&t.corpus);
  TFZeilomat& w = win.w;
  const Timing timing = Timed(
      state, [&] { w.SpeedButton1Click(); }, [&] { win.in.Run([&] { PressKey(&w, Qt::Key_Escape); }); });
  Expect(state, TextArea::ClipboardTextLength() == t.corpus.size() + 2 * t.lines, "the clipboard lacks the output");
  return timing;
}

Timing AreaCopyAll(benchmark::State& state, const Texts& t) {
  Window win(&t.corpus);
  TextArea* area = win.w.MemoIn;
  const Timing timing = Timed(
      state, [&] { area->setSelection(0, 0); },
      [&] {
        win.in.Run([&] {
          area->selectAll();
          area->copy();
        });
      });
  Expect(state, TextArea::ClipboardTextLength() == t.corpus.size(), "the clipboard lacks the text");
  return timing;
}

Timing PlainCopyAll(benchmark::State& state, const Texts& t) {
  Plain p(&t.chars);
  return Timed(
      state, [&] { p.edit.moveCursor(QTextCursor::Start); },
      [&] {
        p.watch.Run([&] {
          p.edit.selectAll();
          p.edit.copy();
        });
      });
}

// Into an empty area, from text another program put on the clipboard.
Timing AreaPaste(benchmark::State& state, const Texts& t) {
  Window win;
  QGuiApplication::clipboard()->setText(t.chars);
  const Timing timing = Timed(
      state, [&] { win.w.MemoIn->clear(); }, [&] { win.in.Run([&] { win.w.SpeedButton4Click(); }); });
  Expect(state, win.w.MemoIn->engineBytes() == t.corpus, "the pasted text differs from the clipboard's");
  return timing;
}

Timing PlainPaste(benchmark::State& state, const Texts& t) {
  Plain p;
  QGuiApplication::clipboard()->setText(t.chars);
  const Timing timing = Timed(
      state, [&] { p.edit.clear(); },
      [&] {
        p.watch.Run([&] {
          p.edit.selectAll();
          p.edit.paste();
        });
      });
  Expect(state, p.edit.blockCount() == static_cast<int>(t.lines) + 1, "QPlainTextEdit pasted the wrong lines");
  return timing;
}

struct Step {
  const char* name;
  double limit;  // in F; none when 0
  StepFn area;
  StepFn plain;  // none: compared with the QPlainTextEdit row of plainOf
  const char* plainOf;
  bool beyondEngine;  // the limit counts the time beyond the engine's
};

const Step Steps[] = {
    {"SetAndPaint", 4, AreaSetText, PlainSetText, "SetAndPaint", false},
    {"LoadFile", 0, AreaLoadFile, PlainLoadFile, "LoadFile", false},
    {"TextOut", 2, AreaTextOut, PlainTextOut, "TextOut", false},
    {"BytesInPlace", 2, AreaBytesInPlace, nullptr, "TextOut", false},
    {"Run", 4, AreaRun, PlainRun, "Run", true},
    {"SelectAllCopy", 4, AreaCopyAll, PlainCopyAll, "SelectAllCopy", false},
    {"Back", 4, AreaBack, nullptr, "SelectAllCopy", false},
    {"Paste", 8, AreaPaste, PlainPaste, "Paste", false},
};

// ---- Keys -------------------------------------------------------------------------------------

enum class Key { Type, Delete, Undo };
enum class Place { Start, Middle, End, InLongLine };

const std::pair<Key, const char*> Keys[] = {{Key::Type, "Type"}, {Key::Delete, "Delete"}, {Key::Undo, "Undo"}};
const std::pair<Place, const char*> Places[] = {
    {Place::Start, "Start"}, {Place::Middle, "Middle"}, {Place::End, "End"}, {Place::InLongLine, "InLongLine"}};

TextArea::Pos PosOf(const TextArea& area, Place place, const Texts& t) {
  const zeilomat::TextStore& store = area.store();
  switch (place) {
    case Place::Start:
      return 0;
    case Place::Middle:
      return store.LineStart(store.LineCount() / 2);
    case Place::End:
      return store.Size();
    case Place::InLongLine:
      return t.longLineStart + LongLine / 2;
  }
  return 0;
}

// One key at a place the caret was just put, after a run made the text one piece again (the edit
// gap at its end): the first key there, the dearest.
Timing AreaKey(benchmark::State& state, const Texts& t, Key key, Place place) {
  Window win(&t.withLongLine);
  TextArea* area = win.w.MemoIn;
  return Timed(
      state,
      [&] {
        const TextArea::Pos pos = PosOf(*area, place, t);
        area->setSelection(pos, pos);
        if (key == Key::Undo) SendKey(area, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        (void)area->engineBytes();
      },
      [&] {
        win.in.Run([&] {
          switch (key) {
            case Key::Type:
              return SendKey(area, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            case Key::Delete:
              return SendKey(area, area->cursorPosition() == 0 ? Qt::Key_Delete : Qt::Key_Backspace);
            case Key::Undo:
              return SendKey(area, Qt::Key_Z, Qt::ControlModifier);
          }
        });
      });
}

// ---- Memory -----------------------------------------------------------------------------------

double TrimmedRssBytes() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

constexpr double MiB = 1024.0 * 1024.0;

// RSS growth from an empty area to one holding the text and painted.
template <typename Fill>
void Memory(benchmark::State& state, Fill&& fill) {
  double growth = 0;
  for (auto _ : state) {
    const double before = TrimmedRssBytes();
    const auto start = Clock::now();
    fill();
    state.SetIterationTime(Since(start));
    growth = TrimmedRssBytes() - before;
  }
  state.counters["MiB"] = growth / MiB;
}

// ---- A fresh process -----------------------------------------------------------------------------

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Hands the bytes to another process (cat) through a pipe; the seconds until it has read them all.
double ReadByAnotherProcess(const QByteArray& bytes) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(fds[0]);
    close(fds[1]);
    execl("/bin/cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = write(fds[1], bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
    if (n < 0 && errno != EINTR) std::abort();
    if (n > 0) done += n;
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return Since(start);
}

// The user's sequence in a process that has done nothing before: `zeilomat FILE` until the first
// page is painted (from t0, taken by the parent before it started this process), the load "from
// file" does, the first run by Ctrl+Return, the save, Escape and the clipboard read by another
// process. Prints "name value" lines for the parent.
int FreshSequence(const QString& path, double t0) {
  const auto report = [](const char* name, double value) { std::printf("%s %.9g\n", name, value); };
  // The peak so far, after each step, to tell which step sets the peak of the whole sequence.
  // VmHWM, not getrusage: ru_maxrss survives exec and would count the parent's texts from the fork.
  const auto reportPeak = [&](const char* name) {
    std::ifstream status("/proc/self/status");
    double kib = 0;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) kib = std::strtod(line.c_str() + 6, nullptr);
    report(name, kib * 1024);
  };
  TFZeilomat w;
  PaintWatch in{w.MemoIn->viewport()};
  PaintWatch out{w.MemoOut->viewport()};
  in.When([&] { return !w.MemoIn->store().Empty(); });
  in.Run([&] {
    w.show();
    w.activateWindow();
    QTimer::singleShot(0, &w, [&] { w.LoadFile(path); });
  });
  report("start", Now() - t0);
  const std::size_t textBytes = w.MemoIn->store().Size();
  const std::size_t lines = w.MemoIn->store().LineCount() - 1;
  report("text", static_cast<double>(textBytes));

  w.MemoIn->clear();
  Settle();
  auto start = Clock::now();
  in.Run([&] { w.LoadFile(path); });
  report("load", Since(start));
  reportPeak("peak_load");

  w.CBAuswahl->setCurrentIndex(4);
  w.CBAuswahlSelect();
  w.Edit1->setText(QStringLiteral("XY"));
  w.MemoIn->setFocus();
  Settle();
  const long faults = MinorFaults();
  start = Clock::now();
  out.When([&] { return !w.MemoOut->store().Empty(); });
  out.Run([&] { PressKey(&w, Qt::Key_Return, Qt::ControlModifier); });
  report("run", Since(start));
  report("run_faults", static_cast<double>(MinorFaults() - faults));
  reportPeak("peak_run");
  const bool runOk = w.MemoOut->store().Size() == textBytes + 2 * lines;

  const QString saved = path + QStringLiteral(".out");
  start = Clock::now();
  zeilomat::ui::SaveTextFile(saved, w.MemoOut->engineBytes());
  report("save", Since(start));
  const bool saveOk = QFileInfo(saved).size() == static_cast<qint64>(textBytes + 2 * lines);
  QFile::remove(saved);

  in.When({});
  start = Clock::now();
  in.Run([&] { PressKey(&w, Qt::Key_Escape); });
  report("back", Since(start));
  reportPeak("peak_back");
  // As the X11 clipboard serves a request for UTF8_STRING: QMimeData::data of text/plain.
  start = Clock::now();
  const QByteArray served = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
  report("convert", Since(start));
  ReadByAnotherProcess(served);
  report("serve", Since(start));
  reportPeak("peak");
  report("reader", ReadByAnotherProcess(served));
  const bool serveOk = served.size() >= static_cast<qsizetype>(textBytes + 2 * lines);

  start = Clock::now();
  const auto result = zeilomat::TransformLines(4, w.MemoIn->engineLines(), InsertXY);
  report("engine", Since(start));
  benchmark::DoNotOptimize(result.OutputLines.size());
  report("ok", runOk && saveOk && serveOk ? 1 : 0);
  return 0;
}

// Starts this program anew for the fresh sequence and reads what it printed.
std::map<std::string, double> RunFresh(const Texts& t) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const double t0 = Now();
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--fresh"), t.file, QString::number(t0, 'f', 9)});
  if (!child.waitForFinished(-1) || child.exitCode() != 0) return {};
  std::map<std::string, double> values;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() == 2) values[parts[0].toStdString()] = parts[1].toDouble();
  }
  return values;
}

// ---- Registration -----------------------------------------------------------------------------

template <typename Fn>
void Register(const std::string& name, benchmark::IterationCount iterations, Fn&& fn) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn))
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
}

void RegisterSize(std::size_t lines) {
  const bool big = lines >= 1'000'000;
  // QPlainTextEdit takes minutes for ten million lines, if it ends at all.
  const bool huge = lines >= 10'000'000;
  const benchmark::IterationCount areaIterations = huge ? 2 : big ? 5 : 20, plainIterations = big ? 1 : 2;

  Register(RowName("Fresh", "Area", lines), 1, [lines](benchmark::State& state) {
    const Texts& t = TextsFor(lines);
    std::map<std::string, double> v;
    for (auto _ : state) {
      v = RunFresh(t);
      state.SetIterationTime(v.empty() ? 0 : v["start"]);
    }
    const std::string name = RowName("Fresh", "Area", lines);
    if (v.empty() || v["ok"] != 1) {
      state.SkipWithError("the fresh process failed or gave a wrong text");
      return Verdict(false, name, "the fresh process failed or gave a wrong text");
    }
    // The engine's own time from its row: in the fresh process it would meet the faults the run met.
    const double f = Floor(t), text = v["text"], engine = Engine(t);
    for (const char* key : {"start", "load", "run", "save", "back", "convert", "serve", "reader"})
      state.counters[std::string(key) + "_ms"] = v[key] * 1e3;
    state.counters["eng_ms"] = engine * 1e3;
    state.counters["eng_fresh_ms"] = v["engine"] * 1e3;
    state.counters["run_faults"] = v["run_faults"];
    state.counters["peak_MiB"] = v["peak"] / MiB;
    for (const char* step : {"load", "run", "back"})
      state.counters[std::string("peak_") + step + "_MiB"] = v[std::string("peak_") + step] / MiB;
    Verdict(
        true, name + " start",
        Format("first page %.1f ms after the start (compare kwrite's; %.0f MiB text)", v["start"] * 1e3, text / MiB));
    Verdict(v["load"] <= 4 * f, name + " load", Format("%.2f F (target <= %g F)", v["load"] / f, 4));
    Verdict(
        v["run"] <= engine + 4 * f, name + " first run",
        Format("%.1f ms, the engine alone %.1f ms", v["run"] * 1e3, engine * 1e3) +
            Format(" (target <= engine + 4 F = %.1f ms), %.0f minor faults", (engine + 4 * f) * 1e3, v["run_faults"]));
    const double ours = v["back"] + v["serve"] - v["reader"];
    Verdict(ours <= 4 * f, name + " back and read",
            Format("%.2f F beyond the reader's own %.1f ms (target <= 4 F)", ours / f, v["reader"] * 1e3));
    const double limit = 2.5 * text + 64 * MiB;
    Verdict(v["peak"] <= limit, name + " peak", Format("%.0f MiB (target <= %.0f MiB)", v["peak"] / MiB, limit / MiB));
  });

  Register(RowName("Floor", "F", lines), big ? 10 : 50, [lines](benchmark::State& state) {
    FloorWork work(TextsFor(lines));
    Seconds()[RowName("Floor", "F", lines)] = Timed(
                                                  state, [] {}, [&] { work.Run(); })
                                                  .mean;
  });
  Register(RowName("Engine", "TransformLines", lines), big ? 10 : 50, [lines](benchmark::State& state) {
    const auto split = zeilomat::SplitLines(TextsFor(lines).corpus);
    zeilomat::TransformResult result;
    Seconds()[RowName("Engine", "TransformLines", lines)] =
        Timed(
            state, [&] { result = {}; }, [&] { result = zeilomat::TransformLines(4, split, InsertXY); })
            .mean;
  });

  for (const Step& step : Steps) {
    for (const bool plain : {true, false}) {
      const StepFn fn = plain ? step.plain : step.area;
      if (!fn || (plain && huge)) continue;
      const std::string name = RowName(step.name, plain ? "Plain" : "Area", lines);
      Register(name, plain ? plainIterations : areaIterations, [=, &step](benchmark::State& state) {
        const Texts& t = TextsFor(lines);
        const double seconds = fn(state, t).mean;
        if (state.error_occurred()) {
          if (!plain) Verdict(false, name, "gave a wrong text");
          return;
        }
        Seconds()[name] = seconds;
        // The engine is timed on its own and only shown beside: the step's time is the whole of it.
        const double engine = step.beyondEngine ? Engine(t) : 0;
        const double xF = seconds / Floor(t);
        state.counters["xF"] = xF;
        if (step.beyondEngine) state.counters["eng_ms"] = engine * 1e3;
        if (plain) return;
        const auto ref = Seconds().find(RowName(step.plainOf, "Plain", lines));
        const double speedUp = ref != Seconds().end() ? ref->second / seconds : 0;
        if (speedUp > 0) state.counters["vsPlain"] = speedUp;
        if (step.limit <= 0) return;
        state.counters["limit"] = step.limit;
        std::string detail = Format("%.2f F (target <= %g F)", xF, step.limit);
        bool met = xF <= step.limit;
        if (step.beyondEngine) {
          detail = Format("%.1f ms, the engine alone %.1f ms", seconds * 1e3, engine * 1e3) +
                   Format(" (target <= engine + %g F = %.1f ms)", step.limit, (engine + step.limit * Floor(t)) * 1e3);
          met = seconds <= engine + step.limit * Floor(t);
        }
        if (speedUp > 0) {
          detail += Format(", %.1fx faster than QPlainTextEdit (target >= %gx)", speedUp, SpeedUpLimit);
          met = met && speedUp >= SpeedUpLimit;
        }
        Verdict(met, name, detail);
      });
    }
  }

  for (const auto& [key, keyName] : Keys) {
    for (const auto& [place, placeName] : Places) {
      const std::string name = RowName(std::string("Key") + keyName, placeName, lines);
      Register(name, 10, [=, key = key, place = place](benchmark::State& state) {
        const Timing timing = AreaKey(state, TextsFor(lines), key, place);
        state.counters["max_ms"] = timing.worst * 1e3;
        state.counters["limit_ms"] = KeyLimitMs;
        Verdict(timing.worst * 1e3 <= KeyLimitMs, name,
                Format("%.2f ms at most, %.2f ms on average", timing.worst * 1e3, timing.mean * 1e3));
      });
    }
  }

  Register(RowName("Memory", "Area", lines), 1, [=](benchmark::State& state) {
    const Texts& t = TextsFor(lines);
    Window win;
    Memory(state, [&] { win.in.Run([&] { win.w.MemoIn->setEngineText(std::string(t.corpus)); }); });
    const double limit = (static_cast<double>(t.corpus.size()) + 16.0 * static_cast<double>(t.lines)) / MiB + 10;
    state.counters["limit_MiB"] = limit;
    const double growth = state.counters["MiB"];
    Verdict(growth <= limit, RowName("Memory", "Area", lines), Format("%.1f MiB (target <= %.1f MiB)", growth, limit));
  });
  if (huge) return;
  Register(RowName("Memory", "Plain", lines), 1, [=](benchmark::State& state) {
    const Texts& t = TextsFor(lines);
    Plain p;
    Memory(state, [&] { p.watch.Run([&] { p.edit.setPlainText(t.chars); }); });
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // No caret blinking: its paints would end a step's wait early.
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  if (argc == 4 && std::string_view(argv[1]) == "--fresh")
    return FreshSequence(QString::fromLocal8Bit(argv[2]), std::strtod(argv[3], nullptr));
  for (const std::size_t lines : Sizes()) RegisterSize(lines);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nTargets:\n");
  for (const std::string& verdict : Verdicts()) std::printf("%s\n", verdict.c_str());
  return 0;
}
