// The window's cost around the engine: a run from the click to the output shown, and loading a
// file, each next to QPlainTextEdit::setPlainText of the same text alone (the floor).
// Runs on the offscreen platform; QT_QPA_PLATFORM is set when the caller has not chosen one.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "Corpus.h"
#include "Operations.h"
#include "TextBridge.h"
#include "TextFiles.h"
#include "TextFormat.h"
#include "UFZeilomat.h"

namespace {

using zeilomat::bench::CorpusOptions;
using zeilomat::bench::MakeCorpus;

std::string Corpus(std::size_t lines) {
  CorpusOptions options;
  options.lines = lines;
  return MakeCorpus(options);
}

template <typename T>
T* Control(TFZeilomat& w, const char* name) {
  T* c = w.findChild<T*>(QString::fromLatin1(name));
  if (!c) std::abort();
  return c;
}

struct Window {
  TFZeilomat w;
  Window() {
    w.show();
    QApplication::processEvents();
  }
};

// Insert at start: an operation whose output is as large as its input.
void BM_RunClickToShown(benchmark::State& state) {
  Window win;
  auto& w = win.w;
  const std::string corpus = Corpus(static_cast<std::size_t>(state.range(0)));
  Control<QPlainTextEdit>(w, "MemoIn")->setPlainText(zeilomat::ui::FromEngineText(corpus));
  Control<QComboBox>(w, "CBAuswahl")->setCurrentIndex(4);
  w.CBAuswahlSelect();
  Control<QLineEdit>(w, "Edit1")->setText(QStringLiteral("XY"));
  auto* memoOut = Control<QPlainTextEdit>(w, "MemoOut");
  for (auto _ : state) {
    w.SpeedButton1Click();
    QApplication::processEvents();
    state.PauseTiming();
    w.SBbackClick();
    memoOut->clear();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
}

void BM_SetPlainTextFloor(benchmark::State& state) {
  Window win;
  auto& w = win.w;
  const std::string corpus = Corpus(static_cast<std::size_t>(state.range(0)));
  const auto lines = zeilomat::SplitLines(corpus);
  const auto result = zeilomat::TransformLines(4, lines, {"XY", "", true});
  const QString output = zeilomat::ui::FromEngineText(result.OutputLines.Text());
  Control<QLineEdit>(w, "Edit1")->setText(QStringLiteral("1"));
  w.SpeedButton1Click();  // the output view, as after a run (empty input: no output)
  auto* memoOut = Control<QPlainTextEdit>(w, "MemoOut");
  for (auto _ : state) {
    memoOut->setPlainText(output);
    QApplication::processEvents();
    state.PauseTiming();
    memoOut->clear();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
}

// A 60 MB file (1,000,000 lines) loaded into the input area, against setPlainText of its text.
void BM_LoadFile(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("corpus.txt"));
  const std::string corpus = Corpus(1'000'000);
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(corpus.data(), static_cast<qint64>(corpus.size()));
  }
  Window win;
  auto* memoIn = Control<QPlainTextEdit>(win.w, "MemoIn");
  for (auto _ : state) {
    memoIn->setPlainText(zeilomat::ui::FromEngineText(zeilomat::ui::LoadTextFile(path)));
    QApplication::processEvents();
    state.PauseTiming();
    memoIn->clear();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
}

void BM_LoadFileFloor(benchmark::State& state) {
  const QString text = zeilomat::ui::FromEngineText(Corpus(1'000'000));
  Window win;
  auto* memoIn = Control<QPlainTextEdit>(win.w, "MemoIn");
  for (auto _ : state) {
    memoIn->setPlainText(text);
    QApplication::processEvents();
    state.PauseTiming();
    memoIn->clear();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_RunClickToShown)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SetPlainTextFloor)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFileFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
