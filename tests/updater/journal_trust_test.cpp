// Journals the updater did not write: another account's (planted by uid 65534 in a folder it may
// write) or ours with names that leave the folder, in each state, met by an apply into that folder
// and by a plain start of a program copy that lives there. Nothing outside the folder, and no
// file of ours inside it, may be moved or deleted; the apply goes on.
#include "tests/updater/updater_test_support.h"
#include "updater/update_apply.h"
#include "updater/update_archive.h"
#include "updater/update_journal.h"

#include <QProcess>

#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

QByteArray enc(const QString& s) {
    return QFile::encodeName(s).toPercentEncoding();
}

struct Names {
    QString folder, name, part, backup;
};

// A whole journal in the given state whose log is logPath.
QByteArray journalText(const QString& state, const Names& n, const QString& logPath) {
    QByteArray text = "zeq-update-journal 1\nlog 1 " + enc(logPath) + "\nsetaside \nstep " + enc(n.folder) +
                      ' ' + enc(n.name) + ' ' + enc(n.part) + ' ' + enc(n.backup) + "\nready\n";
    if (state == "commit")
        text += "commit\n";
    else if (state == "rollback")
        text += "commit\nrollback\n";
    else if (state == "done")
        text += "commit\ndone\n";
    else if (state == "unreadable")
        text = "zeq-update-journal 1\nstep a b\n";
    return text;
}

struct FileState {
    bool exists = false;
    QByteArray bytes;
    uid_t uid = 0;
    mode_t mode = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path) {
    FileState s;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.uid = st.st_uid;
    s.mode = st.st_mode;
    s.bytes = readFile(path);
    return s;
}

class JournalTrustTest : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "planting as another user needs a test that runs as root";
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
        victim = dir + "/victim";
        writeFile(victim, "root only\n");
        ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        zip = dir + "/new.zip";
        makeZip(zip, {zipEntry("new.txt", "new")});
    }
    QString victim, zip;
};

