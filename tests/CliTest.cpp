// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// Runs the built zeilomat-cli as a process: arguments, stdin and files in, bytes and exit codes out.

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestText.h"
#include "engine/FileMessages.h"
#include "engine/Operations.h"

using zeilomat::test::Cp;
using zeilomat::test::RowName;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using zeilomat::test::PrintTo;

struct RunResult {
  int exitCode = -1;  // negative: killed by that signal
  std::string out;
  std::string err;
  long peakKiB = 0;  // the program's peak resident memory
};

enum class Stdin { Content, Path, Closed, Pipe };

struct RunOptions {
  std::string input;  // fed to stdin: as a file (Content) or through a pipe (Pipe)
  Stdin stdinKind = Stdin::Content;
  std::string stdinPath;                       // for Stdin::Path
  std::string stdoutPath;                      // when set, stdout goes there instead of being captured
  bool stdoutPipe = false;                     // stdout is a pipe that whileRunning may read from or close
  std::vector<std::pair<int, rlim_t>> limits;  // setrlimit before exec
  std::string cwd;
  // Called while the program runs, with its pid, the pipe into its stdin (Stdin::Pipe, else -1)
  // and the pipe from its stdout (stdoutPipe, else -1). It may write, read, close a pipe (and set
  // its fd to -1) or send a signal; what is left of stdout is read into the result afterwards.
  std::function<void(pid_t, int& feed, int& drain)> whileRunning;
  // The program's end of the stdin or stdout pipe is non-blocking, as event-loop parents leave it.
  bool nonBlockingStdin = false;
  bool nonBlockingStdout = false;
  bool ignoreSigpipe = false;
  bool refuseThreads = false;  // every new thread fails with EAGAIN, as under a process limit
  // The program's locale variables ("LANG=de_DE.UTF-8"); without them it runs in the C locale,
  // whatever this test was started with, since the locale can decide the encoding of a text.
  std::vector<std::string> locale;
};

// Makes clone3 and a clone of a thread fail with EAGAIN in this process and what it executes.
// Async-signal-safe: called between fork and exec.
bool RefuseThreads() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Whether the process has ended, without reaping it.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

bool EndsWithin(pid_t pid, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 10) {
    if (HasEnded(pid)) return true;
    usleep(10000);
  }
  return HasEnded(pid);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

bool WriteAllTo(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Large outputs compared without GoogleTest's line diff, whose table grows with the square of them.
testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const auto at = static_cast<std::size_t>(
      std::mismatch(actual.begin(),
                    actual.begin() + static_cast<std::ptrdiff_t>(std::min(actual.size(), expected.size())),
                    expected.begin())
          .first -
      actual.begin());
  const std::size_t from = at < 40 ? 0 : at - 40;
  return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                     << ", first difference at byte " << at << ": \"" << actual.substr(from, 80)
                                     << "\" against \"" << expected.substr(from, 80) << "\"";
}

