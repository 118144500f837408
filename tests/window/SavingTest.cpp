// SPDX-FileCopyrightText: 2005-2026 Zeilomat-Gruppe
// SPDX-License-Identifier: MIT

// Saving keeps the file what it was: its hard links, owner, mode, ACL and extended attributes, for
// root and for an ordinary user, and its old content when a write in place fails. An ordinary user
// is played by a child process that takes the uid of "nobody" when the tests run as root.

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>

#include "engine/FileMessages.h"
#include "engine/SaveFile.h"
#include "ui/TextFiles.h"

namespace {

// System calls take bytes, so each path goes through Qt's file name encoding before it reaches
// them.
QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

// The marker keeps a file that cannot be opened apart from an empty one, so a comparison with the
// expected content fails visibly.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The QFile is destroyed on return, which flushes and closes it before the caller changes modes or
// makes links.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Follows symbolic links. On failure the inode is 0 and the other fields keep the zeros they began
// with, so a missing file does not look like the one that was there before.
struct stat StatOf(const QString& path) {
  struct stat st {};
  if (::stat(Encoded(path).constData(), &st) != 0) st.st_ino = 0;
  return st;
}

// Gives nullopt for an attribute that is absent or cannot be read, which is different from one
// with an empty value. The buffer has 64 KiB, the largest value Linux allows, so one call is
// enough.
std::optional<QByteArray> Xattr(const QString& path, const char* name) {
  QByteArray value(65536, '\0');
  const ssize_t n = ::getxattr(Encoded(path).constData(), name, value.data(), static_cast<std::size_t>(value.size()));
  if (n < 0) return std::nullopt;
  value.resize(n);
  return value;
}

// Every name in the folder, hidden ones too.
QStringList Entries(const QString& folder) {
  // Sorted by name so that it can be compared with a fixed list. Hidden names are included to
  // catch a temporary file left behind, and System is needed for links whose target does not
  // exist, which QDir otherwise leaves out.
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What a step's FileError says; empty when it throws none.
QString FailureOf(const std::function<void()>& step) {
  // Only FileError becomes text. Another exception passes through and is not mistaken for a
  // refused save.
  try {
    step();
  } catch (const zeilomat::FileError& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

struct User {
  uid_t uid;
  gid_t gid;
};

// The user an ordinary user is played by, when the tests run as root.
std::optional<User> OrdinaryUser() {
  // No value means either that the tests do not run as root or that there is no "nobody"; callers
  // that need the difference ask geteuid again.
  if (::geteuid() != 0) return std::nullopt;
  // The entry lies in storage the C library uses again, so the two ids are copied out at once.
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) return std::nullopt;
  return User{pw->pw_uid, pw->pw_gid};
}

// Runs `step` in a child process, as `user` when given, after `prepare` (limits, environment).
// Returns the child's FileError message; "child failed" when it could not become the user.
QString InChild(const std::function<void()>& step, std::optional<User> user = std::nullopt,
                const std::function<void()>& prepare = {}) {
  // The pipe exists before the fork, so both processes hold its two ends and each closes the one
  // it does not use.
  int fds[2];
  if (::pipe(fds) != 0) return QStringLiteral("no pipe");
  const pid_t child = ::fork();
  if (child < 0) return QStringLiteral("no fork");
  if (child == 0) {
    ::close(fds[0]);
    // Groups first, then the group id, the user id last: once the uid is given up, the process may
    // no longer change the others. Without setgroups the child would keep root's additional groups
    // and the rights they carry. _exit ends the child without running the test program's exit
    // handlers or writing its buffered output a second time.
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0)) ::_exit(1);
    std::signal(SIGXFSZ, SIG_IGN);  // a size limit then fails a write, as a full disk does
    // Runs after the change of user and only in the child, so limits and environment variables set
    // here do not reach the tests that follow.
    if (prepare) prepare();
    const QByteArray message = FailureOf(step).toUtf8();
    (void)!::write(fds[1], message.constData(), static_cast<std::size_t>(message.size()));
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray message;
  char buffer[4096];
  // Reads until the pipe's end before waiting for the child; the other way round, a message larger
  // than the pipe's buffer would leave both waiting for each other. The end is only seen because
  // the parent has closed its own writing end above.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Covers a child ended by a signal as well as the exit code 1 given when the user could not be
  // taken on.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return QStringLiteral("child failed");
  return QString::fromUtf8(message);
}

void SetLimit(rlim_t bytes) {
  // Sets the soft and the hard limit alike. It can be lowered again later, as
  // oldContentKeptWhereItCannotBePutBack does, but an ordinary user cannot raise it.
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Built with the engine's own function, so the tests fix the reason and the path but not the
// wording around them.
QString WriteMessage(const QString& path, const char* reason) {
  return QString::fromStdString(zeilomat::WriteFailedMessage(path.toStdString(), reason));
}

}  // namespace

// Each test saves over a prepared file and then compares content, inode, owner, mode and the
// folder's entries. The inode tells the two ways of saving apart: a new one means the file was
// replaced, the same one that it was written in place. Steps that need another user, a size limit
// or other environment variables run through InChild.
class SavingTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void hardLinkedFileKeepsBothNames();
  void modesAndAttributesStay_data();
  void modesAndAttributesStay();
  void rootKeepsAnotherUsersOwner();
  void ordinaryUser_data();
  void ordinaryUser();
  void failedWriteInPlacePutsTheOldContentBack();
  void oldContentKeptWhereItCannotBePutBack_data();
  void oldContentKeptWhereItCannotBePutBack();
  void links_data();
  void links();
  void newFileGetsTheUsualMode();
  void writeProtectedFileIsRefused();

 private:
  // Held in an optional so that init can make a new one for each test; emplace destroys the old
  // object, which removes the old folder and its files.
  std::optional<QTemporaryDir> dir;
  QString Path(const QString& name) const { return dir->filePath(name); }
};

void SavingTest::init() {
  // Qt Test calls init before each test function and before each data row, so no row sees the
  // files of another.
  dir.emplace();
  QVERIFY(dir->isValid());
  // Open to the ordinary user of the tests that play one.
  QVERIFY(::chmod(Encoded(dir->path()).constData(), 0755) == 0);
}

void SavingTest::hardLinkedFileKeepsBothNames() {
  const QString a = Path("a.txt"), b = Path("b.txt");
  QVERIFY(WriteFile(a, "alt"));
  QVERIFY(::link(Encoded(a).constData(), Encoded(b).constData()) == 0);
  // Replacing a.txt would give it a new inode and leave b.txt with "alt" as the only name of the
  // old one. The same inode and a link count of 2 show that the save wrote into the shared file.
  const ino_t inode = StatOf(a).st_ino;
  QCOMPARE(FailureOf([&] { zeilomat::ui::SaveTextFile(a, "neu\r\n"); }), QString());
  QCOMPARE(ReadFile(a), QByteArray("neu\r\n"));
  QCOMPARE(ReadFile(b), QByteArray("neu\r\n"));
  QCOMPARE(StatOf(a).st_ino, inode);
  QCOMPARE(StatOf(a).st_nlink, nlink_t{2});
  QCOMPARE(Entries(dir->path()), (QStringList{"a.txt", "b.txt"}));
}

void SavingTest::modesAndAttributesStay_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<bool>("acl");
  // The temporary file starts as 0600 or as the umask leaves 0666.
  QTest::newRow("0644") << 0644 << false;
  QTest::newRow("0664") << 0664 << false;
  QTest::newRow("0755") << 0755 << false;
  QTest::newRow("0600") << 0600 << false;
  // Others may read but the group may not, a combination that no usual umask produces from 0666,
  // so it has to come from the old file.
  QTest::newRow("0604") << 0604 << false;
  QTest::newRow("0640 with an ACL") << 0640 << true;
}

