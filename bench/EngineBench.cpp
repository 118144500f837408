// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// Throughput of the engine on the generated corpus: every operation, the line model, the file
// reading rule and the encoding of pasted text; the same in UTF-8 on the corpus converted to UTF-8
// (Transform/utf8/...), with the sort also on a corpus holding characters the code page lacks, and
// the UTF-8 validator beside ICU's preflight of the same text. Extra flag: --corpus_lines=N (default 1000000)
// for a quick run.

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Corpus.h"
#include "engine/Cp1252.h"
#include "engine/Locale.h"
#include "engine/Operations.h"
#include "engine/TextEncoding.h"
#include "engine/TextFormat.h"

namespace {

using namespace zeilomat;

std::size_t gCorpusLines = 1'000'000;

struct Corpus {
  std::string bytes;                    // as a file holds it
  std::string unixBytes;                // the same text with LF breaks, which the reading rule converts
  std::string text;                     // after the reading rule
  std::vector<std::string_view> lines;  // split once, outside every timed loop
};

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    c.bytes = bench::MakeCorpus({.lines = gCorpusLines});
    c.unixBytes.reserve(c.bytes.size());
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      if (!(c.bytes[i] == '\r' && i + 1 < c.bytes.size() && c.bytes[i + 1] == '\n')) c.unixBytes.push_back(c.bytes[i]);
    }
    c.text = TextFromFileBytes(c.bytes);
    c.lines = SplitLines(c.text);
    return c;
  }();
  return corpus;
}

// The corpus in UTF-8; mixed: with characters outside the code page (MakeUtf8Corpus).
const Corpus& TheUtf8Corpus(bool mixed) {
  static auto make = [](bool m) {
    Corpus c;
    c.bytes = bench::MakeUtf8Corpus({.lines = gCorpusLines}, m);
    c.text = TextFromFileBytes(c.bytes);
    c.lines = SplitLines(c.text, TextEncoding::Utf8);
    return c;
  };
  static const Corpus plain = make(false);
  static const Corpus foreign = make(true);
  return mixed ? foreign : plain;
}

