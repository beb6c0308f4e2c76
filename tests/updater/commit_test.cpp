// The all-or-nothing apply on real folders: a child process killed (SIGKILL) at every step of the
// commit, then the program started again; a rename that fails inside the commit; places an entry
// cannot go; leftovers of dead processes; the bounds on downloaded archives; and a large archive
// under a small descriptor limit.
#include "tests/updater/updater_test_support.h"
#include "updater/update_apply.h"
#include "updater/update_archive.h"
#include "updater/update_journal.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRegularExpression>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

// Every folder, file and link below folder (hidden ones too) with its type, mode and contents.
QMap<QString, QString> snapshot(const QString& folder) {
    namespace fs = std::filesystem;
    QMap<QString, QString> out;
    const fs::path root = QFile::encodeName(folder).toStdString();
    if (!fs::exists(root))
        return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const QString rel = QString::fromStdString(fs::relative(it->path(), root).string());
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        QString what = QString::number(st.st_mode, 8);
        if (S_ISREG(st.st_mode))
            what += ' ' + QCryptographicHash::hash(readFile(QString::fromStdString(it->path().string())),
                                                   QCryptographicHash::Sha1)
                              .toHex();
        out.insert(rel, what);
    }
    return out;
}

QString describe(const QMap<QString, QString>& tree) {
    QStringList lines;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        lines << it.key() + ' ' + it.value();
    return lines.join('\n');
}

// Runs fn in a forked child and returns its wait status.
template <class Fn> int inChild(Fn fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

class CommitTest : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        app = QFileInfo(programFile).path();
        // The installed program is a real one whose start finishes an interrupted update.
        QFile::remove(programFile);
        ASSERT_TRUE(QFile::copy(ZEQ_ELEVATION_PROBE, programFile));
        newProgram = dir + "/new-program";
        QFile::copy(ZEQ_ELEVATION_PROBE, newProgram);
        QFile f(newProgram);
        f.open(QIODevice::Append);
        f.write("the new build");
        f.close();
        QFile::copy(programFile, dir + "/old-program");
        writeFile(app + "/readme.txt", "old readme");
        writeFile(app + "/lib/a.so", "old a");
        writeFile(app + "/data/keep.txt", "kept");
        old = snapshot(app);
    }
    QJsonArray entries() const {
        return {QJsonObject{
                    {"name", "zeq.vastor.dorvinka"}, {"file", newProgram}, {"mode", 0100755}, {"system", 3}},
                zipEntry("readme.txt", "new readme"), zipEntry("lib/a.so", "new a"),
                zipEntry("plugins/deep/p.so", "new plugin"), zipEntry("lib/b.so", "new b")};
    }
    QString archive() {
        const QString path = dir + "/archives/update.zip";
        makeZip(path, entries());
        return path;
    }
    // The program started again, as a user would: its start completes or takes back the update.
    void startProgram() {
        QString said;
        EXPECT_EQ(startProgramCopy(programFile, temp, &said), 42)
            << "the program runs normally: " << said.toStdString();
    }
    // Every entry of archive() in place, and no part, backup or journal left.
    void expectWholeNew() {
        EXPECT_TRUE(sameBytes(programFile, newProgram));
        EXPECT_EQ(readFile(app + "/readme.txt"), "new readme");
        EXPECT_EQ(readFile(app + "/lib/a.so"), "new a");
        EXPECT_EQ(readFile(app + "/lib/b.so"), "new b");
        EXPECT_EQ(readFile(app + "/plugins/deep/p.so"), "new plugin");
        for (const QString& name : snapshot(app).keys())
            EXPECT_FALSE(name.contains(".zeq-")) << name.toStdString() << " is left";
    }
    QString app, newProgram;
    QMap<QString, QString> old;
};