class CliFixture : public testing::Test {
 protected:
  void SetUp() override {
    // A program that ends early must fail the test, not end it while the test still feeds its pipe.
    std::signal(SIGPIPE, SIG_IGN);
    const char* cli = std::getenv("ZEILOMAT_CLI");
    ASSERT_TRUE(cli && *cli) << "ZEILOMAT_CLI names no program";
    cli_ = fs::absolute(cli).string();  // the tests change the working folder of some runs
    std::string pattern = (fs::temp_directory_path() / "zeilomat-cli-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    root_ = fs::canonical(pattern);
    dir_ = root_ / "work";
    fs::create_directory(dir_);
    fs::create_directory(root_ / "io");
  }

  void TearDown() override {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  RunResult Run(const std::vector<std::string>& args, const std::string& input = {}) const {
    RunOptions options;
    options.input = input;
    return RunWith(args, options);
  }

  RunResult RunWith(const std::vector<std::string>& args, const RunOptions& options) const {
    const std::string inPath = options.stdinKind == Stdin::Path ? options.stdinPath : (root_ / "io" / "stdin").string();
    const std::string outPath = options.stdoutPath.empty() ? (root_ / "io" / "stdout").string() : options.stdoutPath;
    const std::string errPath = root_ / "io" / "stderr";
    if (options.stdinKind == Stdin::Content) WriteFile(inPath, options.input);
    int pipeFds[2] = {-1, -1};
    if (options.stdinKind == Stdin::Pipe && pipe(pipeFds) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    int outFds[2] = {-1, -1};
    if (options.stdoutPipe && pipe(outFds) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    if (options.nonBlockingStdin) SetNonBlocking(pipeFds[0]);
    if (options.nonBlockingStdout) SetNonBlocking(outFds[1]);
    std::vector<std::string> argStrings{cli_};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry = *e;
      if (!entry.starts_with("LC_ALL=") && !entry.starts_with("LC_CTYPE=") && !entry.starts_with("LANG="))
        envStrings.emplace_back(entry);
    }
    envStrings.insert(envStrings.end(), options.locale.begin(), options.locale.end());
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
      // Only async-signal-safe calls until exec.
      int in = -1;
      if (options.stdinKind == Stdin::Pipe)
        in = pipeFds[0];
      else if (options.stdinKind != Stdin::Closed)
        in = open(inPath.c_str(), O_RDONLY);
      const int out = options.stdoutPipe ? outFds[1] : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if ((in < 0 && options.stdinKind != Stdin::Closed) || out < 0 || err < 0) _exit(126);
      if (in >= 0)
        dup2(in, STDIN_FILENO);
      else
        close(STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      if (pipeFds[1] >= 0) close(pipeFds[1]);
      if (outFds[0] >= 0) close(outFds[0]);
      // The program must cope with a size limit itself, and meet the ending signals as a program
      // started from a terminal does, whatever this test was started with.
      for (const int s : {SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
      if (options.ignoreSigpipe) signal(SIGPIPE, SIG_IGN);
      for (const auto& [resource, value] : options.limits) {
        const rlimit limit{value, value};
        if (setrlimit(resource, &limit) != 0) _exit(124);
      }
      if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(125);
      if (options.refuseThreads && !RefuseThreads()) _exit(123);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    RunResult result;
    if (pid < 0) {
      ADD_FAILURE() << "fork: " << std::strerror(errno);
      return result;
    }
    int feed = -1;
    if (options.stdinKind == Stdin::Pipe) {
      close(pipeFds[0]);
      feed = pipeFds[1];
    }
    int drain = -1;
    if (options.stdoutPipe) {
      close(outFds[1]);
      drain = outFds[0];
    }
    if (options.whileRunning) options.whileRunning(pid, feed, drain);
    if (feed >= 0) {
      // In pieces of odd sizes, as a pipe delivers them.
      std::string_view rest = options.input;
      for (std::size_t n = 1; !rest.empty(); n = n * 7 % 65521 + 1) {
        const std::size_t k = std::min(n, rest.size());
        if (!WriteAllTo(feed, rest.substr(0, k))) break;
        rest.remove_prefix(k);
      }
      close(feed);
    }
    if (drain >= 0) {
      char buffer[1 << 16];
      for (ssize_t n; (n = read(drain, buffer, sizeof buffer)) > 0;)
        result.out.append(buffer, static_cast<std::size_t>(n));
      close(drain);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.peakKiB = usage.ru_maxrss;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    if (options.stdoutPath.empty() && !options.stdoutPipe) result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
  }

  std::set<std::string> FilesInDir() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  std::string cli_;
  fs::path root_;
  fs::path dir_;  // the folder the tests' own files live in
};

const std::string CountTooSmallText =
    "Bitte geben Sie eine Zahl zwischen 0 und 1000 ein!\n[ Debuginfo: (else) Zahl zu klein ]\n";
const std::string CountNotIntegerText =
    "Bitte geben Sie eine Zahl zwischen 0 und 1000 ein!\n[ Debuginfo: (except) Kein Integer-Wert ]\n";
const std::string FilterTextMissingText = "Bitte eine Zeichenkette eingeben!\n[ Debuginfo: Edit1=empty ]\n";
const std::string SilentRefusalText =
    "zeilomat-cli: DeleteLinesContaining braucht einen Text (--text1); es wurde nichts ausgegeben.\n";
const std::string SingleCharMissingText =
    "Bitte nur ein Zeichen eingeben!\n[ Debuginfo: (else) Edit1=empty or |Edit1|<>1 ]\n";

// ---- Runs over stdin --------------------------------------------------------------------------

struct CliRow {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  int exitCode;
  std::optional<std::string> err;  // the whole of stderr
  std::string errHas = {};         // or a part of it
};

class CliRunTest : public CliFixture, public testing::WithParamInterface<CliRow> {};

TEST_P(CliRunTest, StdoutStderrAndExitCode) {
  const auto& r = GetParam();
  const RunResult result = Run(r.args, r.input);
  EXPECT_EQ(result.exitCode, r.exitCode) << result.err;
  EXPECT_EQ(result.out, r.out);
  if (r.err) {
    EXPECT_EQ(result.err, *r.err);
  }
  EXPECT_NE(result.err.find(r.errHas), std::string::npos) << result.err;
}

const std::string Ok;  // empty stderr

INSTANTIATE_TEST_SUITE_P(
    Transforms, CliRunTest,
    testing::Values(
        CliRow{"OperationByNumber", {"13"}, "ab\r\ncd\r\n", "AB\r\nCD\r\n", 0, Ok},
        CliRow{"NumberWithLeadingZero", {"013"}, "ab", "AB\r\n", 0, Ok},
        CliRow{"ZeroWithLeadingZero", {"00", "-1", "1"}, "ab", "b\r\n", 0, Ok},
        CliRow{"OperationNameInAnyCase", {"tOuPpErCaSe"}, "ab\r\n", "AB\r\n", 0, Ok},
        CliRow{"OperationNameAsDeclared", {"DeleteLinesContaining", "-1", "b"}, "a\r\nb\r\nc", "a\r\nc\r\n", 0, Ok},
        CliRow{"DashReadsStdin", {"14", "-"}, "AB", "ab\r\n", 0, Ok},
        CliRow{"LoneLfBecomesCrLf", {"InsertAtStart", "-1", "> "}, "a\nb\n", "> a\r\n> b\r\n", 0, Ok},
        CliRow{"LoneCrAndLfCrAreBreaks", {"4", "-1", ">"}, "a\rb\n\rc", ">a\r\n>b\r\n>\r\n>c\r\n", 0, Ok},
        CliRow{"NulEndsInput", {"5", "-1", "!"}, "a\r\nb\0c\r\nd"s, "a!\r\nb!\r\n", 0, Ok},
        CliRow{"EmptyInputGivesNoOutput", {"13"}, "", "", 0, Ok},
        CliRow{"OneEmptyLine", {"12", "-1", ". "}, "\r\n", "01. \r\n", 0, Ok},
        CliRow{"LongLineCutTo4096", {"13"}, std::string(5000, 'a'), std::string(4096, 'A') + "\r\n", 0, Ok},
        CliRow{"BytesPassUnchanged",
               {"13"},
               "\xEF\xBB\xBF"
               "abc\x80\xE4\xFF\x81",
               "\xEF\xBB\xBF"
               "ABC\x80\xE4\xFF\x81\r\n",
               0,
               Ok},
        CliRow{"IgnoreCaseFoldsUmlauts",
               {"ReplaceAll", "-1", "ä", "-2", "ae", "-i"},
               Cp("Ärger über Äpfel"),
               Cp("aerger über aepfel\r\n"),
               0,
               Ok},
        CliRow{"MatchCaseByDefault",
               {"ReplaceAll", "-1", "ä", "-2", "ae"},
               Cp("Ärger über Äpfel"),
               Cp("Ärger über Äpfel\r\n"),
               0,
               Ok},
        CliRow{"LongOptionsWithEquals", {"--text1=1", "--text2=:", "2"}, "ab:cd", "a:cd\r\n", 0, Ok},
        CliRow{"NegativeNumberAsValue", {"2", "-1", "-1", "-2", ":"}, "ab:cd", "ab::cd\r\n", 0, Ok},
        CliRow{"LongIgnoreCase", {"18", "--text1", "TAG", "--ignore-case"}, "Montag\r\nNacht", "Montag\r\n", 0, Ok},
        CliRow{"Utf8ParameterConverted", {"4", "-1", "€ä"}, "x", "\x80\xE4x\r\n", 0, Ok},
        CliRow{"InvalidUtf8ParameterTakenAsBytes", {"4", "-1", "\xE4"}, "x", "\xE4x\r\n", 0, Ok},
        CliRow{"SortIsAscending", {"SortLines"}, "b\r\nA\r\na\r\n", "A\r\na\r\nb\r\n", 0, Ok}),
    RowName{});

INSTANTIATE_TEST_SUITE_P(
    Messages, CliRunTest,
    testing::Values(CliRow{"NotAnInteger", {"0", "-1", "abc"}, "a\r\n", "", 1, CountNotIntegerText},
                    CliRow{"CountTooSmall", {"DeleteCharsAtEnd", "-1", "0"}, "a\r\n", "", 1, CountTooSmallText},
                    CliRow{"MissingText1DefaultsToEmpty", {"0"}, "a\r\n", "", 1, CountNotIntegerText},
                    CliRow{"OnEmptyInput", {"18"}, "", "", 1, FilterTextMissingText},
                    CliRow{"OneCharCheck", {"8", "-1", "ab"}, "a:b\r\n", "", 1, SingleCharMissingText},
                    // The engine refuses this one without a message; the program says so itself.
                    CliRow{"SilentRefusalIsReported", {"17"}, "a\r\nb\r\n", "", 1, SilentRefusalText}),
    RowName{});

INSTANTIATE_TEST_SUITE_P(
    UsageErrors, CliRunTest,
    testing::Values(CliRow{"NoOperation", {}, "", "", 2, std::nullopt, "OPERATION"},
                    CliRow{"NumberTooHigh", {"19"}, "a", "", 2, std::nullopt, "\"19\""},
                    CliRow{"NumberTooHighWithLeadingZeros", {"0019"}, "a", "", 2, std::nullopt, "\"0019\""},
                    CliRow{"UnknownName", {"Sort"}, "a", "", 2, std::nullopt, "\"Sort\""},
                    CliRow{"UnknownOption", {"13", "--bogus"}, "a", "", 2, std::nullopt, "--bogus"},
                    CliRow{"OptionWithoutValue", {"4", "-1"}, "a", "", 2, std::nullopt, "--text1"},
                    CliRow{"TwoInputFiles", {"13", "a.txt", "b.txt"}, "a", "", 2, std::nullopt, "Eingabedatei"},
                    CliRow{"Text1OutsideCp1252", {"4", "-1", "→"}, "a", "", 2, std::nullopt, "--text1"},
                    CliRow{"Text2OutsideCp1252", {"10", "-1", "a", "-2", "a😀"}, "a", "", 2, std::nullopt, "--text2"},
                    CliRow{"ParameterCheckedBeforeMessage", {"0", "-1", "→"}, "a", "", 2, std::nullopt, "--text1"}),
    RowName{});

// ---- The encoding of the text ------------------------------------------------------------------

struct EncodingRow {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::vector<std::string> locale;  // the C locale when empty
  std::string out;
  int exitCode = 0;
  std::string errHas = {};
};

using Cli = CliFixture;

class EncodingTest : public CliFixture, public testing::WithParamInterface<EncodingRow> {};

// Read as a file (judged whole) and through a pipe (judged by its first part, here all of it).
TEST_P(EncodingTest, ChosenOrFoundAlikeFromFileAndPipe) {
  const auto& r = GetParam();
  for (const Stdin kind : {Stdin::Content, Stdin::Pipe}) {
    SCOPED_TRACE(kind == Stdin::Pipe ? "pipe" : "file");
    RunOptions options;
    options.input = r.input;
    options.stdinKind = kind;
    options.locale = r.locale;
    const RunResult result = RunWith(r.args, options);
    EXPECT_EQ(result.exitCode, r.exitCode) << result.err;
    EXPECT_EQ(result.out, r.out);
    EXPECT_NE(result.err.find(r.errHas), std::string::npos) << result.err;
  }
}

const std::string Bom = "\xEF\xBB\xBF";

INSTANTIATE_TEST_SUITE_P(
    Rows, EncodingTest,
    testing::Values(
        // "ä" in UTF-8 is two code page characters, "Ã¤".
        EncodingRow{"Cp1252Chosen",
                    {"--encoding", "cp1252", "0", "-1", "1"},
                    "\xC3\xA4"
                    "b\n",
                    {},
                    "\xA4"
                    "b\r\n"},
        EncodingRow{"Utf8Chosen",
                    {"--encoding", "utf-8", "0", "-1", "1"},
                    "\xC3\xA4"
                    "b\n",
                    {},
                    "b\r\n"},
        EncodingRow{"AutoFindsUtf8",
                    {"0", "-1", "1"},
                    "\xC3\xA4"
                    "b\n",
                    {},
                    "b\r\n"},
        EncodingRow{"AutoTakesCp1252ForInvalidUtf8",
                    {"--encoding=auto", "0", "-1", "1"},
                    "\xC3\xA4\xE4"
                    "b\n",
                    {},
                    "\xA4\xE4"
                    "b\r\n"},
        // The mark is no character of a UTF-8 text: the first one deleted is "ä", and the mark
        // goes back in front of the output.
        EncodingRow{"BomComesOffAndGoesBack",
                    {"0", "-1", "1"},
                    Bom + "\xC3\xA4"
                          "b\r\n",
                    {},
                    Bom + "b\r\n"},
        EncodingRow{"BomWithUtf8Chosen", {"--encoding", "utf-8", "13"}, Bom + "x\r\n", {}, Bom + "X\r\n"},
        EncodingRow{"BomAloneStaysAlone", {"13"}, Bom, {}, Bom},
        EncodingRow{"BomIsThreeCharactersInCp1252",
                    {"--encoding", "cp1252", "0", "-1", "1"},
                    Bom + "x",
                    {},
                    "\xBB\xBF"
                    "x\r\n"},
        // ASCII alone: the locale decides, LC_ALL before LC_CTYPE before LANG.
        EncodingRow{"AsciiInAUtf8Locale", {"4", "-1", "ä"}, "x\n", {"LANG=C.UTF-8"}, "\xC3\xA4x\r\n"},
        EncodingRow{"AsciiInTheCLocale", {"4", "-1", "ä"}, "x\n", {}, "\xE4x\r\n"},
        EncodingRow{"LcAllBeforeLang", {"4", "-1", "ä"}, "x\n", {"LC_ALL=C", "LANG=de_DE.UTF-8"}, "\xE4x\r\n"},
        EncodingRow{"LcCtypeBeforeLang", {"4", "-1", "ä"}, "x\n", {"LC_CTYPE=de_DE.utf8", "LANG=C"}, "\xC3\xA4x\r\n"},
        // An ill-formed byte is a character of its own and is kept as it is.
        EncodingRow{
            "InvalidBytesKept", {"--encoding", "utf-8", "0", "-1", "1"}, "\xFF\xC3\xA4\xC3\n", {}, "\xC3\xA4\xC3\r\n"},
        // Parameters are in the text's encoding: UTF-8 as given, one character a cluster.
        EncodingRow{"ParameterAsGivenInUtf8", {"--encoding", "utf-8", "4", "-1", "→"}, "x", {}, "→x\r\n"},
        EncodingRow{"OneCharacterIsACluster",
                    {"8", "-1", "e\xCC\x81"},
                    "ae\xCC\x81"
                    "b\xC3\xA4\n",
                    {},
                    "b\xC3\xA4\r\n"},
        EncodingRow{"ParameterOutsideCp1252", {"4", "-1", "→"}, "\xE4", {}, "", 2, "--text1"},
        EncodingRow{"RefusedAsUtf8", {"8", "-1", "ab"}, "\xC3\xA4\n", {}, "", 1, "Bitte nur ein Zeichen"},
        EncodingRow{
            "UnknownEncoding", {"--encoding", "latin1", "13"}, "x", {}, "", 2, "unbekannte Kodierung \"latin1\""}),
    RowName{});

// A stream is judged by its first part: a code page byte in a later one is kept as it is, where a
// file with the same bytes is judged whole and read as code page text.
TEST_F(Cli, StreamIsJudgedByItsFirstPart) {
  const std::string first =
                        "\xC3\xA4"
                        "a\n",
                    later = "\xC3\xA4\xE4x\n";
  RunOptions options;
  options.stdinKind = Stdin::Pipe;
  options.whileRunning = [&](pid_t, int& feed, int&) {
    ASSERT_TRUE(WriteAllTo(feed, first));
    usleep(300000);  // the first line goes through on its own
    ASSERT_TRUE(WriteAllTo(feed, later));
    close(feed);
    feed = -1;
  };
  const RunResult streamed = RunWith({"0", "-1", "1"}, options);
  EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
  EXPECT_EQ(streamed.out, "a\r\n\xE4x\r\n");
  const RunResult file = Run({"0", "-1", "1"}, first + later);
  EXPECT_EQ(file.out,
            "\xA4"
            "a\r\n\xA4\xE4x\r\n");
}

// Parameters refused in either encoding are refused before the input is read: a pipe that never
// ends does not hold the answer back.
TEST_F(Cli, RefusalThatNeedsNoEncodingReadsNothing) {
  RunOptions options;
  options.stdinKind = Stdin::Pipe;
  bool ended = false;
  options.whileRunning = [&](pid_t pid, int& feed, int&) {
    ended = EndsWithin(pid, 5000);
    close(feed);
    feed = -1;
  };
  const RunResult r = RunWith({"18"}, options);
  EXPECT_TRUE(ended) << "waited for the input";
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, FilterTextMissingText);
}

// ---- Files ------------------------------------------------------------------------------------

TEST_F(Cli, ReadsNamedFileByTheReadingRule) {
  WriteFile(dir_ / "in.txt", "eins\nzwei\r\n\n");
  const RunResult r = Run({"NumberLines", "-1", ": ", (dir_ / "in.txt").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "01: eins\r\n02: zwei\r\n03: \r\n");
}

TEST_F(Cli, UnreadableFileNamesItsFullPath) {
  RunOptions options;
  options.cwd = dir_.string();
  const RunResult r = RunWith({"13", "missing.txt"}, options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Datei " + (dir_ / "missing.txt").string() + " kann nicht geöffnet werden. " +
                       "Datei oder Verzeichnis nicht gefunden\n");
}

TEST_F(Cli, FolderAsInputIsUnreadable) {
  const RunResult r = Run({"13", dir_.string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Datei " + dir_.string() + " kann nicht geöffnet werden. Ist ein Verzeichnis\n");
}

TEST_F(Cli, OutputFileReplacedByteExact) {
  const fs::path out = dir_ / "out.txt";
  WriteFile(out, "a much longer old content\r\n");
  const RunResult r = Run({"13", "-o", out.string()}, "ab\ncd");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(out), "AB\r\nCD\r\n");
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"out.txt"});
}

TEST_F(Cli, ReplacedOutputKeepsItsPermissions) {
  const fs::path out = dir_ / "out.txt";
  WriteFile(out, "old");
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(Run({"13", "--output=" + out.string()}, "x").exitCode, 0);
  EXPECT_EQ(ReadFile(out), "X\r\n");
  EXPECT_EQ(fs::status(out).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Cli, NoLinesLeftGiveAnEmptyFile) {
  const fs::path out = dir_ / "out.txt";
  WriteFile(out, "old\r\n");
  const RunResult r = Run({"17", "-1", "a", "-o", out.string()}, "a\r\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(fs::file_size(out), 0u);
}

TEST_F(Cli, OutputIntoMissingFolder) {
  const fs::path out = dir_ / "nope" / "out.txt";
  const RunResult r = Run({"13", "-o", out.string()}, "a");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "Datei \"" + out.string() + "\" kann nicht erstellt werden. Datei oder Verzeichnis nicht gefunden\n");
  EXPECT_TRUE(FilesInDir().empty());
}

TEST_F(Cli, OutputOntoFolder) {
  fs::create_directory(dir_ / "sub");
  const RunResult r = Run({"13", "-o", (dir_ / "sub").string()}, "a");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("kann nicht erstellt werden."), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"sub"});
}

TEST_F(Cli, OutputWithLongFileName) {
  const std::string name(250, 'n');
  const RunResult r = Run({"13", "-o", (dir_ / name).string()}, "a");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_ / name), "A\r\n");
  EXPECT_EQ(FilesInDir(), std::set<std::string>{name});
}

TEST_F(Cli, OutputThroughLinkReplacesTheFileNotTheLink) {
  WriteFile(dir_ / "real.txt", "old");
  fs::create_symlink("real.txt", dir_ / "link.txt");
  const RunResult r = Run({"13", "-o", (dir_ / "link.txt").string()}, "a");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(ReadFile(dir_ / "real.txt"), "A\r\n");
  EXPECT_EQ(FilesInDir(), (std::set<std::string>{"link.txt", "real.txt"}));
}

// Links keep the devices themselves out of reach should the program replace its target.
TEST_F(Cli, OutputToDeviceIsWrittenInPlace) {
  fs::create_symlink("/dev/null", dir_ / "null");
  const RunResult r = Run({"13", "-o", (dir_ / "null").string()}, "a");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "null"));
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"null"});
}