void BM_ValidUtf8(benchmark::State& state) {
  const std::string& text = TheUtf8Corpus(false).text;
  for (auto _ : state) {
    bool valid = IsValidUtf8(text);
    benchmark::DoNotOptimize(valid);
    if (!valid) state.SkipWithError("the corpus is valid UTF-8");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// ICU's way to learn whether a text is valid: convert it without a buffer.
void BM_IcuPreflight(benchmark::State& state) {
  const std::string& text = TheUtf8Corpus(false).text;
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t n = 0;
    u_strFromUTF8(nullptr, 0, &n, text.data(), static_cast<std::int32_t>(text.size()), &status);
    benchmark::DoNotOptimize(n);
    if (status != U_BUFFER_OVERFLOW_ERROR) state.SkipWithError("ICU refused the corpus");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_SplitLinesUtf8(benchmark::State& state) {
  const std::string& text = TheUtf8Corpus(false).text;
  for (auto _ : state) {
    auto lines = SplitLines(text, TextEncoding::Utf8);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_TextFromFileBytes(benchmark::State& state, bool unix) {
  const std::string& bytes = unix ? TheCorpus().unixBytes : TheCorpus().bytes;
  for (auto _ : state) {
    std::string text = TextFromFileBytes(bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

// A pasted text: the corpus as the clipboard hands it over, UTF-16 with LF breaks.
void BM_Utf16ToCp1252Lines(benchmark::State& state) {
  static const std::u16string pasted = Cp1252ToUtf16(TheCorpus().unixBytes);
  for (auto _ : state) {
    std::string bytes = Utf16ToCp1252Lines(pasted);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pasted.size()));
}

void BM_SplitLines(benchmark::State& state) {
  const std::string& text = TheCorpus().text;
  for (auto _ : state) {
    auto lines = SplitLines(text);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

struct Case {
  std::int32_t kind;
  std::string variant;
  OperationParams params;
  bool mixed = false;  // on the UTF-8 corpus with characters outside the code page
};

void BM_Transform(benchmark::State& state, const Case& c) {
  const bool utf8 = c.params.Encoding == TextEncoding::Utf8;
  const Corpus& corpus = utf8 ? TheUtf8Corpus(c.mixed) : TheCorpus();
  const std::span<const std::string_view> lines(corpus.lines);
  std::size_t outBytes = 0;
  for (auto _ : state) {
    TransformResult result = TransformLines(c.kind, lines, c.params);
    if (result.Message) {
      state.SkipWithError("the operation refused its parameters");
      break;
    }
    outBytes = result.OutputLines.Text().size();
    benchmark::DoNotOptimize(result.OutputLines.Text().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(corpus.text.size()));
  state.counters["out_MB"] = static_cast<double>(outBytes) / 1e6;
}

std::vector<Case> Cases() {
  auto p = [](std::string t1, std::string t2 = {}, bool matchCase = true) {
    return OperationParams{std::move(t1), std::move(t2), matchCase};
  };
  return {
      {0, "n3", p("3")},
      {1, "n3", p("3")},
      {2, "n2_colon", p("2", ":")},
      {3, "n2_colon", p("2", ":")},
      {4, "XY", p("XY")},
      {5, "XY", p("XY")},
      {6, "XY_colon", p("XY", ":")},
      {7, "XY_colon", p("XY", ":")},
      {8, "colon", p(":")},
      {9, "colon", p(":")},
      {10, "ab_X_case", p("ab", "X", true)},
      {10, "ab_X_nocase", p("ab", "X", false)},
      {11, "ab_X_case", p("ab", "X", true)},
      {11, "ab_X_nocase", p("ab", "X", false)},
      // A pattern that begins with a letter outside ASCII: in UTF-8 its candidates are lead bytes.
      {11, "aeu_X_nocase", p("\xE4u", "X", false)},
      {12, "dot_blank", p(". ")},
      {13, "", p("")},
      {14, "", p("")},
      {15, "", p("")},
      {16, "de_DE", p("")},
      {17, "tag_case", p("tag", "", true)},
      {17, "tag_nocase", p("tag", "", false)},
      {18, "tag_case", p("tag", "", true)},
      {18, "tag_nocase", p("tag", "", false)},
  };
}

// Google Benchmark prints an error and still exits 0; this passes every report on to the reporter
// the flags chose and remembers whether any run failed, so that a smoke test can fail.
class ErrorCountingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit ErrorCountingReporter(benchmark::BenchmarkReporter& display) : display_(display) {}

  bool ReportContext(const Context& context) override { return display_.ReportContext(context); }
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.error_occurred) ++errors_;
    }
    display_.ReportRuns(reports);
  }
  void Finalize() override { display_.Finalize(); }

  int Errors() const { return errors_; }

 private:
  benchmark::BenchmarkReporter& display_;
  int errors_ = 0;
};

// Consumes --corpus_lines=N, which Google Benchmark does not know.
void ParseOwnFlags(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    constexpr std::string_view flag = "--corpus_lines=";
    if (std::string_view(argv[i]).starts_with(flag)) {
      gCorpusLines = std::strtoull(argv[i] + flag.size(), nullptr, 10);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  ParseOwnFlags(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The comparison with GNU sort runs in a German locale; pin the same collation here.
  SetCollationLocale("de_DE");

  // Wall-clock time throughout: some operations run on several threads.
  benchmark::RegisterBenchmark("TextFromFileBytes/crlf", BM_TextFromFileBytes, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("TextFromFileBytes/lf", BM_TextFromFileBytes, true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Utf16ToCp1252Lines", BM_Utf16ToCp1252Lines)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("SplitLines", BM_SplitLines)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("ValidUtf8", BM_ValidUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("IcuPreflight", BM_IcuPreflight)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("SplitLines/utf8", BM_SplitLinesUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
  static const std::vector<Case> cases = [] {
    std::vector<Case> all = Cases();
    const std::size_t codePage = all.size();
    for (std::size_t i = 0; i < codePage; ++i) {
      Case c = all[i];
      c.variant = "utf8" + (c.variant.empty() ? "" : "_" + c.variant);
      c.params.Text1 = Cp1252ToUtf8(c.params.Text1);
      c.params.Text2 = Cp1252ToUtf8(c.params.Text2);
      c.params.Encoding = TextEncoding::Utf8;
      all.push_back(c);
    }
    all.push_back({16, "utf8_mixed", {"", "", true, TextEncoding::Utf8}, true});
    all.push_back({0, "utf8_mixed_n3", {"3", "", true, TextEncoding::Utf8}, true});
    all.push_back({1, "utf8_mixed_n3", {"3", "", true, TextEncoding::Utf8}, true});
    return all;
  }();
  for (const Case& c : cases) {
    std::string name = "Transform/";
    if (c.kind < 10) name += '0';
    name += std::to_string(c.kind) + "_" + std::string(OperationCatalogue[static_cast<std::size_t>(c.kind)].Name);
    if (!c.variant.empty()) name += "/" + c.variant;
    benchmark::RegisterBenchmark(name.c_str(), BM_Transform, c)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  // The default reporter is a static of the library, which keeps it.
  ErrorCountingReporter reporter(*benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.Errors() > 0) {
    std::fprintf(stderr, "engine_bench: %d benchmark(s) reported an error\n", reporter.Errors());
    return 1;
  }
  return 0;
}