TEST_F(CommitTest, KilledAtEveryStepTheTreeIsOldOrNewAndTheNextStartFinishesIt) {
    // Two applies: a whole one, and one whose last rename fails inside the commit (a folder takes
    // the entry's place after the checks), so that the kill also lands in the take-back.
    QMap<QString, QString> fresh; // the tree of the whole apply
    for (const bool obstructed : {false, true}) {
        SCOPED_TRACE(obstructed ? "last rename fails" : "whole apply");
        auto obstruct = [&](const char* moment) {
            if (obstructed && QString(moment) == "commit marked")
                writeFile(app + "/lib/b.so/in-the-way", "x");
        };
        auto restoreOld = [&] {
            QDir(app).removeRecursively();
            QDir(temp).removeRecursively();
            QDir().mkpath(temp);
            QDir().mkpath(app + "/lib");
            QDir().mkpath(app + "/data");
            QFile::copy(dir + "/old-program", programFile);
            writeFile(app + "/readme.txt", "old readme");
            writeFile(app + "/lib/a.so", "old a");
            writeFile(app + "/data/keep.txt", "kept");
        };
        // A run without a kill first: the moments of its commit and the tree it leaves.
        restoreOld();
        QStringList moments;
        updaterModule().commitProbe = [&](const char* moment, int index) {
            moments << QString("%1 %2").arg(moment).arg(index);
            obstruct(moment);
        };
        if (obstructed) {
            EXPECT_THROW(ApplyFileUpdate(false, logPath(), programFile, archive(), temp), EZipError);
        } else {
            ApplyFileUpdate(false, logPath(), programFile, archive(), temp);
        }
        updaterModule().commitProbe = nullptr;
        QDir(app + "/lib/b.so").removeRecursively();
        if (obstructed) {
            ASSERT_EQ(snapshot(app), old);
            ASSERT_GE(moments.filter("taken back").size(), 5);
        } else {
            fresh = snapshot(app);
            ASSERT_NE(fresh, old);
            ASSERT_TRUE(sameBytes(programFile, newProgram));
        }
        ASSERT_GE(moments.size(), 15);

        QStringList table;
        for (int k = 0; k < moments.size(); ++k) {
            SCOPED_TRACE(moments[k].toStdString());
            restoreOld();
            ASSERT_EQ(snapshot(app), old);
            const QString zip = archive();
            const int status = inChild([&] {
                int calls = 0;
                updaterModule().commitProbe = [&](const char* moment, int) {
                    obstruct(moment);
                    if (calls++ == k)
                        ::raise(SIGKILL);
                };
                try {
                    ApplyFileUpdate(false, logPath(), programFile, zip, temp);
                } catch (const EZipError&) {
                }
            });
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            // At the kill every installed file is there under its name, old or new.
            const QMap<QString, QString> killed = snapshot(app);
            for (const QString& name :
                 QStringList{"zeq.vastor.dorvinka", "readme.txt", "lib/a.so", "data/keep.txt"})
                EXPECT_TRUE(killed.value(name) == old.value(name) || killed.value(name) == fresh.value(name))
                    << name.toStdString();
            startProgram();
            // The obstacle is not ours: it stays, and is cleared only to compare the trees.
            if (obstructed && moments.indexOf(QRegularExpression("commit marked.*")) <= k) {
                EXPECT_TRUE(QFileInfo::exists(app + "/lib/b.so/in-the-way"));
            }
            QDir(app + "/lib/b.so").removeRecursively();
            const QMap<QString, QString> after = snapshot(app);
            const QString verdict = after == old ? "old" : after == fresh ? "new" : "MIXED";
            EXPECT_NE(verdict, "MIXED") << describe(after).toStdString();
            const bool committed = !obstructed && moments.indexOf(QRegularExpression("commit marked.*")) <= k;
            EXPECT_EQ(verdict, QString(committed ? "new" : "old"));
            if (committed) {
                EXPECT_TRUE(sameBytes(temp + "/zeq.vastor-0001.exe", dir + "/old-program"))
                    << "the old program ends in the temporary folder";
            }
            table << QString("killed after %1 -> %2").arg(moments[k], -20).arg(verdict);
        }
        std::cout << (obstructed ? "last rename fails; " : "whole apply; ")
                  << "moment of the kill -> tree after the next start\n"
                  << table.join('\n').toStdString() << "\n";
    }
}