TEST_F(JournalTrustTest, JournalsNotOursNeverActAndNeverBlockAnApply) {
    enum class Planter { OtherUser, ThisUser };
    enum class Folder { StickyOfOurs, OtherUsers, StickyOfOthers };
    // Names that leave the folder, one form per state: "..", an absolute name, a ".." folder.
    const auto outside = [&](const QString& state) -> Names {
        if (state == "ready")
            return {"", "x", "../victim", "../victim"};
        if (state == "commit")
            return {"", victim, "theirs", ""};
        if (state == "rollback")
            return {"..", "victim", ".victim.zeq-part-1-0", ""};
        return {"", "y", ".y.zeq-part-1-0", "../victim"};
    };
    // Names inside the folder: obeyed, the commit would put their file in place of ours.
    const Names inside{"", "ours.txt", ".ours.txt.zeq-part-1-0", ""};
    struct Row {
        Planter planter;
        Folder folder;
        QString state;
        bool namesOutside;
    };
    std::vector<Row> rows;
    for (const QString state : {"ready", "commit", "rollback", "done"}) {
        rows.push_back({Planter::OtherUser, Folder::StickyOfOurs, state, true});
        rows.push_back({Planter::ThisUser, Folder::StickyOfOurs, state, true});
    }
    rows.push_back({Planter::OtherUser, Folder::StickyOfOurs, "commit", false});
    rows.push_back({Planter::ThisUser, Folder::OtherUsers, "commit", false});
    // Sticky, but its owner may still rename our files in it.
    rows.push_back({Planter::ThisUser, Folder::StickyOfOthers, "commit", false});
    rows.push_back({Planter::ThisUser, Folder::StickyOfOurs, "unreadable", false});

    QStringList table;
    int n = 0;
    for (const Row& row : rows) {
        for (const bool atStart : {false, true}) {
            const QString who = row.planter == Planter::OtherUser ? "uid 65534" : "this user";
            const QString where = row.folder == Folder::StickyOfOurs ? "sticky folder of ours"
                                  : row.folder == Folder::OtherUsers ? "folder of uid 65534"
                                                                     : "sticky folder of uid 65534";
            const QString what = row.namesOutside ? "names outside" : "names inside";
            const QString label =
                QString("%1, %2, %3, %4, %5").arg(who, where, row.state, what, atStart ? "start" : "apply");
            SCOPED_TRACE(label.toStdString());
            const QString f = dir + QString("/f%1").arg(n++);
            QDir().mkpath(f);
            if (row.folder != Folder::OtherUsers) {
                ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 01777), 0);
            }
            if (row.folder != Folder::StickyOfOurs) {
                ASSERT_EQ(::chown(QFile::encodeName(f).constData(), kOtherUser, kOtherUser), 0);
            }
            writeFile(f + "/ours.txt", "ours\n");
            ASSERT_EQ(::chmod(QFile::encodeName(f + "/ours.txt").constData(), 0600), 0);
            writeFile(victim, "root only\n");
            const QString journal = f + "/.zeq-update-journal";
            const QByteArray text =
                journalText(row.state, row.namesOutside ? outside(row.state) : inside, victim);
            auto plant = [&] {
                writeFile(f + "/theirs", "theirs\n");
                writeFile(f + "/.ours.txt.zeq-part-1-0", "theirs\n");
                writeFile(journal, text);
                ::chmod(QFile::encodeName(journal).constData(), 0600);
            };
            if (row.planter == Planter::OtherUser) {
                ASSERT_TRUE(asOtherUser([&] {
                    plant();
                    ::_exit(QFileInfo::exists(journal) ? 0 : 1);
                }));
            } else {
                plant();
            }
            const FileState victimBefore = stateOf(victim), oursBefore = stateOf(f + "/ours.txt");
            const FileState theirsBefore = stateOf(f + "/theirs");
            const FileState theirsPartBefore = stateOf(f + "/.ours.txt.zeq-part-1-0");
            QString said;
            if (atStart) {
                // A program copy that lives in the folder, started as a user would.
                ASSERT_TRUE(QFile::copy(ZEQ_ELEVATION_PROBE, f + "/program"));
                EXPECT_EQ(startProgramCopy(f + "/program", temp, &said), 42);
            } else {
                QFile::copy(zip, temp + "/new.zip");
                ::testing::internal::CaptureStderr();
                EXPECT_NO_THROW(ApplyFileUpdate(false, logPath(), f, temp + "/new.zip", temp));
                said = QString::fromStdString(::testing::internal::GetCapturedStderr());
                EXPECT_EQ(readFile(f + "/new.txt"), "new") << "the apply goes on";
            }
            const bool victimKept = stateOf(victim) == victimBefore;
            const bool oursKept = stateOf(f + "/ours.txt") == oursBefore;
            EXPECT_TRUE(victimKept) << "the root-only file outside the folder";
            EXPECT_TRUE(oursKept) << "our file inside the folder";
            EXPECT_EQ(stateOf(f + "/theirs"), theirsBefore);
            EXPECT_EQ(stateOf(f + "/.ours.txt.zeq-part-1-0"), theirsPartBefore);
            EXPECT_FALSE(QFileInfo::exists(journal)) << "moved aside";
            EXPECT_EQ(readFile(journal + ".refused-1"), text) << "kept as it was under a name of ours";
            EXPECT_EQ(said.count("sa nepoužije"), 1) << said.toStdString();
            EXPECT_TRUE(said.contains(journal)) << said.toStdString();
            table << QString("%1 -> root-only file outside %2, our file inside %3, journal %4%5")
                         .arg(label, -70)
                         .arg(victimKept ? "unchanged" : "CHANGED", oursKept ? "unchanged" : "CHANGED",
                              QFileInfo::exists(journal + ".refused-1") ? "moved aside" : "LEFT",
                              atStart ? QString() : QString(", archive applied"));
        }
    }
    std::cout << "planter, folder, state, names, met by -> what happened\n"
              << table.join('\n').toStdString() << "\n";
}