TEST_F(Cli, OutputToFullDeviceFails) {
  fs::create_symlink("/dev/full", dir_ / "full");
  const RunResult r = Run({"13", "-o", (dir_ / "full").string()}, "a");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Stream-Schreibfehler: Datei \"/dev/full\". Auf dem Gerät ist kein Speicherplatz mehr verfügbar\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "full"));
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"full"});
}

TEST_F(Cli, StdoutWriteFailure) {
  RunOptions options;
  options.input = "a";
  options.stdoutPath = "/dev/full";
  const RunResult r = RunWith({"13"}, options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Stream-Schreibfehler: Standardausgabe. Auf dem Gerät ist kein Speicherplatz mehr verfügbar\n");
}

TEST_F(Cli, HelpVersionAndList) {
  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Aufruf: zeilomat-cli OPERATION", 0), 0u) << help.out;
  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("zeilomat-cli ", 0), 0u) << version.out;
  const RunResult list = Run({"--list"});
  EXPECT_EQ(list.exitCode, 0);
  for (const auto& op : zeilomat::OperationCatalogue)
    EXPECT_NE(list.out.find(std::string(op.Name)), std::string::npos) << op.Name;
}

// ---- An existing output file survives every run that does not succeed -------------------------

struct KeptRow {
  const char* name;
  std::vector<std::string> args;
  std::string inputName;  // in the test folder
  rlim_t fileSizeLimit;
  int exitCode;
  std::string err;
};