void SavingTest::modesAndAttributesStay() {
  QFETCH(int, mode);
  QFETCH(bool, acl);
  const QString path = Path("kept.txt");
  QVERIFY(WriteFile(path, "alt"));
  // Set by chmod after the file exists, because the umask would take bits away from a mode given
  // at creation.
  QVERIFY(::chmod(Encoded(path).constData(), static_cast<mode_t>(mode)) == 0);
  // Also the probe for the file system: if it takes no user attributes, the row is skipped.
  if (::setxattr(Encoded(path).constData(), "user.zeilomat", "Wert", 4, 0) != 0)
    QSKIP("no user extended attributes on this file system");
  std::optional<QByteArray> aclBefore;
  if (acl) {
    if (std::system("command -v setfacl >/dev/null 2>&1") != 0) QSKIP("setfacl is not installed (package acl)");
    QCOMPARE(std::system(("setfacl -m u:nobody:rw " + Encoded(path)).constData()), 0);
    aclBefore = Xattr(path, "system.posix_acl_access");
    QVERIFY(aclBefore);
  }
  // Read after setfacl, which changes the mode too: on a file with 0640 the entry for nobody with
  // rw widens the mask, and the mask is what stat shows as the group's bits, so the file now reads
  // 0660. That is why the result is compared with this state and not with `mode`.
  const struct stat before = StatOf(path);
  QCOMPARE(FailureOf([&] { zeilomat::ui::SaveTextFile(path, "neu\r\n"); }), QString());
  const struct stat after = StatOf(path);
  QCOMPARE(ReadFile(path), QByteArray("neu\r\n"));
  QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
  QCOMPARE(Xattr(path, "user.zeilomat"), std::optional<QByteArray>("Wert"));
  // In the rows without an ACL both sides are nullopt, so this also checks that the save adds
  // none.
  QCOMPARE(Xattr(path, "system.posix_acl_access"), aclBefore);
  QVERIFY2(after.st_ino != before.st_ino, "a file that can be replaced is replaced, not written in place");
  QCOMPARE(Entries(dir->path()), QStringList{"kept.txt"});
}

