// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// The part runner with tiny parts and scripted reads: every way of cutting and feeding an input
// must give the output of one run over the whole text.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "TestText.h"
#include "cli/CliFiles.h"
#include "cli/OutputFile.h"
#include "cli/PartRunner.h"
#include "engine/Cp1252.h"
#include "engine/Locale.h"
#include "engine/TextFormat.h"

namespace {

using namespace zeilomat;
using namespace std::string_literals;
using zeilomat::test::PrintTo;
using zeilomat::test::RowName;
namespace fs = std::filesystem;

std::string WholeRun(std::int32_t kind, const OperationParams& params, std::string_view bytes) {
  const std::string text = TextFromFileBytes(bytes);
  return TransformLines(kind, SplitLines(text, params.Encoding), params).OutputLines.Text();
}

// Hands the input out in pieces of the given sizes, in turn.
cli::ReadFunction Pieces(std::string_view input, std::vector<std::size_t> sizes) {
  auto at = std::make_shared<std::size_t>(0);
  auto turn = std::make_shared<std::size_t>(0);
  return [input, sizes, at, turn](char* buffer, std::size_t size) {
    const std::size_t want = sizes[(*turn)++ % sizes.size()];
    const std::size_t n = std::min({want, size, input.size() - *at});
    std::memcpy(buffer, input.data() + *at, n);
    *at += n;
    return n;
  };
}

// Every piece must be whole lines.
std::string RunCollected(std::int32_t kind, const OperationParams& params, cli::PartSource& source, std::size_t workers,
                         const cli::RunSizes& sizes = {}) {
  std::string out;
  cli::RunParts(
      kind, params, source,
      [&](std::span<const std::string> pieces) {
        for (const std::string& piece : pieces) {
          EXPECT_TRUE(!piece.empty() && piece.ends_with("\r\n")) << piece;
          out += piece;
        }
      },
      workers, sizes);
  return out;
}

// Chunks of a few lines, calls of a line or two, and slots that end after a few lines of output
// and leave the rest of their part to other workers.
const cli::RunSizes TinySizes{7, 40, 60};

void Append(std::string& out, std::span<const std::string> pieces) {
  for (const std::string& piece : pieces) out += piece;
}

std::string Repeat(std::string_view unit, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += unit;
  return s;
}

struct PartsRow {
  const char* name;
  OperationKind kind;
  OperationParams params;
  std::string input;
};

std::string NumberedLines(int count, const char* brk) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "line " + std::to_string(i) + brk;
  return s;
}

class PartsTest : public testing::TestWithParam<PartsRow> {};