class OutputKeptTest : public CliFixture, public testing::WithParamInterface<KeptRow> {};

TEST_P(OutputKeptTest, OldFileUnchanged) {
  const auto& r = GetParam();
  const std::string old = "old line\r\n";
  WriteFile(dir_ / "out.txt", old);
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "line " + std::to_string(i) + "\n";
  WriteFile(dir_ / "in.txt", input);
  std::vector<std::string> args = r.args;
  args.insert(args.end(), {"-o", (dir_ / "out.txt").string(), (dir_ / r.inputName).string()});

  RunOptions options;
  if (r.fileSizeLimit != RLIM_INFINITY) options.limits = {{RLIMIT_FSIZE, r.fileSizeLimit}};
  const RunResult result = RunWith(args, options);
  EXPECT_EQ(result.exitCode, r.exitCode);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(r.err), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(dir_ / "out.txt"), old);
  EXPECT_EQ(FilesInDir(), (std::set<std::string>{"in.txt", "out.txt"})) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OutputKeptTest,
    testing::Values(KeptRow{"RefusedByCheck", {"0", "-1", "0"}, "in.txt", RLIM_INFINITY, 1, CountTooSmallText},
                    KeptRow{"RefusedFilterText", {"18"}, "in.txt", RLIM_INFINITY, 1, FilterTextMissingText},
                    KeptRow{"RefusedSilently", {"17"}, "in.txt", RLIM_INFINITY, 1, SilentRefusalText},
                    KeptRow{"InputUnreadable", {"13"}, "missing.txt", RLIM_INFINITY, 2, "kann nicht geöffnet werden"},
                    KeptRow{"WriteFailsPartWay", {"13"}, "in.txt", 4096, 2, "Stream-Schreibfehler: Datei \""},
                    KeptRow{"UsageError", {"13", "-1", "→"}, "in.txt", RLIM_INFINITY, 2, "--text1"}),
    RowName{});