void SavingTest::rootKeepsAnotherUsersOwner() {
  const auto user = OrdinaryUser();
  if (!user) QSKIP("needs root and the user nobody");
  const QString path = Path("fremd.txt");
  QVERIFY(WriteFile(path, "alt"));
  // The file belongs to nobody while root saves it. A replacement starts out as root's, so owner
  // and group have to be carried over.
  QVERIFY(::chown(Encoded(path).constData(), user->uid, user->gid) == 0);
  QVERIFY(::chmod(Encoded(path).constData(), 0640) == 0);
  QCOMPARE(FailureOf([&] { zeilomat::ui::SaveTextFile(path, "neu"); }), QString());
  const struct stat st = StatOf(path);
  QCOMPARE(ReadFile(path), QByteArray("neu"));
  QCOMPARE(st.st_uid, user->uid);
  QCOMPARE(st.st_gid, user->gid);
  QCOMPARE(st.st_mode & 07777, mode_t{0640});
}

void SavingTest::ordinaryUser_data() {
  QTest::addColumn<bool>("folderWritable");
  QTest::addColumn<bool>("ownFile");
  // A file the user may write in a folder the user may not: only the file can be written.
  QTest::newRow("read-only folder") << false << true;
  // Another user's file the user may write: a new file would be the user's own.
  QTest::newRow("another user's file") << true << false;
}

void SavingTest::ordinaryUser() {
  QFETCH(bool, folderWritable);
  QFETCH(bool, ownFile);
  const auto user = OrdinaryUser();
  // Root without a "nobody" cannot play the user at all. An ordinary user running the tests can
  // play itself in the first row, but cannot give a file away as the second row needs.
  if (!user && ::geteuid() == 0) QSKIP("needs the user nobody");
  if (!user && !ownFile) QSKIP("needs root to give the file to another user");
  const uid_t me = user ? user->uid : ::geteuid();
  const QString folder = Path("ordner"), path = folder + QStringLiteral("/datei.txt"), runtime = Path("runtime");
  QVERIFY(QDir().mkdir(folder) && QDir().mkdir(runtime));
  QVERIFY(WriteFile(path, "der alte Text"));
  const QByteArray f = Encoded(folder), p = Encoded(path);
  QVERIFY(::chmod(p.constData(), 0666) == 0);
  if (user) {
    // The child has to be able to create its copy of the old content here.
    QVERIFY(::chown(Encoded(runtime).constData(), me, user->gid) == 0);
    // In the first row the folder is the user's own but has mode 0555, so no new file can be made
    // in it; in the second it is root's with 0777, so one could be made but would belong to the
    // wrong user.
    QVERIFY(::chown(f.constData(), ownFile ? me : 0, ownFile ? user->gid : 0) == 0);
    if (ownFile) QVERIFY(::chown(p.constData(), me, user->gid) == 0);
  }
  // Comes last in the setup, since a parent that is not root could not create the file in a folder
  // with 0555.
  QVERIFY(::chmod(f.constData(), folderWritable ? 0777 : 0555) == 0);
  const struct stat before = StatOf(path);
  const QString failure = InChild([&] { zeilomat::ui::SaveTextFile(path, "der neue Text\r\n"); }, user,
                                  [&] { ::setenv("XDG_RUNTIME_DIR", Encoded(runtime).constData(), 1); });
  // Made writable again before the first comparison, because a failed one returns at once and the
  // temporary folder could then not be cleared by an ordinary user.
  QVERIFY(::chmod(f.constData(), 0755) == 0);
  QCOMPARE(failure, QString());
  const struct stat after = StatOf(path);
  QCOMPARE(ReadFile(path), QByteArray("der neue Text\r\n"));
  // The same inode and owner show that both rows were written in place.
  QCOMPARE(after.st_ino, before.st_ino);
  QCOMPARE(after.st_uid, before.st_uid);
  QCOMPARE(after.st_mode & 07777, mode_t{0666});
  QCOMPARE(Entries(folder), QStringList{"datei.txt"});
  QCOMPARE(Entries(runtime), QStringList());  // the copy of the old content is gone
}

