// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The window's text areas against two references taken in the same run: the floor F (copying the
// text and finding its line starts, which no text area can avoid) and QPlainTextEdit doing the
// same step. A step ends when its result is painted. Counters: xF is the time in F (for a run,
// the time beyond the engine's), limit the target in F, vsPlain QPlainTextEdit's time over the
// area's; after the table comes a list of the targets met and missed.
// Runs on the offscreen platform; QT_QPA_PLATFORM is set when the caller has not chosen one.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

constexpr std::size_t Sizes[] = {100'000, 1'000'000};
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
    if (watched == widget_ && event->type() == QEvent::Paint) painted_ = true;
    return false;
  }

 private:
  QWidget* widget_;
  bool painted_ = false;
};

// The window, shown in its input view, operation 4 with "XY" chosen.
struct Window {
  TFZeilomat w;
  PaintWatch in{w.MemoIn->viewport()};
  PaintWatch out{w.MemoOut->viewport()};

  explicit Window(const std::string* input = nullptr) {
    w.show();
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
      },
      [&] { win.out.Run([&] { w.SpeedButton1Click(); }); });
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
      state, [&] { w.SpeedButton1Click(); }, [&] { win.in.Run([&] { w.SBbackClick(); }); });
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
  const benchmark::IterationCount areaIterations = big ? 5 : 20, plainIterations = big ? 1 : 2;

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
      if (!fn) continue;
      const std::string name = RowName(step.name, plain ? "Plain" : "Area", lines);
      Register(name, plain ? plainIterations : areaIterations, [=, &step](benchmark::State& state) {
        const Texts& t = TextsFor(lines);
        const double seconds = fn(state, t).mean;
        if (state.error_occurred()) {
          if (!plain) Verdict(false, name, "gave a wrong text");
          return;
        }
        Seconds()[name] = seconds;
        const double engine = step.beyondEngine ? Engine(t) : 0;
        const double xF = (seconds - engine) / Floor(t);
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
  for (const std::size_t lines : Sizes) RegisterSize(lines);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nTargets:\n");
  for (const std::string& verdict : Verdicts()) std::printf("%s\n", verdict.c_str());
  return 0;
}