// ---- Where the input comes from ----------------------------------------------------------------

std::string ManyLines(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "Zeile " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
  return s;
}

// A pipe, standard input redirected from a file and a file argument are read by the same rules.
TEST_F(Cli, PipeRedirectAndFileArgumentAgree) {
  const std::string input = ManyLines(120000) + "ohne Ende\r";
  WriteFile(dir_ / "in.txt", input);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"12", "-1", ". "}, {"13"}, {"11", "-1", "ile", "-2", "-"}, {"16"}}) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> withFile = args;
    withFile.push_back((dir_ / "in.txt").string());
    const RunResult fromFile = Run(withFile);
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    RunOptions redirected;
    redirected.stdinKind = Stdin::Path;
    redirected.stdinPath = (dir_ / "in.txt").string();
    EXPECT_TRUE(SameText(RunWith(args, redirected).out, fromFile.out)) << "redirected";
    RunOptions piped;
    piped.stdinKind = Stdin::Pipe;
    piped.input = input;
    const RunResult fromPipe = RunWith(args, piped);
    EXPECT_EQ(fromPipe.exitCode, 0) << fromPipe.err;
    EXPECT_TRUE(SameText(fromPipe.out, fromFile.out)) << "piped";
  }
}

TEST_F(Cli, EndlessZerosEndAtTheFirstByte) {
  RunOptions options;
  options.stdinKind = Stdin::Path;
  options.stdinPath = "/dev/zero";
  const RunResult r = RunWith({"13"}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

// Output follows the input while it arrives, rather than after it has ended.
TEST_F(Cli, PipedLinesComeOutBeforeTheInputEnds) {
  RunOptions options;
  options.stdinKind = Stdin::Pipe;
  const fs::path out = root_ / "io" / "early";
  options.stdoutPath = out.string();
  bool early = false;
  options.whileRunning = [&](pid_t, int& feed, int&) {
    ASSERT_TRUE(WriteAllTo(feed, "erste Zeile\n"));
    for (int i = 0; i < 500 && !early; ++i) {
      early = ReadFile(out) == "ERSTE ZEILE\r\n";
      usleep(10000);
    }
  };
  const RunResult r = RunWith({"13"}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(early) << "nothing came out while the pipe stayed open";
}

struct StdinRow {
  const char* name;
  Stdin kind;
  std::string path;
  int error;
};

class BadStdinTest : public CliFixture, public testing::WithParamInterface<StdinRow> {};

TEST_P(BadStdinTest, IsNamedAsStandardInput) {
  RunOptions options;
  options.stdinKind = GetParam().kind;
  options.stdinPath = GetParam().path.empty() ? dir_.string() : GetParam().path;
  const RunResult r = RunWith({"13"}, options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Standardeingabe kann nicht gelesen werden. " +
                       std::string(zeilomat::GermanErrorTableText(GetParam().error)) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, BadStdinTest,
                         testing::Values(StdinRow{"Closed", Stdin::Closed, "", EBADF},
                                         StdinRow{"Folder", Stdin::Path, "", EISDIR}),
                         RowName{});

// Standing in for any file that shrinks while it is read: the pages past its new end are gone.
TEST_F(Cli, FileCutShortWhileReadIsAReadError) {
  std::string input;
  while (input.size() < (std::size_t{48} << 20)) input += ManyLines(10000);
  const fs::path in = dir_ / "in.txt";
  WriteFile(in, input);
  RunOptions options;
  options.stdoutPipe = true;
  options.whileRunning = [&](pid_t, int&, int& drain) {
    // Output has begun, so the file is mapped; the full pipe then holds the program back.
    char first;
    ASSERT_EQ(read(drain, &first, 1), 1);
    usleep(200000);
    fs::resize_file(in, 4096);
  };
  const RunResult r = RunWith({"13", in.string()}, options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Datei " + in.string() + " kann nicht gelesen werden. Sie wurde beim Lesen gekürzt\n");
  EXPECT_LT(r.out.size(), input.size());
}

// ---- Descriptors of every kind -------------------------------------------------------------------

// A parent's event loop leaves its ends of the pipes non-blocking; the program waits for data and
// for room instead of taking "try again" for an error.
TEST_F(Cli, NonBlockingStdinWithALateWriter) {
  const std::string input = ManyLines(100000);
  WriteFile(dir_ / "in.txt", input);
  const RunResult expected = Run({"12", "-1", ". ", (dir_ / "in.txt").string()});
  RunOptions options;
  options.stdinKind = Stdin::Pipe;
  options.nonBlockingStdin = true;
  options.input = input;
  options.whileRunning = [](pid_t, int&, int&) { usleep(300000); };
  const RunResult r = RunWith({"12", "-1", ". "}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(SameText(r.out, expected.out));
}

TEST_F(Cli, NonBlockingStdoutWithALateReader) {
  WriteFile(dir_ / "in.txt", ManyLines(300000));
  const RunResult expected = Run({"13", (dir_ / "in.txt").string()});
  ASSERT_GT(expected.out.size(), std::size_t{3} << 20);
  RunOptions options;
  options.stdoutPipe = true;
  options.nonBlockingStdout = true;
  options.whileRunning = [](pid_t, int&, int&) { usleep(300000); };
  const RunResult r = RunWith({"13", (dir_ / "in.txt").string()}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(SameText(r.out, expected.out));
}

// The writer of the input stays silent (tail -f): a failed write still ends the run at once.
TEST_F(Cli, FailedWriteEndsTheRunWhileTheInputIsIdle) {
  for (const bool readerGone : {false, true}) {
    SCOPED_TRACE(readerGone ? "reader gone, SIGPIPE ignored" : "/dev/full");
    RunOptions options;
    options.stdinKind = Stdin::Pipe;
    if (readerGone) {
      options.stdoutPipe = true;
      options.ignoreSigpipe = true;
    } else {
      options.stdoutPath = "/dev/full";
    }
    bool ended = false;
    options.whileRunning = [&](pid_t pid, int& feed, int& drain) {
      if (drain >= 0) {
        close(drain);
        drain = -1;
      }
      ASSERT_TRUE(WriteAllTo(feed, ManyLines(20000)));
      ended = EndsWithin(pid, 10000);
      close(feed);
      feed = -1;
    };
    const RunResult r = RunWith({"13"}, options);
    EXPECT_TRUE(ended) << "the run waited for the input to end";
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind("Stream-Schreibfehler", 0), 0u) << r.err;
  }
}

struct StreamNameRow {
  const char* name;
  std::string output;
  bool intoPipe;  // else standard output is a file
};

class StandardStreamNameTest : public CliFixture, public testing::WithParamInterface<StreamNameRow> {};

// Written through the descriptor itself: a pipe has no node to open again, and a file stays the
// same file (the shell opened it) instead of being replaced; no file named "-" appears.
TEST_P(StandardStreamNameTest, WritesTheDescriptorInPlace) {
  const auto& row = GetParam();
  RunOptions options;
  options.input = "ab\ncd";
  options.cwd = dir_.string();
  const fs::path file = root_ / "io" / "given";
  ino_t before = 0;
  if (row.intoPipe) {
    options.stdoutPipe = true;
  } else {
    WriteFile(file, "old");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    before = st.st_ino;
    options.stdoutPath = file.string();
  }
  const RunResult r = RunWith({"13", "-o", row.output}, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  if (row.intoPipe) {
    EXPECT_EQ(r.out, "AB\r\nCD\r\n");
  } else {
    EXPECT_EQ(ReadFile(file), "AB\r\nCD\r\n");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before) << "the file was replaced";
  }
  EXPECT_TRUE(FilesInDir().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, StandardStreamNameTest,
                         testing::Values(StreamNameRow{"DashIntoPipe", "-", true},
                                         StreamNameRow{"DashIntoFile", "-", false},
                                         StreamNameRow{"DevStdoutIntoPipe", "/dev/stdout", true},
                                         StreamNameRow{"DevStdoutIntoFile", "/dev/stdout", false},
                                         StreamNameRow{"DevFdIntoPipe", "/dev/fd/1", true},
                                         StreamNameRow{"DevFdIntoFile", "/dev/fd/1", false}),
                         RowName{});

// A descriptor that is not open for writing is refused before anything is read.
TEST_F(Cli, DescriptorNameThatIsNotWritable) {
  for (const std::string name : {"/dev/fd/9", "/dev/fd/0"}) {
    const RunResult r = Run({"13", "-o", name}, "a");
    EXPECT_EQ(r.exitCode, 2) << name;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Datei \"" + name + "\" kann nicht erstellt werden. " + zeilomat::GermanErrorText(EBADF) + "\n");
  }
}

// ---- Bounded work and memory ---------------------------------------------------------------------

// The text ends at the first NUL, and so does the work: the pages of a sparse file past it are
// never read, so 4 GiB of holes cost neither time nor memory.
TEST_F(Cli, SparseFileEndsAtItsFirstNul) {
  const fs::path in = dir_ / "sparse.txt";
  WriteFile(in, "abc\n");
  std::error_code error;
  fs::resize_file(in, std::uintmax_t{4} << 30, error);
  if (error) GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
  for (const bool redirected : {false, true}) {
    SCOPED_TRACE(redirected ? "redirected" : "file argument");
    RunOptions options;
    if (redirected) {
      options.stdinKind = Stdin::Path;
      options.stdinPath = in.string();
    }
    const RunResult r =
        RunWith(redirected ? std::vector<std::string>{"13"} : std::vector<std::string>{"13", in.string()}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ABC\r\n");
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer's own memory would count
    EXPECT_LT(r.peakKiB, 64 * 1024) << "pages past the NUL were read";
#endif
  }
}

// Memory stays bounded through a pipe whatever the shape of the text: a hundred million empty
// lines, and an output far larger than its input (a long insert before short lines). The bounds
// themselves are measured in bench/compare-tools.sh; this one is generous. The input is fed from
// one small block: the test's own memory would count as the program's until it starts.
TEST_F(Cli, StreamMemoryStaysBoundedForEveryShape) {
  std::string oneByteLines;
  for (int i = 0; i < 10'000; ++i) oneByteLines += "x\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string block;
    int repeats;
  } shapes[] = {
      {"empty lines, upper case", {"13"}, std::string(1'000'000, '\n'), 100},
      {"empty lines, numbered", {"12", "-1", ". "}, std::string(1'000'000, '\n'), 100},
      {"long insert before one-byte lines", {"4", "-1", std::string(5000, '+')}, oneByteLines, 20},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    RunOptions options;
    options.stdinKind = Stdin::Pipe;
    options.stdoutPath = "/dev/null";
    options.whileRunning = [&](pid_t, int& feed, int&) {
      for (int i = 0; i < shape.repeats; ++i) ASSERT_TRUE(WriteAllTo(feed, shape.block));
      close(feed);
      feed = -1;
    };
    const RunResult r = RunWith(shape.args, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer's own memory would count
    EXPECT_LT(r.peakKiB, 256 * 1024);
#endif
  }
}

// The sort holds every line: at most the input, 24 bytes a line and 64 MiB, also in UTF-8, which
// it sorts as code page text when the code page has every character.
TEST_F(Cli, SortMemoryStaysWithinItsBound) {
  constexpr long Lines = 10'000'000;
  for (const auto& locale : {std::vector<std::string>{}, std::vector<std::string>{"LC_ALL=C.UTF-8"}}) {
    SCOPED_TRACE(locale.empty() ? "C locale" : locale[0]);
    RunOptions options;
    options.stdinKind = Stdin::Pipe;
    options.stdoutPath = "/dev/null";
    options.locale = locale;
    const std::string block(1'000'000, '\n');
    options.whileRunning = [&](pid_t, int& feed, int&) {
      for (long i = 0; i < Lines / 1'000'000; ++i) ASSERT_TRUE(WriteAllTo(feed, block));
      close(feed);
      feed = -1;
    };
    const RunResult r = RunWith({"16"}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer's own memory would count
    EXPECT_LT(r.peakKiB * 1024, Lines + 24 * Lines + (long{64} << 20));
#endif
  }
}

// ---- Running out of threads ----------------------------------------------------------------------

// No thread can start (as under a process limit): the run takes the calling thread alone and
// gives the same output.
TEST_F(Cli, NoThreadsMeansTheSameOutput) {
  WriteFile(dir_ / "small.txt", "a\r\nb\r\nc\r\nd\r\n");
  WriteFile(dir_ / "large.txt", ManyLines(150000));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"13", "small.txt"},
                                               {"12", "-1", ":", "large.txt"},
                                               {"17", "-1", "1", "large.txt"},
                                               {"16", "large.txt"}}) {
    SCOPED_TRACE(args[0] + " " + args.back());
    RunOptions plain;
    plain.cwd = dir_.string();
    const RunResult expected = RunWith(args, plain);
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    RunOptions limited = plain;
    limited.refuseThreads = true;
    const RunResult r = RunWith(args, limited);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(SameText(r.out, expected.out));
  }
}

// Under an address-space limit more room never fails where less worked: the threads' stacks are
// small, and a worker that finds no memory hands its work on to fewer workers.
TEST_F(Cli, MoreAddressSpaceNeverFailsWhereLessWorked) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limits leave";
#endif
  std::string input;
  while (input.size() < (std::size_t{27} << 20)) input += ManyLines(20000);
  WriteFile(dir_ / "in.txt", input);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"13", "in.txt"}, {"12", "-1", ". ", "in.txt"}}) {
    SCOPED_TRACE(args[0]);
    RunOptions plain;
    plain.cwd = dir_.string();
    const RunResult expected = RunWith(args, plain);
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    bool worked = false;
    for (const rlim_t mib : {40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 128, 144, 160, 192, 256, 320, 384, 448}) {
      RunOptions limited = plain;
      limited.limits = {{RLIMIT_AS, mib << 20}};
      const RunResult r = RunWith(args, limited);
      if (r.exitCode == 0) {
        EXPECT_TRUE(SameText(r.out, expected.out)) << mib << " MiB";
      }
      if (worked) {
        EXPECT_EQ(r.exitCode, 0) << mib << " MiB: " << r.err;
      }
      worked = worked || r.exitCode == 0;
    }
    EXPECT_TRUE(worked);
  }
}

// ---- The output file ------------------------------------------------------------------------------

TEST_F(Cli, WriteProtectedTargetIsRefused) {
  const fs::path out = dir_ / "out.txt";
  WriteFile(out, "old");
  fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const RunResult r = Run({"13", "-o", out.string()}, "a");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Datei \"" + out.string() + "\" kann nicht erstellt werden. Keine Berechtigung\n");
  EXPECT_EQ(ReadFile(out), "old");
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"out.txt"});
}