// An apply into a folder other than the program's: help/ beside the program, and a dated kind
// folder. The program's next start must find that folder and complete or take it back, and
// remove the downloaded archive and its download part from the temporary folder.
TEST_F(CommitTest, KilledAtEveryStepAnApplyIntoAnotherFolderIsOldOrNewAfterTheNextStart) {
    struct Target {
        const char* name;
        QString folder;
        std::function<void()> restore;
    };
    const QString help = app + "/help";
    const QString kind = kindFolder(dir + "/inst/z", "HLP", QDate(2024, 1, 31));
    const Target targets[] = {
        {"help/ beside the program", help,
         [&] {
             QDir(help).removeRecursively();
             writeFile(help + "/index.html", "old index");
             writeFile(help + "/a/b.txt", "old b");
             writeFile(help + "/keep.txt", "kept");
         }},
        {"kind folder", kind, [&] { QDir(dir + "/inst/z/update").removeRecursively(); }},
    };
    const QJsonArray helpEntries{zipEntry("index.html", "new index"), zipEntry("a/b.txt", "new b"),
                                 zipEntry("a/c/d.txt", "new d"), zipEntry("e.txt", "new e")};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        const QString zip = temp + "/help.zip";
        auto prepare = [&] {
            t.restore();
            makeZip(zip, helpEntries);
            writeFile(zip + ".part", "a download's part");
        };
        prepare();
        const QMap<QString, QString> oldHelp = snapshot(t.folder);
        QStringList moments;
        updaterModule().commitProbe = [&](const char* moment, int index) {
            moments << QString("%1 %2").arg(moment).arg(index);
        };
        ApplyFileUpdate(false, logPath(), t.folder, zip, temp);
        updaterModule().commitProbe = nullptr;
        const QMap<QString, QString> newHelp = snapshot(t.folder);
        ASSERT_NE(newHelp, oldHelp);
        ASSERT_GE(moments.size(), 10);
        QStringList table;
        for (int k = 0; k < moments.size(); ++k) {
            SCOPED_TRACE(moments[k].toStdString());
            prepare();
            const int status = inChild([&] {
                int calls = 0;
                updaterModule().commitProbe = [&](const char*, int) {
                    if (calls++ == k)
                        ::raise(SIGKILL);
                };
                ApplyFileUpdate(false, logPath(), t.folder, zip, temp);
            });
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            startProgram();
            const QMap<QString, QString> after = snapshot(t.folder);
            const QString verdict = after == oldHelp ? "old" : after == newHelp ? "new" : "MIXED";
            EXPECT_NE(verdict, "MIXED") << describe(after).toStdString();
            const bool committed = moments.indexOf(QRegularExpression("commit marked.*")) <= k;
            EXPECT_EQ(verdict, QString(committed ? "new" : "old"));
            EXPECT_FALSE(QFileInfo::exists(zip)) << "the archive of a recovered apply goes";
            EXPECT_FALSE(QFileInfo::exists(zip + ".part")) << "and its download part";
            EXPECT_FALSE(QFileInfo::exists(app + "/.zeq-update-applies")) << "nothing left to recover";
            table << QString("killed after %1 -> %2").arg(moments[k], -20).arg(verdict);
        }
        std::cout << "apply into " << t.name << "; moment of the kill -> folder after the next start\n"
                  << table.join('\n').toStdString() << "\n";
    }
}