void SavingTest::failedWriteInPlacePutsTheOldContentBack() {
  // A hard link makes the save write in place; the size limit fails it part-way.
  const QString a = Path("a.txt"), b = Path("b.txt"), runtime = Path("runtime");
  // At 10000 bytes the old text fits under the limit of 65536, so both its copy and its restoring
  // succeed; the new text of 1048576 bytes does not fit.
  const QByteArray old(10000, 'o');
  QVERIFY(WriteFile(a, old) && QDir().mkdir(runtime));
  QVERIFY(::link(Encoded(a).constData(), Encoded(b).constData()) == 0);
  const std::string big(1 << 20, 'n');
  const QString failure = InChild([&] { zeilomat::ui::SaveTextFile(a, big); }, std::nullopt,
                                  [&] {
                                    ::setenv("XDG_RUNTIME_DIR", Encoded(runtime).constData(), 1);
                                    // Set in the child alone. The write stops when the file would
                                    // grow past 64 KiB, at a point where the old text is already
                                    // overwritten.
                                    SetLimit(64 * 1024);
                                  });
  QCOMPARE(failure, WriteMessage(a, "Die Datei ist zu groß"));
  QCOMPARE(ReadFile(a), old);
  QCOMPARE(ReadFile(b), old);
  QCOMPARE(Entries(runtime), QStringList());
  QCOMPARE(Entries(dir->path()), (QStringList{"a.txt", "b.txt", "runtime"}));
}

// The rows follow the order in which a place for the copy is chosen: the runtime folder, then the
// cache folder, then .cache in the home folder. A folder that is named but missing is passed over,
// as the last row shows with "gone", which the test does not create.
void SavingTest::oldContentKeptWhereItCannotBePutBack_data() {
  QTest::addColumn<QString>("runtime");  // relative to the test's folder; empty: unset
  QTest::addColumn<QString>("cache");
  QTest::addColumn<QString>("home");
  QTest::addColumn<QString>("copyIn");  // the folder that holds the copy
  QTest::newRow("runtime folder") << "run"
                                  << "cache"
                                  << "home"
                                  << "run";
  QTest::newRow("cache folder") << ""
                                << "cache"
                                << "home"
                                << "cache";
  // The test makes only "home", so .cache inside it has to be created during the save.
  QTest::newRow("~/.cache") << ""
                            << ""
                            << "home"
                            << "home/.cache";
  QTest::newRow("runtime folder missing") << "gone"
                                          << "cache"
                                          << "home"
                                          << "cache";
}