TEST_F(Cli, DanglingOrLoopingLinkIsRefused) {
  fs::create_symlink("nowhere.txt", dir_ / "dangling");
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  for (const auto& [name, error] : {std::pair{"dangling", ENOENT}, std::pair{"loop-a", ELOOP}}) {
    const RunResult r = Run({"13", "-o", (dir_ / name).string()}, "a");
    EXPECT_EQ(r.exitCode, 2) << name;
    EXPECT_NE(r.err.find("kann nicht erstellt werden. " + std::string(zeilomat::GermanErrorTableText(error))),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / name)) << name;
  }
  EXPECT_EQ(FilesInDir(), (std::set<std::string>{"dangling", "loop-a", "loop-b"}));
}

// Ended in the middle of a run, the old file stays and nothing is left beside it.
TEST_F(Cli, EndedMidWriteLeavesTheOldFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path out = dir_ / "out.txt";
    WriteFile(out, "old\r\n");
    RunOptions options;
    options.stdinKind = Stdin::Pipe;
    options.whileRunning = [&](pid_t pid, int& feed, int&) {
      // Several parts in: output is being written while more input is awaited.
      const std::string some = ManyLines(200000);
      ASSERT_TRUE(WriteAllTo(feed, some));
      usleep(100000);
      kill(pid, signal);
      close(feed);
      feed = -1;
    };
    const RunResult r = RunWith({"13", "-o", out.string()}, options);
    EXPECT_EQ(r.exitCode, -signal) << r.err;
    EXPECT_EQ(ReadFile(out), "old\r\n");
    EXPECT_EQ(FilesInDir(), std::set<std::string>{"out.txt"});
  }
}