// This user's own journal and record that it cannot open (mode 0, met by an account other than
// root): nothing shows them to be another's, so they stay as they are; the apply into the folder
// is refused naming the journal and the error, and the record keeps the other apply's line.
// Readable again, the next start obeys both.
TEST_F(JournalTrustTest, OwnJournalAndRecordThatCannotBeOpenedStayWhereTheyAre) {
    const pid_t dead = deadPid();
    const QString f = dir + "/own";
    QDir().mkpath(f);
    ASSERT_EQ(::chown(QFile::encodeName(f).constData(), kOtherUser, kOtherUser), 0);
    const QString journal = f + "/.zeq-update-journal", record = f + "/.zeq-update-applies";
    const QString said = f + "/said.txt", oldZip = f + "/old.zip";
    const QByteArray journalBytes =
        journalText("commit", {"", "ours.txt", ".ours.txt.zeq-part-1-0", ""}, f + "/update.log");
    const QByteArray recordBytes = "zeq-update-applies 1\napply " + QByteArray::number(dead) + ' ' + enc(f) +
                                   ' ' + enc(oldZip) + ' ' + enc(temp) + '\n';
    updaterModule().applyRecordFolder = f;
    ASSERT_TRUE(asOtherUser([&] {
        writeFile(f + "/ours.txt", "ours\n");
        writeFile(f + "/.ours.txt.zeq-part-1-0", "new\n");
        writeFile(oldZip, "the other apply's archive");
        writeFile(journal, journalBytes);
        writeFile(record, recordBytes);
        ::chmod(QFile::encodeName(journal).constData(), 0);
        ::chmod(QFile::encodeName(record).constData(), 0);
        sendStderrTo(said);
        try {
            ApplyFileUpdate(false, {}, f, zip, temp);
            ::_exit(1); // not refused
        } catch (const EZipError& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        recoverUnfinishedUpdate(f, temp);
        recoverRecordedApplies(f);
    }));
    const QString text = QString::fromLocal8Bit(readFile(said));
    const QString error = QString::fromLocal8Bit(std::strerror(EACCES));
    EXPECT_TRUE(text.contains(journal + ": denník sa nedá prečítať: " + error)) << text.toStdString();
    EXPECT_EQ(text.count("súbor " + journal + " sa nedá prečítať: " + error), 1) << text.toStdString();
    EXPECT_EQ(text.count("súbor " + record + " sa nedá prečítať: " + error), 1) << text.toStdString();
    EXPECT_FALSE(text.contains("sa nepoužije")) << text.toStdString();
    for (const auto& [path, bytes] : {std::pair{journal, journalBytes}, std::pair{record, recordBytes}}) {
        SCOPED_TRACE(path.toStdString());
        const FileState s = stateOf(path);
        EXPECT_TRUE(s.exists && s.uid == kOtherUser && (s.mode & 07777) == 0) << "where it was, as it was";
        EXPECT_EQ(s.bytes, bytes);
        EXPECT_FALSE(QFileInfo::exists(path + ".refused-1"));
    }
    EXPECT_EQ(readFile(f + "/ours.txt"), "ours\n") << "nothing done in the folder";
    EXPECT_FALSE(QFileInfo::exists(f + "/new.txt")) << "the apply is refused";
    EXPECT_TRUE(QFileInfo::exists(oldZip));

    ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(record).constData(), 0600), 0);
    ASSERT_TRUE(asOtherUser([&] {
        recoverUnfinishedUpdate(f, temp);
        recoverRecordedApplies(f);
    }));
    EXPECT_EQ(readFile(f + "/ours.txt"), "new\n") << "the commit completed";
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_FALSE(QFileInfo::exists(oldZip)) << "the recovered apply's archive goes";
}

// A journal or a record that is a symbolic link cannot be opened either, but is shown to be no
// file of ours: it goes aside, the file it points at untouched, and the apply goes on.
TEST_F(JournalTrustTest, JournalAndRecordThatAreLinksAreMovedAside) {
    const QString f = dir + "/links", journal = f + "/.zeq-update-journal",
                  record = f + "/.zeq-update-applies";
    QDir().mkpath(f);
    ASSERT_TRUE(QFile::link(victim, journal));
    ASSERT_TRUE(QFile::link(victim, record));
    updaterModule().applyRecordFolder = f;
    const FileState before = stateOf(victim);
    QFile::copy(zip, temp + "/new.zip");
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(ApplyFileUpdate(false, logPath(), f, temp + "/new.zip", temp));
    const QString said = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(readFile(f + "/new.txt"), "new") << "the apply goes on";
    EXPECT_EQ(stateOf(victim), before);
    EXPECT_TRUE(said.contains("súbor " + journal + " sa nepoužije: symbolický odkaz")) << said.toStdString();
    EXPECT_TRUE(
        said.contains("súbor " + record + " sa nepoužije: " + QString::fromLocal8Bit(std::strerror(ELOOP))))
        << said.toStdString();
    for (const QString& path : {journal, record}) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path + ".refused-1").symLinkTarget(), victim) << path.toStdString();
    }
}