void SavingTest::oldContentKeptWhereItCannotBePutBack() {
  QFETCH(QString, runtime);
  QFETCH(QString, cache);
  QFETCH(QString, home);
  QFETCH(QString, copyIn);
  const QString a = Path("a.txt");
  const QByteArray old(10000, 'o');
  QVERIFY(WriteFile(a, old));
  QVERIFY(::link(Encoded(a).constData(), Encoded(Path("b.txt")).constData()) == 0);
  for (const QString& folder : {QStringLiteral("run"), QStringLiteral("cache"), QStringLiteral("home")})
    QVERIFY(QDir().mkdir(Path(folder)));
  // An empty value removes the variable, so that one inherited from the tester's session cannot
  // decide where the copy goes.
  const auto env = [&](const char* name, const QString& value) {
    if (value.isEmpty())
      ::unsetenv(name);
    else
      ::setenv(name, Encoded(Path(value)).constData(), 1);
  };
  const std::string big(1 << 20, 'n');
  // The size limit fails the write part-way, and then, lowered, the restore as well.
  const QString failure = InChild(
      [&] { zeilomat::SaveWholeFile(Encoded(a).toStdString(), a.toStdString(), big, {[] { SetLimit(4096); }}); },
      std::nullopt,
      [&] {
        env("XDG_RUNTIME_DIR", runtime);
        env("XDG_CACHE_HOME", cache);
        env("HOME", home);
        // 64 KiB lets the copy of 10000 bytes be written and stops the new text. The hook then
        // lowers the limit to 4096, which is less than the 10000 bytes needed to put the old text
        // back.
        SetLimit(64 * 1024);
      });
  // The copy's name has an ending the test cannot know, so the file is found by listing the folder
  // and only the start of its name is checked.
  const QStringList copies = Entries(Path(copyIn));
  QCOMPARE(copies.size(), 1);
  const QString copy = Path(copyIn) + QLatin1Char('/') + copies.first();
  QVERIFY2(copies.first().startsWith(QStringLiteral("zeilomat-a.txt-")), qPrintable(copy));
  // The message holds two facts, why the write failed and the full path of the copy, because that
  // copy is now the only complete old text.
  QCOMPARE(failure, QString::fromStdString(zeilomat::OldContentKeptMessage(
                        WriteMessage(a, "Die Datei ist zu groß").toStdString(), copy.toStdString())));
  QCOMPARE(ReadFile(copy), old);
  // The old file may have been private, so its copy must not be readable by the group or by
  // others.
  QCOMPARE(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void SavingTest::links_data() {
  QTest::addColumn<QString>("name");  // the link saved over
  QTest::addColumn<QString>("failure");
  QTest::newRow("loop") << "loop-a"
                        << "Zu viele Ebenen aus symbolischen Links";
  QTest::newRow("dangling") << "dangling"
                            << "Datei oder Verzeichnis nicht gefunden";
  QTest::newRow("to a file") << "to-file"
                             << "";
}

// One rule with the command line: a link to a file is written through, any other is refused.
void SavingTest::links() {
  QFETCH(QString, name);
  QFETCH(QString, failure);
  QVERIFY(WriteFile(Path("file.txt"), "alt"));
  // The targets are relative names and so are resolved within the test's folder. Two links
  // pointing at each other make the loop, and nowhere.txt is not created.
  for (const auto& [link, target] : {std::pair{"loop-a", "loop-b"}, std::pair{"loop-b", "loop-a"},
                                     std::pair{"dangling", "nowhere.txt"}, std::pair{"to-file", "file.txt"}})
    QVERIFY(::symlink(target, Encoded(Path(QString::fromLatin1(link))).constData()) == 0);
  const QString path = Path(name);
  const QString message = FailureOf([&] { zeilomat::ui::SaveTextFile(path, "neu"); });
  if (failure.isEmpty()) {
    QCOMPARE(message, QString());
    QCOMPARE(ReadFile(Path("file.txt")), QByteArray("neu"));
  } else {
    QCOMPARE(message, QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(path, failure));
    QCOMPARE(ReadFile(Path("file.txt")), QByteArray("alt"));
  }
  // Neither a refused nor a successful save may leave a further name, in particular no nowhere.txt
  // made through the dangling link.
  QCOMPARE(Entries(dir->path()), (QStringList{"dangling", "file.txt", "loop-a", "loop-b", "to-file"}));
  // Saving through a link must change the target and leave the link itself; replacing the path
  // would turn it into a plain file.
  QVERIFY(QFileInfo(path).isSymLink());
}

void SavingTest::newFileGetsTheUsualMode() {
  for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
    // The mask in three octal digits is part of the name, as in neu-022.txt, so each round really
    // creates a new file.
    const QString path = Path(QStringLiteral("neu-%1.txt").arg(mask, 3, 8, QLatin1Char('0')));
    // The umask belongs to the whole process, so it is put back before the first comparison can
    // leave the function.
    const mode_t old = ::umask(mask);
    const QString failure = FailureOf([&] { zeilomat::ui::SaveTextFile(path, "neu"); });
    ::umask(old);
    QCOMPARE(failure, QString());
    QCOMPARE(ReadFile(path), QByteArray("neu"));
    // A new file gets what any program's would: 0644 with mask 022, 0664 with 002 and 0600 with
    // 077.
    QCOMPARE(StatOf(path).st_mode & 07777, 0666 & ~mask);
  }
}

// Also for root, whom the system would let write it.
void SavingTest::writeProtectedFileIsRefused() {
  const QString path = Path("geschuetzt.txt");
  QVERIFY(WriteFile(path, "alt"));
  QVERIFY(::chmod(Encoded(path).constData(), 0444) == 0);
  // Root could write despite 0444, and a replacement would only need a writable folder, so the
  // refusal has to come from a check of the file's own mode.
  QCOMPARE(FailureOf([&] { zeilomat::ui::SaveTextFile(path, "neu"); }),
           QStringLiteral("Datei \"%1\" kann nicht erstellt werden. Keine Berechtigung").arg(path));
  QCOMPARE(ReadFile(path), QByteArray("alt"));
  QCOMPARE(Entries(dir->path()), QStringList{"geschuetzt.txt"});
}

QTEST_MAIN(SavingTest)
#include "SavingTest.moc"