// `| head -1`: the reader goes away and the program ends without a word, also with parts in flight.
TEST_F(Cli, ClosedStdoutEndsQuietly) {
  WriteFile(dir_ / "in.txt", ManyLines(400000));
  RunOptions options;
  options.stdoutPipe = true;
  options.whileRunning = [&](pid_t, int&, int& drain) {
    char buffer[64];
    ASSERT_GT(read(drain, buffer, sizeof buffer), 0);
    close(drain);
    drain = -1;
  };
  const RunResult r = RunWith({"12", "-1", ". ", (dir_ / "in.txt").string()}, options);
  EXPECT_TRUE(r.exitCode == -SIGPIPE || r.exitCode == 0) << r.exitCode;
  EXPECT_EQ(r.err, "");
}

// ---- What a replaced file keeps ---------------------------------------------------------------

// The value of an extended attribute, or nothing.
std::optional<std::string> Xattr(const fs::path& path, const char* name) {
  std::string value(65536, '\0');
  const ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
  if (n < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(n));
  return value;
}

bool HasProgram(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(Cli, ReplacedOutputKeepsItsModes) {
  const fs::path out = dir_ / "out.txt";
  // The temporary file starts as 0600; each of these differs from it.
  for (const mode_t mode : {0644, 0664, 0755, 0640, 0604}) {
    SCOPED_TRACE(mode);
    WriteFile(out, "old");
    ASSERT_EQ(chmod(out.c_str(), mode), 0);
    const RunResult r = Run({"13", "-o", out.string()}, "x");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(out), "X\r\n");
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

// A file with other hard links stays the one file: every name sees the new content, and nothing is
// left beside it.
TEST_F(Cli, HardLinkedOutputIsWrittenInPlace) {
  const fs::path out = dir_ / "out.txt", other = dir_ / "other.txt";
  WriteFile(out, "old\r\n");
  ASSERT_EQ(link(out.c_str(), other.c_str()), 0);
  struct stat before {};
  ASSERT_EQ(stat(out.c_str(), &before), 0);
  RunOptions options;
  options.input = ManyLines(200000);  // several parts
  const RunResult r = RunWith({"13", "-o", out.string()}, options);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string expected = Run({"13"}, options.input).out;
  EXPECT_TRUE(SameText(ReadFile(out), expected));
  EXPECT_TRUE(SameText(ReadFile(other), expected));
  struct stat after {};
  ASSERT_EQ(stat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(FilesInDir(), (std::set<std::string>{"out.txt", "other.txt"}));
}

// The ACL is an extended attribute too (system.posix_acl_access); both must reach the new file.
TEST_F(Cli, ReplacedOutputKeepsItsExtendedAttributesAndAcl) {
  const fs::path out = dir_ / "out.txt";
  WriteFile(out, "old");
  if (setxattr(out.c_str(), "user.zeilomat", "Wert", 4, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
  if (!HasProgram("setfacl")) GTEST_SKIP() << "setfacl is not installed (package acl)";
  ASSERT_EQ(std::system(("setfacl -m u:nobody:rw,g:nogroup:r " + out.string()).c_str()), 0);
  const auto acl = Xattr(out, "system.posix_acl_access");
  ASSERT_TRUE(acl);
  struct stat before {};
  ASSERT_EQ(stat(out.c_str(), &before), 0);

  const RunResult r = Run({"13", "-o", out.string()}, "x");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(out), "X\r\n");
  EXPECT_EQ(Xattr(out, "user.zeilomat"), "Wert");
  EXPECT_EQ(Xattr(out, "system.posix_acl_access"), acl);
  struct stat after {};
  ASSERT_EQ(stat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
}

TEST_F(Cli, WriteErrorNamesTheFileAndTheReason) {
  const fs::path out = dir_ / "out.txt";
  RunOptions options;
  options.input = ManyLines(20000);
  options.limits = {{RLIMIT_FSIZE, 4096}};
  const RunResult r = RunWith({"13", "-o", out.string()}, options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Stream-Schreibfehler: Datei \"" + out.string() + "\". Die Datei ist zu groß\n");
}

// The temporary file gets its name only once all of it is on the disk: a crash before then leaves
// the old file and no half-written one beside it. Watched through strace, the calls in order.
TEST_F(Cli, TemporaryFileIsNamedOnlyAfterItIsSynced) {
  if (!HasProgram("strace")) GTEST_SKIP() << "strace is not installed";
  if (std::system("strace -qq -o /dev/null true 2>/dev/null") != 0) GTEST_SKIP() << "strace cannot trace here";
  const fs::path out = dir_ / "out.txt", log = root_ / "io" / "trace";
  WriteFile(out, "old");
  // Several parts; the writer may still gather them into one writev when they are all ready.
  WriteFile(dir_ / "in.txt", ManyLines(200000));
  // LeakSanitizer cannot run under a tracer.
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o " + log.string() +
      " -e trace=openat,write,writev,pwrite64,fsync,fdatasync,linkat,rename,renameat,renameat2 " + cli_ + " 13 -o " +
      out.string() + " " + (dir_ / "in.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(SameText(ReadFile(out), Run({"13", (dir_ / "in.txt").string()}).out));

  std::ifstream in(log);
  // Each call in the order it began; a call that another thread's interrupted is put together.
  std::vector<std::string> calls;
  std::map<std::string, std::size_t> unfinished;  // by thread
  for (std::string line; std::getline(in, line);) {
    const std::string thread = line.substr(0, line.find(' '));
    std::string call = line.substr(std::min(line.find_first_not_of(' ', thread.size()), line.size()));
    if (call.starts_with("<... ")) {
      const auto begun = unfinished.find(thread);
      if (begun == unfinished.end()) continue;
      calls[begun->second] += call.substr(call.find("resumed>") + 8);
      unfinished.erase(begun);
      continue;
    }
    if (const std::string cut = " <unfinished ...>"; call.ends_with(cut)) {
      call.resize(call.size() - cut.size());
      unfinished[thread] = calls.size();
    }
    calls.push_back(call);
  }
  std::string fd;  // the temporary file's descriptor
  for (const std::string& call : calls)
    if (call.starts_with("openat(") && call.find("O_TMPFILE") != std::string::npos)
      fd = call.substr(call.rfind("= ") + 2);
  ASSERT_FALSE(fd.empty()) << "no anonymous temporary file was opened";
  const auto first = [&](const std::string& prefix) {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].starts_with(prefix)) return i;
    return calls.size();
  };
  const std::size_t synced = first("fsync(" + fd + ")");
  const std::size_t named = first("linkat(AT_FDCWD, \"/proc/self/fd/" + fd + "\"");
  std::size_t renamed = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].starts_with("rename") && calls[i].find(out.string()) != std::string::npos) renamed = i;
  ASSERT_LT(synced, calls.size()) << "the temporary file was never synced";
  ASSERT_LT(named, calls.size()) << "the temporary file was never named";
  EXPECT_LT(synced, named) << "named before it was on the disk";
  EXPECT_LT(named, renamed);
  std::size_t writes = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!calls[i].starts_with("write(" + fd + ",") && !calls[i].starts_with("writev(" + fd + ",") &&
        !calls[i].starts_with("pwrite64(" + fd + ","))
      continue;
    ++writes;
    EXPECT_LT(i, synced) << "written after the sync: " << calls[i].substr(0, 60);
  }
  EXPECT_GE(writes, 1u);
}

}  // namespace