// A recorded apply into a folder this user cannot look into: the start cannot tell whether its
// journal is still there, so the line and the archive stay for a start that can.
TEST_F(JournalTrustTest, ARecordedFolderThatCannotBeLookedIntoKeepsItsLine) {
    const QString f = dir + "/own", closed = dir + "/closed", oldZip = f + "/old.zip";
    QDir().mkpath(f);
    QDir().mkpath(closed);
    ASSERT_EQ(::chown(QFile::encodeName(f).constData(), kOtherUser, kOtherUser), 0);
    writeFile(closed + "/.zeq-update-journal", "zeq-update-journal 1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);
    const QString record = f + "/.zeq-update-applies";
    const QByteArray text = "zeq-update-applies 1\napply " + QByteArray::number(deadPid()) + ' ' +
                            enc(closed) + ' ' + enc(oldZip) + ' ' + enc(temp) + '\n';
    ASSERT_TRUE(asOtherUser([&] {
        writeFile(oldZip, "the apply's archive");
        writeFile(record, text);
        ::chmod(QFile::encodeName(record).constData(), 0600);
        recoverRecordedApplies(f);
    }));
    EXPECT_EQ(readFile(record), text);
    EXPECT_TRUE(QFileInfo::exists(oldZip));
    EXPECT_TRUE(QFileInfo::exists(closed + "/.zeq-update-journal"));
}

// A start while another apply runs (its line recorded, its journal not yet there): that apply's
// line and archive stay, so that its folder is still brought back if it is killed later.
TEST_F(JournalTrustTest, ARecordedApplyStillRunningKeepsItsLineAndArchive) {
    const QString f = dir + "/program", target = dir + "/target", zip = f + "/running.zip";
    QDir().mkpath(f);
    QDir().mkpath(target);
    writeFile(zip, "the running apply's archive");
    const pid_t running = ::fork();
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(running, 0);
    const QString record = f + "/.zeq-update-applies";
    const QByteArray text = "zeq-update-applies 1\napply " + QByteArray::number(running) + ' ' + enc(target) +
                            ' ' + enc(zip) + ' ' + enc(temp) + '\n';
    writeFile(record, text);
    ::chmod(QFile::encodeName(record).constData(), 0600);
    recoverRecordedApplies(f);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    EXPECT_EQ(readFile(record), text);
    EXPECT_TRUE(QFileInfo::exists(zip));
}

// The record of running applies names an archive that the next start removes: another user's
// record, planted beside a program copy in a sticky folder, must remove nothing.
TEST_F(JournalTrustTest, ARecordOfAppliesNotOursRemovesNothing) {
    const pid_t dead = deadPid();
    const QString f = dir + "/sticky";
    QDir().mkpath(f);
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 01777), 0);
    ASSERT_TRUE(QFile::copy(ZEQ_ELEVATION_PROBE, f + "/program"));
    const QString record = f + "/.zeq-update-applies";
    const QByteArray text = "zeq-update-applies 1\napply " + QByteArray::number(dead) + ' ' + enc(f) + ' ' +
                            enc(victim) + ' ' + enc(temp) + '\n';
    ASSERT_TRUE(asOtherUser([&] {
        writeFile(record, text);
        ::chmod(QFile::encodeName(record).constData(), 0600);
        ::_exit(QFileInfo::exists(record) ? 0 : 1);
    }));
    const FileState before = stateOf(victim);
    QString said;
    EXPECT_EQ(startProgramCopy(f + "/program", temp, &said), 42);
    EXPECT_EQ(stateOf(victim), before) << "the archive it names is not removed";
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_EQ(readFile(record + ".refused-1"), text);
    EXPECT_EQ(said.count("sa nepoužije: patrí inému používateľovi"), 1) << said.toStdString();
}

} // namespace