TEST_P(PartsTest, EveryCutGivesTheWholeRun) {
  const PartsRow& r = GetParam();
  const auto kind = static_cast<std::int32_t>(r.kind);
  ASSERT_TRUE(CheckParams(kind, r.params).Accepted);
  const std::string expected = WholeRun(kind, r.params, r.input);
  for (const bool tiny : {false, true}) {
    const cli::RunSizes sizes = tiny ? TinySizes : cli::RunSizes{};
    for (const std::size_t partBytes : {1, 3, 16, 200, 1 << 20}) {
      for (const std::size_t workers : {0, 1, 3}) {
        SCOPED_TRACE("part bytes " + std::to_string(partBytes) + ", workers " + std::to_string(workers) +
                     (tiny ? ", tiny cuts" : ""));
        cli::MemorySource memory(r.input, partBytes, r.params.Encoding);
        EXPECT_EQ(RunCollected(kind, r.params, memory, workers, sizes), expected) << "mapped";
        for (const auto& reads : std::vector<std::vector<std::size_t>>{{1}, {2, 1}, {5}, {1 << 16}}) {
          cli::StreamSource stream(Pieces(r.input, reads), partBytes);
          stream.SetEncoding(r.params.Encoding);
          EXPECT_EQ(RunCollected(kind, r.params, stream, workers, sizes), expected) << "read in pieces of " << reads[0];
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PartsTest,
    testing::Values(
        PartsRow{
            "NumberingGoesOnAcrossParts", OperationKind::NumberLines, {". ", "", true}, NumberedLines(150, "\r\n")},
        PartsRow{"NumberingWithLoneBreaks",
                 OperationKind::NumberLines,
                 {":", "", true},
                 NumberedLines(40, "\n") + "x\r" + NumberedLines(40, "\r")},
        PartsRow{"NulInALaterPart",
                 OperationKind::ToUpperCase,
                 {},
                 NumberedLines(30, "\r\n") + "ab\0cd\r\nef"s + NumberedLines(5, "\r\n")},
        PartsRow{"NulRightAfterABreak", OperationKind::InsertAtEnd, {"!", "", true}, "a\r\nb\r\n\0c\r\n"s},
        PartsRow{"CrAtPartEdges", OperationKind::InsertAtStart, {">", "", true}, "a\rb\r\rc\r\n\r\n\n\rd\r"},
        PartsRow{"LfCrIsTwoBreaks", OperationKind::NumberLines, {" ", "", true}, "a\n\rb\n\r\n\r"},
        PartsRow{"LinesOverTheCut",
                 OperationKind::InsertAtEnd,
                 {"|", "", true},
                 std::string(5000, 'x') + "\r" + std::string(4097, 'y') + "\r\nz"},
        PartsRow{"FilterAcrossParts", OperationKind::DeleteLinesContaining, {"1", "", true}, NumberedLines(60, "\n")},
        PartsRow{"SortReadsAllParts", OperationKind::SortLines, {}, "b\r\nA\nc\ra\r\n" + NumberedLines(30, "\r\n")},
        PartsRow{"EmptyInput", OperationKind::ToLowerCase, {}, ""},
        // Much output per line: calls of one line, and slots that split their parts again and again.
        PartsRow{"LongInsertOnShortLines",
                 OperationKind::InsertAtStart,
                 {std::string(100, '>'), "", true},
                 "a\nb\r\n\r\n\rc\n" + NumberedLines(30, "\n") + "\rend"},
        PartsRow{"NumberingWithLongSeparator",
                 OperationKind::NumberLines,
                 {std::string(50, '.'), "", true},
                 NumberedLines(60, "\n") + "\r\r\n\n" + NumberedLines(60, "\r")},
        PartsRow{"ReplaceAllThatGrows", OperationKind::ReplaceAll, {"e", "EEEEEEEE", true}, NumberedLines(80, "\r\n")},
        PartsRow{"NulInASplitPart",
                 OperationKind::NumberLines,
                 {std::string(30, '-'), "", true},
                 NumberedLines(40, "\n") + "cut\0here\n"s + NumberedLines(10, "\n")},
        PartsRow{"OnlyANul", OperationKind::ToLowerCase, {}, "\0abc"s},
        // UTF-8 lines are cut by characters: of two bytes, of three, of a letter and a mark each.
        PartsRow{"Utf8LinesOverTheCut",
                 OperationKind::InsertAtEnd,
                 {"|", "", true, TextEncoding::Utf8},
                 Repeat("\xC3\xA4", 4100) + "\r" + Repeat("\xE2\x82\xAC", 4000) + "\r\n" + Repeat("e\xCC\x81", 4100) +
                     "\nz"},
        // The mark after the last character kept arrives in a later read, when the rest of the
        // line is no longer held: it must not join the character before it.
        PartsRow{"Utf8MarkBehindTheCut",
                 OperationKind::InsertAtEnd,
                 {"|", "", true, TextEncoding::Utf8},
                 std::string(4100, 'a') + "\xCC\x81\r\nnext"},
        PartsRow{"Utf8SortOfLongLines",
                 OperationKind::SortLines,
                 {"", "", true, TextEncoding::Utf8},
                 Repeat("\xC3\xB6", 4100) + "\n" + Repeat("\xC3\xA4", 4100) + "b\n" + Repeat("\xC3\xA4", 4100) + "a\n" +
                     NumberedLines(20, "\n")}),
    RowName{});

// A long list is sorted in runs and merged by key ranges: the order must be the one sort of the
// whole list, in every collation, with equal lines (by case, or byte for byte) in input order and
// lines the collation compares by ICU (a pair it takes as one unit) among the rest.
TEST(SortRuns, GiveTheOrderOfOneSort) {
  std::string input;
  std::uint64_t state = 7;
  const std::vector<std::string> pieces{"a", "A", "ä", "Ä", "b", "l·l", "ch", "z", " ", "-", "ß", "ss", "é", "1", ""};
  for (int i = 0; i < 120'000; ++i) {
    std::string line;
    state = state * 6364136223846793005u + 1442695040888963407u;
    const int parts = static_cast<int>(state >> 61);
    for (int k = 0; k < parts; ++k) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      line += zeilomat::test::Cp(pieces[(state >> 33) % pieces.size()]);
    }
    input += line + (i % 5 ? "\r\n" : "\n");
  }
  const auto kind = static_cast<std::int32_t>(OperationKind::SortLines);
  for (const char* locale : {"", "de_DE", "ca_ES", "cs_CZ"}) {
    SCOPED_TRACE(std::string("collation ") + locale);
    SetCollationLocale(locale);
    const std::string expected = WholeRun(kind, {}, input);
    for (const std::size_t workers : {0, 1, 3, 16}) {
      cli::MemorySource source(input, 1000);
      EXPECT_TRUE(RunCollected(kind, {}, source, workers) == expected) << workers << " workers";
    }
  }
  // The same lines in UTF-8 are sorted as code page text and written as UTF-8; one line the code
  // page lacks (in a late part) makes it one sort of the UTF-8 lines.
  const std::string utf8 = Cp1252ToUtf8(input);
  OperationParams inUtf8;
  inUtf8.Encoding = TextEncoding::Utf8;
  for (const std::string& text : {utf8, utf8 + "\xE2\x86\x92 a\r\n\xC3\xA4\r\n"}) {
    SetCollationLocale("de_DE");
    const std::string expected = WholeRun(kind, inUtf8, text);
    for (const std::size_t workers : {0, 3}) {
      cli::MemorySource source(text, 1000, TextEncoding::Utf8);
      EXPECT_TRUE(RunCollected(kind, inUtf8, source, workers) == expected)
          << workers << " workers, " << (text.size() > utf8.size() ? "a line outside the code page" : "all in it");
    }
  }
  SetCollationLocale("");
}

// A file is judged whole, in blocks on several threads: what decides is the first NUL, an invalid
// byte anywhere before it, a byte from 0x80 on before it, and characters across every block's edge.
TEST(DetectFileEncoding, JudgesTheWholeTextUpToItsFirstNul) {
  const std::string big(9 << 20, 'a');  // several blocks on each of several threads
  std::string euros;
  while (euros.size() < (std::size_t{9} << 20)) euros += "\xC3\xA4\xE2\x82\xAC\n";
  const struct {
    const char* name;
    std::string bytes;
    bool localeSaysUtf8;
    TextEncoding expected;
  } rows[] = {
      {"empty, C locale", "", false, TextEncoding::Cp1252},
      {"empty, UTF-8 locale", "", true, TextEncoding::Utf8},
      {"ASCII, UTF-8 locale", big, true, TextEncoding::Utf8},
      {"ASCII, C locale", big, false, TextEncoding::Cp1252},
      {"a mark before code page bytes", "\xEF\xBB\xBF\xE4", false, TextEncoding::Utf8},
      {"characters across every edge", euros, false, TextEncoding::Utf8},
      {"one high byte at the end", big + "\xC3\xA4", false, TextEncoding::Utf8},
      {"an invalid byte at the end", euros + "\xE4", true, TextEncoding::Cp1252},
      {"an invalid byte at the start", "\xE4" + euros, true, TextEncoding::Cp1252},
      {"an invalid byte after a NUL", euros + "\0\xE4"s, false, TextEncoding::Utf8},
      {"a high byte only after a NUL", big + "\0\xC3\xA4"s, false, TextEncoding::Cp1252},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cli::DetectFileEncoding(row.bytes, row.localeSaysUtf8), row.expected) << row.name;
    EXPECT_EQ(DetectEncoding(row.bytes, row.localeSaysUtf8).encoding, row.expected) << row.name << ", DetectEncoding";
  }
}

TEST(StreamSource, ReadsNothingAfterANul) {
  // Like /dev/zero: the text ends at the first byte, whatever follows.
  std::size_t reads = 0;
  cli::StreamSource zeros([&](char* buffer, std::size_t size) {
    ++reads;
    std::memset(buffer, 0, size);
    return size;
  });
  const OperationParams params;
  EXPECT_EQ(RunCollected(static_cast<std::int32_t>(OperationKind::ToUpperCase), params, zeros, 2), "");
  EXPECT_EQ(reads, 1u);
}

TEST(StreamSource, HoldsOnlyWhatALongLineKeeps) {
  // 64 MB without a break would need 64 MB if it were held; the buffer is a part, a line and a read.
  const std::size_t total = std::size_t{64} << 20;
  std::size_t at = 0;
  cli::StreamSource source(
      [&](char* buffer, std::size_t size) {
        if (at >= total) return std::size_t{0};
        const std::size_t n = std::min(size, total - at);
        std::memset(buffer, 'x', n);
        if (at + n == total) buffer[n - 1] = '\n';
        at += n;
        return n;
      },
      4096);
  std::size_t parts = 0;
  while (auto part = source.Next()) {
    ++parts;
    EXPECT_LT(part->bytes.size(), std::size_t{1} << 20);
    EXPECT_EQ(SplitLines(TextFromFileBytes(part->bytes)),
              std::vector<std::string_view>{std::string(MaxLineLength, 'x')});
  }
  EXPECT_EQ(parts, 1u);
}

// A slow writer (a person typing) sees each complete line go through before it types the next.
TEST(StreamSource, CompleteLinesGoThroughBeforeTheNextRead) {
  for (const std::size_t workers : {0, 2}) {
    std::mutex mutex;
    std::condition_variable changed;
    std::string out;
    const std::vector<std::string> typed{"ab\r\n", "cd\n", ""};
    std::size_t turn = 0;
    bool heldBack = false;
    cli::StreamSource source(
        [&](char* buffer, std::size_t) {
          std::unique_lock lock(mutex);
          if (turn > 0 && !changed.wait_for(lock, std::chrono::seconds(10), [&] { return out.size() >= 4 * turn; }))
            heldBack = true;
          const std::string& piece = typed[turn++];
          std::memcpy(buffer, piece.data(), piece.size());
          return piece.size();
        },
        cli::DefaultPartBytes, [] { return true; });
    cli::RunParts(
        static_cast<std::int32_t>(OperationKind::ToUpperCase), {}, source,
        [&](std::span<const std::string> pieces) {
          std::lock_guard lock(mutex);
          Append(out, pieces);
          changed.notify_all();
        },
        workers);
    EXPECT_FALSE(heldBack) << workers << " workers";
    EXPECT_EQ(out, "AB\r\nCD\r\n");
  }
}

TEST(RunParts, ReadFailureEndsTheRunAfterThePartsBefore) {
  for (const std::size_t workers : {0, 3}) {
    const std::string good = NumberedLines(50, "\r\n");
    std::size_t at = 0;
    cli::StreamSource source(
        [&](char* buffer, std::size_t size) -> std::size_t {
          if (at >= good.size()) throw cli::FileError("kaputt");
          const std::size_t n = std::min<std::size_t>({size, 7, good.size() - at});
          std::memcpy(buffer, good.data() + at, n);
          at += n;
          return n;
        },
        64);
    std::string out;
    const auto kind = static_cast<std::int32_t>(OperationKind::NumberLines);
    const OperationParams params{".", "", true};
    EXPECT_THROW(cli::RunParts(
                     kind, params, source, [&](std::span<const std::string> pieces) { Append(out, pieces); }, workers),
                 cli::FileError);
    // What was written is a true beginning of the output.
    const std::string whole = WholeRun(kind, params, good);
    EXPECT_EQ(whole.substr(0, out.size()), out) << workers << " workers";
    EXPECT_FALSE(out.empty());
  }
}

TEST(RunParts, WriteFailureStopsTheWorkers) {
  const std::string input = NumberedLines(2000, "\n");
  cli::MemorySource source(input, 100);
  std::size_t emitted = 0;
  EXPECT_THROW(cli::RunParts(
                   static_cast<std::int32_t>(OperationKind::ToUpperCase), {}, source,
                   [&](std::span<const std::string>) {
                     if (++emitted == 3) throw cli::FileError("voll");
                   },
                   4),
               cli::FileError);
  EXPECT_EQ(emitted, 3u);
}

// The named temporary file is what a file system without anonymous files gets; it must go when the
// program is ended by any signal that ends it and can be caught, and the target stay.
TEST(OutputFile, NamedTemporaryFileGoesOnEndSignals) {
  for (const int signal :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGUSR1, SIGUSR2}) {
    SCOPED_TRACE(strsignal(signal));
    char pattern[] = "/tmp/zeilomat-out-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const fs::path target = dir / "out.txt";
    std::ofstream(target) << "old";
    const pid_t pid = fork();
    if (pid == 0) {
      // As a program started from a shell meets them; and no core file for SIGQUIT and SIGXCPU.
      ::signal(signal, SIG_DFL);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      try {
        cli::OutputFile out(target.string(), /*allowAnonymous=*/false);
        out.Write("new text that is not complete");
        // The temporary file has its name beside the target now.
        if (std::distance(fs::directory_iterator(dir), fs::directory_iterator()) != 2) _exit(4);
        raise(signal);
      } catch (...) {
      }
      _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "other signal");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"out.txt"});
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    fs::remove_all(dir);
  }
}

}  // namespace