// The "commit" marker cannot be written (the file size limit stops the journal where it is):
// the apply stops before its first rename and takes back what it prepared; killed during that
// take-back, the next start takes back the rest.
TEST_F(CommitTest, CommitThatCannotBeWrittenTakesTheApplyBack) {
    const QString journal = app + "/.zeq-update-journal";
    for (const int killAt : {-1, 0, 2}) {
        SCOPED_TRACE(killAt < 0 ? std::string("no kill") : "killed at take-back " + std::to_string(killAt));
        const QString zip = archive();
        const int status = inChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            int renames = 0;
            updaterModule().commitProbe = [&](const char* moment, int index) {
                const QString m(moment);
                if (m == "part written" && index == 4) {
                    struct stat st {};
                    ::stat(QFile::encodeName(journal).constData(), &st);
                    const rlimit limit{rlim_t(st.st_size), RLIM_INFINITY};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                }
                if (m == "renamed" || m == "commit marked")
                    ++renames;
                if (m == "taken back" && index == killAt)
                    ::raise(SIGKILL);
            };
            try {
                ApplyFileUpdate(false, logPath(), programFile, zip, temp);
            } catch (const EZipError& e) {
                ::_exit(renames == 0 && QString(e.what()).contains("File too large") ? 3 : 4);
            }
            ::_exit(5);
        });
        if (killAt < 0) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 3) << "refused before the first rename, with the write's error";
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            startProgram();
        }
        EXPECT_EQ(describe(snapshot(app)), describe(old)) << "taken back";
        EXPECT_TRUE(sameBytes(programFile, dir + "/old-program"));
    }
}

// Sends stderr to the file at path, then leaves exactly one descriptor free: the next open works,
// the one after it fails with EMFILE.
void oneDescriptorLeft(const QString& path) {
    sendStderrTo(path);
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    int last = -1;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        last = fd;
    ::close(last);
}

