// Runs the built zeilomat-cli as a process: arguments, stdin and files in, bytes and exit codes out.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Operations.h"
#include "TestText.h"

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
};

struct RunOptions {
  std::string input;       // fed to stdin
  std::string stdoutPath;  // when set, stdout goes there instead of being captured
  rlim_t fileSizeLimit = RLIM_INFINITY;
  std::string cwd;
};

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

class CliFixture : public testing::Test {
 protected:
  void SetUp() override {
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
    const std::string inPath = root_ / "io" / "stdin";
    const std::string outPath = options.stdoutPath.empty() ? (root_ / "io" / "stdout").string() : options.stdoutPath;
    const std::string errPath = root_ / "io" / "stderr";
    WriteFile(inPath, options.input);
    std::vector<std::string> argStrings{cli_};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
      // Only async-signal-safe calls until exec.
      const int in = open(inPath.c_str(), O_RDONLY);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) _exit(126);
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      if (options.fileSizeLimit != RLIM_INFINITY) {
        // Ignored, SIGXFSZ turns a write past the limit into an ordinary write error.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(125);
      execv(argv[0], argv.data());
      _exit(127);
    }
    RunResult result;
    if (pid < 0) {
      ADD_FAILURE() << "fork: " << std::strerror(errno);
      return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    if (options.stdoutPath.empty()) result.out = ReadFile(outPath);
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
        CliRow{"OperationNameInAnyCase", {"tOuPpErCaSe"}, "ab\r\n", "AB\r\n", 0, Ok},
        CliRow{"OperationNameAsDeclared", {"DeleteLinesContaining", "-1", "b"}, "a\r\nb\r\nc", "a\r\nc\r\n", 0, Ok},
        CliRow{"DashReadsStdin", {"14", "-"}, "AB", "ab\r\n", 0, Ok},
        CliRow{"LoneLfBecomesCrLf", {"InsertAtStart", "-1", "> "}, "a\nb\n", "> a\r\n> b\r\n", 0, Ok},
        CliRow{"LoneCrAndLfCrAreBreaks", {"4", "-1", ">"}, "a\rb\n\rc", ">a\r\n>b\r\n>\r\n>c\r\n", 0, Ok},
        CliRow{"NulEndsInput", {"5", "-1", "!"}, "a\r\nb\0c\r\nd"s, "a!\r\nb!\r\n", 0, Ok},
        CliRow{"EmptyInputGivesNoOutput", {"13"}, "", "", 0, Ok},
        CliRow{"OneEmptyLine", {"12", "-1", ". "}, "\r\n", "01. \r\n", 0, Ok},
        CliRow{"LongLineCutTo4096", {"13"}, std::string(5000, 'a'), std::string(4096, 'A') + "\r\n", 0, Ok},
        CliRow{"BytesPassUnchanged", {"13"}, "\xEF\xBB\xBF" "abc\x80\xE4\xFF\x81", "\xEF\xBB\xBF" "ABC\x80\xE4\xFF\x81\r\n",
               0, Ok},
        CliRow{"Kind17WithoutTextGivesNothing", {"17"}, "a\r\nb\r\n", "", 0, Ok},
        CliRow{"IgnoreCaseFoldsUmlauts", {"ReplaceAll", "-1", "ä", "-2", "ae", "-i"}, Cp("Ärger über Äpfel"),
               Cp("aerger über aepfel\r\n"), 0, Ok},
        CliRow{"MatchCaseByDefault", {"ReplaceAll", "-1", "ä", "-2", "ae"}, Cp("Ärger über Äpfel"),
               Cp("Ärger über Äpfel\r\n"), 0, Ok},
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
                    CliRow{"OneCharCheck", {"8", "-1", "ab"}, "a:b\r\n", "", 1, SingleCharMissingText}),
    RowName{});

INSTANTIATE_TEST_SUITE_P(
    UsageErrors, CliRunTest,
    testing::Values(CliRow{"NoOperation", {}, "", "", 2, std::nullopt, "OPERATION"},
                    CliRow{"NumberTooHigh", {"19"}, "a", "", 2, std::nullopt, "\"19\""},
                    CliRow{"UnknownName", {"Sort"}, "a", "", 2, std::nullopt, "\"Sort\""},
                    CliRow{"UnknownOption", {"13", "--bogus"}, "a", "", 2, std::nullopt, "--bogus"},
                    CliRow{"OptionWithoutValue", {"4", "-1"}, "a", "", 2, std::nullopt, "--text1"},
                    CliRow{"TwoInputFiles", {"13", "a.txt", "b.txt"}, "a", "", 2, std::nullopt, "Eingabedatei"},
                    CliRow{"Text1OutsideCp1252", {"4", "-1", "→"}, "a", "", 2, std::nullopt, "--text1"},
                    CliRow{"Text2OutsideCp1252", {"10", "-1", "a", "-2", "a😀"}, "a", "", 2, std::nullopt, "--text2"},
                    CliRow{"ParameterCheckedBeforeMessage", {"0", "-1", "→"}, "a", "", 2, std::nullopt, "--text1"}),
    RowName{});

// ---- Files ------------------------------------------------------------------------------------

using Cli = CliFixture;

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
                       std::strerror(ENOENT) + "\n");
}

TEST_F(Cli, FolderAsInputIsUnreadable) {
  const RunResult r = Run({"13", dir_.string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Datei " + dir_.string() + " kann nicht geöffnet werden. " + std::strerror(EISDIR) + "\n");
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

TEST_F(Cli, NoLinesAndNoMessageGiveAnEmptyFile) {
  const fs::path out = dir_ / "out.txt";
  WriteFile(out, "old\r\n");
  const RunResult r = Run({"17", "-o", out.string()}, "a\r\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(fs::file_size(out), 0u);
}

TEST_F(Cli, OutputIntoMissingFolder) {
  const fs::path out = dir_ / "nope" / "out.txt";
  const RunResult r = Run({"13", "-o", out.string()}, "a");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Datei \"" + out.string() + "\" kann nicht erstellt werden. " + std::strerror(ENOENT) + "\n");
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
  EXPECT_EQ(r.err, "Stream-Schreibfehler\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "full"));
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"full"});
}

TEST_F(Cli, StdoutWriteFailure) {
  RunOptions options;
  options.input = "a";
  options.stdoutPath = "/dev/full";
  const RunResult r = RunWith({"13"}, options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Stream-Schreibfehler\n");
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
  options.fileSizeLimit = r.fileSizeLimit;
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
                    KeptRow{"InputUnreadable", {"13"}, "missing.txt", RLIM_INFINITY, 2, "kann nicht geöffnet werden"},
                    KeptRow{"WriteFailsPartWay", {"13"}, "in.txt", 4096, 2, "Stream-Schreibfehler\n"},
                    KeptRow{"UsageError", {"13", "-1", "→"}, "in.txt", RLIM_INFINITY, 2, "--text1"}),
    RowName{});

}  // namespace
