// Applying archives made by python's zipfile to real folders: what lands where (read back with
// `unzip -Z1`, `find` and `cmp`), the names that refuse an archive, corrupt archives, modes, and the
// small rules of an update run (set-aside names, the update list, joined paths, kind folders).
#include "tests/updater/updater_test_support.h"
#include "updater/update_apply.h"
#include "updater/update_archive.h"

#include <sys/stat.h>

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

// lstat does not follow links. The mask keeps the permission, setuid, setgid and sticky bits and
// drops the file type.
mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// Items are joined with ';'. An item holding ';' or '"' is quoted, with inner quotes doubled;
// spaces need no quoting. For example {"0", "a;b"} gives 0;"a;b", and two empty items give ";",
// while an empty text splits to no items.
TEST(UpdateList, JoinAndSplit) {
    struct Case {
        QStringList items;
        QString text;
    } cases[] = {
        {{"1", "/t/appupdate.log", "/z/APP", "/t/app.zip"}, "1;/t/appupdate.log;/z/APP;/t/app.zip"},
        {{"0", "a;b"}, "0;\"a;b\""},
        {{"say \"hi\"", "x"}, "\"say \"\"hi\"\"\";x"},
        {{"x  y", "/a b/  c"}, "x  y;/a b/  c"},
        {{"", ""}, ";"},
        {{"\"", ";"}, "\"\"\"\";\";\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(joinUpdateList(c.items), c.text);
        EXPECT_EQ(splitUpdateList(c.text), c.items);
    }
    EXPECT_TRUE(splitUpdateList("").isEmpty());
}

// An empty side yields the other side. An absolute second path wins. Otherwise exactly one slash
// joins the two, even when the first already ends in one.
TEST(UpdatePaths, CombinePaths) {
    struct Case {
        const char *first, *second, *result;
    } cases[] = {
        {"/z/APP", "", "/z/APP"},
        {"", "a.dat", "a.dat"},
        {"/z/APP", "/x/a.dat", "/x/a.dat"},
        {"/z/APP", "a.dat", "/z/APP/a.dat"},
        {"/z/APP/", "a.dat", "/z/APP/a.dat"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombinePaths(c.first, c.second), c.result) << c.first << " + " << c.second;
}

// The folder is root/update/<targetDir as given>/<yyyyMMdd>/<subfolder>. The subfolder is chosen
// by the kind regardless of case, and only HLP's has no trailing slash. An absolute or empty
// targetDir gives an empty result.
TEST(UpdatePaths, KindFoldersByTheirDate) {
    const QDate date(2024, 1, 31);
    struct Case {
        const char *targetDir, *folder;
    } cases[] = {
        {"SQL", "/Z/update/SQL/20240131/sql/"},
        {"sql", "/Z/update/sql/20240131/sql/"},
        {"REP", "/Z/update/REP/20240131/reports/"},
        {"EXE", "/Z/update/EXE/20240131/setup/"},
        {"UPD", "/Z/update/UPD/20240131/data/"},
        {"HLP", "/Z/update/HLP/20240131/help"},
        {"Hlp", "/Z/update/Hlp/20240131/help"},
        {"/opt/x", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindFolder("/Z", c.targetDir, date), c.folder) << c.targetDir;
}

class ApplyTest : public UpdaterFixture {
protected:
    // A copy of the program made before any update lets tests compare bytes afterwards.
    void SetUp() override {
        UpdaterFixture::SetUp();
        app = QFileInfo(programFile).path();
        oldProgram = dir + "/old-program";
        QFile::copy(programFile, oldProgram);
    }
    QString zip(const QString& name, const QJsonArray& entries) {
        const QString path = temp + "/" + name;
        makeZip(path, entries);
        return path;
    }
    QString app, oldProgram;
};

// The last suffix is dropped and -NNNN.exe added with the first free number. For example,
// zeq.vastor.dorvinka becomes zeq.vastor-0001.exe, or zeq.vastor-0002.exe once 0001 exists.
TEST_F(ApplyTest, SetAsideNames) {
    struct Case {
        const char* target;
        QStringList existing;
        const char* setAside;
    } cases[] = {
        {"zeq.vastor.dorvinka", {}, "zeq.vastor-0001.exe"},
        {"zeq.vastor.dorvinka", {"zeq.vastor-0001.exe"}, "zeq.vastor-0002.exe"},
        {"zeq.vastor.dorvinka.exe", {}, "zeq.vastor.dorvinka-0001.exe"},
        {"data.db", {}, "data-0001.exe"},
        {"README", {}, "README-0001.exe"},
    };
    // The folder names contain dots, which the set-aside name must leave alone.
    const QString folder = dir + "/set.aside/sub.d";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const QString& e : c.existing)
            writeFile(folder + "/" + e, "x");
        EXPECT_EQ(GetTempTargetFile(folder + "/" + c.target), folder + "/" + c.setAside);
    }
    // The counter grows beyond four digits.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // With 0001 to 9999 taken, the next number is 10000, five digits wide.
    for (int n = 1; n <= 9999; ++n)
        writeFile(folder + QStringLiteral("/a-%1.exe").arg(n, 4, 10, QChar('0')), "");
    EXPECT_EQ(GetTempTargetFile(folder + "/a.txt"), folder + "/a-10000.exe");
}

// Mode 0104755 carries setuid, which must not survive. The old program ends in temp under its
// set-aside name, and the archive is deleted.
TEST_F(ApplyTest, ProgramIsReplacedOldOneGoesToTempArchiveIsDeleted) {
    enableLog();
    const QString archive = zip(
        "prog.zip", {zipEntry("zeq.vastor.dorvinka", "new program", 0104755), zipEntry("lib/x.so", "so")});
    ApplyFileUpdate(true, logPath(), programFile, archive, temp);
    EXPECT_EQ(readFile(programFile), "new program");
    EXPECT_EQ(modeOf(programFile), 0755u) << "the setuid bit is dropped";
    EXPECT_EQ(readFile(app + "/lib/x.so"), "so");
    EXPECT_TRUE(sameBytes(temp + "/zeq.vastor-0001.exe", oldProgram));
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_FALSE(QFileInfo::exists(app + "/zeq.vastor-0001.exe"));
    const QString setAside = app + "/zeq.vastor-0001.exe";
    // Four log messages in this order: the rename, the unpacking, the cleaning of the set-aside
    // file in the program folder, and the cleaning of the archive.
    EXPECT_EQ(logMessages(), (QStringList{"premenovanie " + programFile + " na " + setAside,
                                          "rozbaľ súbor " + archive + " do adresára " + app,
                                          "čistenie " + setAside, "čistenie " + archive}));
}

// A Unix mode in the entry wins. Otherwise the replaced file's mode is kept, and a new file gets
// 0644.
TEST_F(ApplyTest, ModesFromUnixEntriesElseTheReplacedFileElse0644) {
    writeFile(app + "/tool", "old");
    ::chmod(QFile::encodeName(app + "/tool").constData(), 0750);
    writeFile(app + "/data/keep.txt", "old");
    ::chmod(QFile::encodeName(app + "/data/keep.txt").constData(), 0600);
    // Windows-made entries carry no Unix mode.
    const QString archive =
        zip("modes.zip", {zipEntry("zeq.vastor.dorvinka", "p", -1, 0), zipEntry("tool", "t", -1, 0),
                          zipEntry("data/keep.txt", "k", -1, 0), zipEntry("new.txt", "n", -1, 0),
                          zipEntry("script.sh", "s", 0100775)});
    ApplyFileUpdate(false, logPath(), programFile, archive, temp);
    EXPECT_EQ(modeOf(programFile), 0755u) << "a replaced program stays executable";
    EXPECT_EQ(modeOf(app + "/tool"), 0750u);
    EXPECT_EQ(modeOf(app + "/data/keep.txt"), 0600u);
    EXPECT_EQ(modeOf(app + "/new.txt"), 0644u);
    EXPECT_EQ(modeOf(app + "/script.sh"), 0775u);
}

// The target folder, with its trailing slash, is created. The "sub/" directory entry makes no
// file, and "./c.sql" lands as c.sql.
TEST_F(ApplyTest, FolderTargetIsMadeAndGetsTheArchivesTree) {
    const QString folder = dir + "/inst/z/update/SQL/20240131/sql/";
    const QString archive = zip("sql.zip", {zipEntry("a.sql", "a"), zipEntry("sub/", ""),
                                            zipEntry("sub/b.sql", "b"), zipEntry("./c.sql", "c")});
    const QStringList listed = unzipList(archive);
    ApplyFileUpdate(false, logPath(), folder, archive, temp);
    EXPECT_EQ(findFiles(folder), (QStringList{"a.sql", "c.sql", "sub/b.sql"}));
    // The archive really stores the "./" name, so the stripping is done by the apply itself.
    EXPECT_EQ(listed, (QStringList{"./c.sql", "a.sql", "sub/b.sql"}));
}

// Each case puts one entry that would write outside the folder, or that is a link or a fifo
// (010644), next to a good one. The whole archive must be refused.
TEST_F(ApplyTest, ArchivesWithNamesOutsideTheFolderAreRefusedWhole) {
    struct Case {
        const char* name;
        QJsonObject evil;
    } cases[] = {
        {"parent", zipEntry("../x", "evil")},   {"parent inside", zipEntry("sub/../../x", "evil")},
        {"absolute", zipEntry("/x", "evil")},   {"backslashes", zipEntry("a\\..\\x", "evil")},
        {"drive", zipEntry("C:x", "evil")},     {"symbolic link", zipSymlink("link", "/etc/passwd")},
        {"fifo", zipEntry("fifo", "", 010644)},
    };
    // A snapshot of the scratch folder; by the end only the log file may be new.
    const QString scratchBefore = findFiles(dir).join('\n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enableLog();
        QFile::remove(logPath());
        // The good entry comes first: nothing of the archive may be written all the same.
        const QString archive = zip("slip.zip", {zipEntry("good.txt", "good"), c.evil});
        const QString before = findFiles(dir).join('\n');
        EXPECT_THROW(ApplyFileUpdate(true, logPath(), programFile, archive, temp), EZipError);
        EXPECT_TRUE(sameBytes(programFile, oldProgram));
        QStringList after = findFiles(dir);
        // The log file, which enableLog may create, is left out of both lists.
        after.removeAll("tmp/appupdate.log");
        QStringList expected = before.split('\n');
        expected.removeAll("tmp/appupdate.log");
        EXPECT_EQ(after, expected) << "nothing written anywhere in the scratch folder";
        EXPECT_TRUE(QFileInfo::exists(archive)) << "the refused archive is kept";
        QFile::remove(archive);
    }
    EXPECT_EQ(findFiles(dir).join('\n'), scratchBefore + "\ntmp/appupdate.log");
}

// target/sub is a link to outside, so an entry under sub must be refused rather than written
// through it.
TEST_F(ApplyTest, FoldersThatAreLinksAreNotFollowed) {
    QDir().mkpath(dir + "/outside");
    QDir().mkpath(dir + "/target");
    QFile::link(dir + "/outside", dir + "/target/sub");
    const QString archive = zip("link.zip", {zipEntry("sub/x.txt", "x")});
    EXPECT_THROW(ApplyFileUpdate(false, logPath(), dir + "/target", archive, temp), EZipError);
    EXPECT_TRUE(findFiles(dir + "/outside").isEmpty());
}

// One changed byte in the program entry's data makes the archive corrupt. The valid first entry
// must not be written either.
TEST_F(ApplyTest, CorruptArchiveLeavesTheProgramAndNoTemporaryFile) {
    QByteArray bytes;
    const QString archive =
        zip("corrupt.zip", {zipEntry("readme.txt", "first entry"),
                            zipEntry("zeq.vastor.dorvinka", QString(5000, 'P'), 0100755)});
    bytes = readFile(archive);
    const qsizetype at = bytes.indexOf(QByteArray(5000, 'P'));
    ASSERT_GT(at, 0);
    // at + 2500 falls in the middle of the 5000 'P' bytes.
    bytes[at + 2500] = 'Q'; // one byte of the program's data
    writeFile(archive, bytes);
    QByteArray unzipOut;
    QProcess unzipTest;
    unzipTest.start("unzip", {"-tq", archive});
    unzipTest.waitForFinished();
    // unzip -tq gives an independent check that the archive is corrupt.
    EXPECT_NE(unzipTest.exitCode(), 0) << "unzip finds the archive corrupt too";

    writeFile(app + "/readme.txt", "old readme");
    const QStringList before = findFiles(app);
    EXPECT_THROW(ApplyFileUpdate(false, logPath(), programFile, archive, temp), EZipError);
    EXPECT_TRUE(sameBytes(programFile, oldProgram));
    EXPECT_EQ(modeOf(programFile), modeOf(oldProgram));
    EXPECT_EQ(readFile(app + "/readme.txt"), "old readme") << "no entry is replaced when one is corrupt";
    EXPECT_EQ(findFiles(app), before) << "no temporary entry file remains";
    EXPECT_TRUE(findFiles(temp).filter("zeq.vastor-").isEmpty());
}

// An archive without the program leaves the old program in place and still extracts its other
// files.
TEST_F(ApplyTest, ArchiveWithoutTheTargetGivesTheOldFileBack) {
    const QString archive = zip("other.zip", {zipEntry("other.txt", "o")});
    ApplyFileUpdate(false, logPath(), programFile, archive, temp);
    EXPECT_TRUE(sameBytes(programFile, oldProgram));
    EXPECT_EQ(readFile(app + "/other.txt"), "o");
}

// The target lies under a regular file, so the folder cannot be made. One log message is written
// and the archive is kept.
TEST_F(ApplyTest, TargetFolderThatCannotBeMadeIsLoggedAndSkipped) {
    enableLog();
    writeFile(dir + "/afile", "x");
    const QString archive = zip("a.zip", {zipEntry("a.txt", "a")});
    ApplyFileUpdate(true, logPath(), dir + "/afile/sub", archive, temp);
    const QStringList log = logMessages();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("adresár " + dir + "/afile/sub sa nedá vytvoriť: "))
        << log[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(archive));
}

} // namespace