// A journal and a record of applies that cannot be opened for want of a descriptor are not
// another's: they stay as the kill left them, and the next start, with descriptors to spare,
// brings the folder to whole new.
TEST_F(CommitTest, AJournalThatCannotBeOpenedStaysForTheNextStart) {
    const QString journal = app + "/.zeq-update-journal", record = app + "/.zeq-update-applies";
    const QString zip = archive();
    const int killed = inChild([&] {
        updaterModule().commitProbe = [](const char* moment, int index) {
            if (QString(moment) == "renamed" && index == 1)
                ::raise(SIGKILL);
        };
        ApplyFileUpdate(false, logPath(), programFile, zip, temp);
    });
    ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;
    const QMap<QString, QString> halfway = snapshot(app);
    ASSERT_TRUE(halfway.contains(".zeq-update-journal") && halfway.contains(".zeq-update-applies"))
        << describe(halfway).toStdString();
    ASSERT_TRUE(sameBytes(programFile, newProgram)) << "the first renames are done";
    ASSERT_EQ(readFile(app + "/lib/a.so"), "old a") << "the later ones are not";

    const QString said = dir + "/said.txt";
    const int status = inChild([&] {
        oneDescriptorLeft(said);
        recoverUnfinishedUpdate(app, temp);
        recoverRecordedApplies(app);
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(describe(snapshot(app)), describe(halfway)) << "journal and record untouched, nothing moved";
    const QString text = QString::fromLocal8Bit(readFile(said));
    EXPECT_EQ(text.count("sa nedá prečítať: Too many open files"), 2) << text.toStdString();
    EXPECT_TRUE(text.contains("súbor " + journal + " sa nedá prečítať")) << text.toStdString();
    EXPECT_TRUE(text.contains("súbor " + record + " sa nedá prečítať")) << text.toStdString();
    EXPECT_FALSE(text.contains("sa nepoužije")) << text.toStdString();

    startProgram();
    expectWholeNew();
    EXPECT_TRUE(sameBytes(temp + "/zeq.vastor-0001.exe", dir + "/old-program"));
    EXPECT_FALSE(QFileInfo::exists(zip)) << "the archive of the recovered apply goes";
}

// Whether /proc/locks shows process pid waiting for a flock.
bool waitsForAFlock(pid_t pid) {
    const QByteArray waiter = "-> FLOCK  ADVISORY  WRITE " + QByteArray::number(pid) + ' ';
    return readFile("/proc/locks").contains(waiter);
}

// Two applies into one folder at once. The second must leave alone the journal the first is
// writing, or the first would commit under the second's journal: the first is killed halfway
// through its commit, and the next start must still bring the folder to whole new.
TEST_F(CommitTest, ASecondApplyLeavesTheJournalOfTheFirstOnItsWayAlone) {
    const QString zip = archive(), second = dir + "/second.zip";
    makeZip(second, {zipEntry("readme.txt", "second readme")});
    int toFirst[2], fromFirst[2], toSecond[2], fromSecond[2];
    ASSERT_EQ(::pipe(toFirst) | ::pipe(fromFirst) | ::pipe(toSecond) | ::pipe(fromSecond), 0);
    // At its journal written and not yet in place, each apply says so and waits for a word.
    const auto applyPausing = [&](const QString& archive, int in, int out, bool killHalfway) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!killHalfway)
                sendStderrTo(dir + "/second.err");
            updaterModule().commitProbe = [&](const char* moment, int index) {
                char c = 0;
                if (QString(moment) == "journal new" && ::write(out, "j", 1) == 1)
                    (void)::read(in, &c, 1);
                if (killHalfway && QString(moment) == "renamed" && index == 1)
                    ::raise(SIGKILL);
            };
            try {
                unzipInto(archive, app);
            } catch (const EZipError& e) {
                std::cerr << e.what() << '\n';
                ::_exit(3);
            }
            ::_exit(0);
        }
        return pid;
    };
    char c = 0;
    const pid_t first = applyPausing(zip, toFirst[0], fromFirst[1], true);
    ASSERT_EQ(::read(fromFirst[0], &c, 1), 1) << "the first reached its journal";
    const pid_t secondPid = applyPausing(second, toSecond[0], fromSecond[1], false);
    // The second either waits for the folder or writes a journal of its own beside the first's.
    bool secondWroteItsJournal = false;
    for (;;) {
        pollfd p{fromSecond[0], POLLIN, 0};
        if (::poll(&p, 1, 10) == 1) {
            secondWroteItsJournal = true;
            break;
        }
        if (waitsForAFlock(secondPid))
            break;
    }
    EXPECT_FALSE(secondWroteItsJournal) << "while the first's journal was on its way";
    ASSERT_EQ(::write(toFirst[1], "g", 1), 1);
    int status = 0;
    ::waitpid(first, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(::write(toSecond[1], "g", 1), 1);
    ::waitpid(secondPid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the second is refused: " << status;
    // As when the first's journal was there before the second looked.
    QFile err(dir + "/second.err");
    ASSERT_TRUE(err.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(err.readAll()).contains(app + ": v adresári prebieha iná aktualizácia"));
    for (int fd : {toFirst[0], toFirst[1], fromFirst[0], fromFirst[1], toSecond[0], toSecond[1],
                   fromSecond[0], fromSecond[1]})
        ::close(fd);

    startProgram();
    expectWholeNew();
}

int openDescriptors() {
    return int(
        QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Every descriptor an apply or a recovery opens is closed again, on its road out whichever it is.
TEST_F(CommitTest, AppliesAndRecoveriesLeaveNoDescriptorOpen) {
    const pid_t dead = deadPid();
    const QString zip = archive(), refused = dir + "/refused.zip";
    makeZip(refused, {zipEntry("readme.txt/x", "a folder where a file is")});
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"recovery that removes leftovers",
         [&] {
             writeFile(app + QString("/.readme.txt.zeq-part-%1-0").arg(dead), "left over");
             writeFile(app + "/.zeq-update-journal.new", "left over");
             recoverUnfinishedUpdate(app, temp);
             EXPECT_FALSE(QFileInfo::exists(app + "/.zeq-update-journal.new"));
         }},
        {"whole apply", [&] { ApplyFileUpdate(false, logPath(), programFile, zip, temp); }},
        {"refused archive",
         [&] { EXPECT_THROW(ApplyFileUpdate(false, logPath(), programFile, refused, temp), EZipError); }},
        {"recovery of a folder that is not there", [&] { recoverUnfinishedUpdate(dir + "/none", temp); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = openDescriptors();
        c.run();
        EXPECT_EQ(openDescriptors(), before);
    }
}

TEST_F(CommitTest, RenameThatFailsInTheCommitTakesBackThoseDone) {
    enableLog();
    const QString zip = archive();
    // Something takes the last entry's place after the checks: its rename fails.
    updaterModule().commitProbe = [&](const char* moment, int) {
        if (QString(moment) == "commit marked") {
            QDir().mkpath(app + "/lib/b.so");
            writeFile(app + "/lib/b.so/in-the-way", "x");
        }
    };
    EXPECT_THROW(ApplyFileUpdate(true, logPath(), programFile, zip, temp), EZipError);
    QDir(app + "/lib/b.so").removeRecursively();
    EXPECT_EQ(describe(snapshot(app)), describe(old)) << "every rename done is taken back";
    EXPECT_TRUE(QFileInfo::exists(zip)) << "the archive is kept";
    const QStringList log = logMessages().filter("vrátených späť");
    ASSERT_EQ(log.size(), 1) << logMessages().join('\n').toStdString();
    EXPECT_TRUE(log[0].contains(app + "/lib/b.so zlyhalo")) << log[0].toStdString();
    EXPECT_TRUE(log[0].endsWith("vrátených späť: 4 z 5 súborov")) << log[0].toStdString();
}

TEST_F(CommitTest, PlacesAnEntryCannotGoRefuseTheArchiveBeforeAnyRename) {
    struct Case {
        const char* name;
        std::function<void()> plant;
        QJsonArray entries;
        const char* reason;
    } cases[] = {
        {"folder entry where a file is",
         [&] { writeFile(app + "/ab", "file ab"); },
         {zipEntry("readme.txt", "new"), zipEntry("ab/x.txt", "x")},
         "ab: na mieste adresára je súbor"},
        {"file entry where a folder is",
         [&] { writeFile(app + "/ab/inside", "i"); },
         {zipEntry("readme.txt", "new"), zipEntry("ab", "file")},
         "/ab: na mieste súboru je adresár"},
        {"folder that is a link",
         [&] { QFile::link(dir, app + "/ab"); },
         {zipEntry("readme.txt", "new"), zipEntry("ab/x.txt", "x")},
         "ab: nie je adresár (symbolický odkaz)"},
        {"file and folder in one archive",
         [] {},
         {zipEntry("readme.txt", "new"), zipEntry("ab", "f"), zipEntry("ab/x", "x")},
         "ab: položka je súbor aj adresár"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enableLog();
        QFile::remove(logPath());
        c.plant();
        const QMap<QString, QString> before = snapshot(app);
        int renames = 0;
        updaterModule().commitProbe = [&](const char*, int) { ++renames; };
        const QString zip = dir + "/c.zip";
        makeZip(zip, c.entries);
        EXPECT_THROW(ApplyFileUpdate(true, logPath(), programFile, zip, temp), EZipError);
        EXPECT_EQ(renames, 0) << "refused before the journal";
        EXPECT_EQ(describe(snapshot(app)), describe(before)) << "the installation is byte-identical";
        const QStringList errors = logMessages().filter("chyba: ");
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].endsWith(c.reason)) << errors[0].toStdString();
        QFile::remove(app + "/ab");
        QDir(app + "/ab").removeRecursively();
    }
}

TEST_F(CommitTest, TheNextStartRemovesPartFilesOfDeadProcessesOnly) {
    const pid_t dead = deadPid();
    const QString gone = QString("/.zeq.vastor.dorvinka.zeq-part-%1-0").arg(dead);
    const QString goneOld = QString("/.readme.txt.zeq-old-%1-1").arg(dead);
    const QString alive = QString("/.readme.txt.zeq-part-%1-2").arg(::getppid());
    for (const QString& n :
         {gone, goneOld, alive, QString("/.other.zeq-part-x-1"), QString("/user.zeq-part-1-1")})
        writeFile(app + n, "left over");
    startProgram();
    EXPECT_FALSE(QFileInfo::exists(app + gone));
    EXPECT_FALSE(QFileInfo::exists(app + goneOld));
    EXPECT_TRUE(QFileInfo::exists(app + alive)) << "its process still runs";
    EXPECT_TRUE(QFileInfo::exists(app + "/.other.zeq-part-x-1")) << "not of our naming";
    EXPECT_TRUE(QFileInfo::exists(app + "/user.zeq-part-1-1")) << "not of our naming";
}

TEST_F(CommitTest, ArchivesBeyondTheBoundsAreRefusedBeforeAnythingIsWritten) {
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(QFile::encodeName(app).constData(), &vfs), 0);
    const quint64 freeBytes = quint64(vfs.f_bavail) * vfs.f_frsize;
    QJsonArray tooBigForTheDisk;
    for (quint64 n = 0; n <= freeBytes / 0xFFFFFF00u; ++n)
        tooBigForTheDisk.append(QJsonObject{{"name", QString("big%1").arg(n)},
                                            {"data", "small"},
                                            {"declared_size", qint64(0xFFFFFF00u)},
                                            {"stored", false},
                                            {"system", 3}});
    QJsonArray six;
    for (int n = 0; n < 6; ++n)
        six.append(zipEntry(QString("e%1").arg(n), "e"));
    struct Case {
        const char* name;
        qint64 maxEntries, maxBytes;
        QJsonArray entries;
        const char* reason;
    } cases[] = {
        {"more entries than the setting", 5, 1 << 20, six, "priveľa položiek: 6 (najviac 5)"},
        {"as many as the setting", 6, 1 << 20, six, nullptr},
        {"expands beyond the setting",
         100000,
         1000,
         {QJsonObject{{"name", "a"}, {"data", QString(600, '0')}, {"stored", false}},
          QJsonObject{{"name", "b"}, {"data", QString(600, '0')}, {"stored", false}}},
         "rozbalený obsah je väčší ako 1000 bajtov"},
        {"more than the free space", 100000, std::numeric_limits<qint64>::max(), tooBigForTheDisk,
         "nedostatok miesta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updaterModule().maxArchiveEntries = c.maxEntries;
        updaterModule().maxUnpackedBytes = c.maxBytes;
        const QString folder = dir + "/bounds";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString zip = dir + "/bounds.zip";
        makeZip(zip, c.entries);
        if (!c.reason) {
            EXPECT_NO_THROW(unzipInto(zip, folder));
            EXPECT_EQ(findFiles(folder).size(), 6);
            continue;
        }
        try {
            unzipInto(zip, folder);
            ADD_FAILURE() << "not refused";
        } catch (const EZipError& e) {
            EXPECT_TRUE(QString(e.what()).contains(c.reason)) << e.what();
        }
        EXPECT_TRUE(snapshot(folder).isEmpty()) << "nothing written";
    }
    EXPECT_EQ(UpdaterModuleState{}.maxArchiveEntries, 100000);
    EXPECT_EQ(UpdaterModuleState{}.maxUnpackedBytes, qint64(4) << 30);
}

TEST_F(CommitTest, HundredThousandEntriesInTwoThousandFoldersUnderADescriptorLimitOf256) {
    QJsonArray many;
    for (int n = 0; n < 100000; ++n)
        many.append(
            QJsonObject{{"name", QString("f%1/e%2").arg(n % 2000).arg(n)}, {"data", "x"}, {"system", 0}});
    const QString zip = dir + "/many.zip";
    makeZip(zip, many);
    const QString folder = dir + "/many";
    QDir().mkpath(folder);
    const int status = inChild([&] {
        const rlimit limit{256, 256};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        try {
            unzipInto(zip, folder);
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            ::_exit(1);
        }
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2000);
    EXPECT_EQ(QDir(folder + "/f1999").entryList(QDir::Files | QDir::Hidden).size(), 50);
    EXPECT_TRUE(QFileInfo(folder + "/f1007/e99007").exists());
}

} // namespace
