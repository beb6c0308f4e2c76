// Version comparison and the version check of the main section.
#include "tests/updater/updater_test_support.h"
#include "updater/update_version.h"

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

// compareVersions(new, old) is true only when the new text is strictly newer. It compares the
// numeric parts from left to right, counts missing parts as 0, and stops at the first part that
// differs. For example, "1.10" against "1.9" gives 10 > 9 in the second part, so true. "2" against
// "10" gives 2 < 10, so false. An empty old text counts as 0, so "1" is newer and "0" is not.
TEST(IsNewVersion, CasesOfTheRule) {
    struct Case {
        const char* newVersion;
        const char* oldVersion;
        bool newer;
    } cases[] = {
        {"1.10", "1.9", true},
        {"2", "10", false},
        {"1.2", "1.2.0.0", false}, // missing numbers
                                   // count as 0
        {"1.2.0.1", "1.2", true},
        {"1,3", "1.2.9", true}, // each text has its own separator
        {"1.0.0.0", "1.0.0.0", false},
        {"1", "", true},
        {"0", "", false},
        {"", "", false},
        {"1.2.", "1.2", false}, // the trailing separator is consumed
        {"2.0", "1.x", true},   // decided before "x" is read
        {"1.x", "2.0", false},
        {"-1", "0", false},
    };
    // The message streams both texts, so a failing row shows which pair it was.
    for (const Case& c : cases)
        EXPECT_EQ(compareVersions(c.newVersion, c.oldVersion), c.newer)
            << c.newVersion << " vs " << c.oldVersion;
}

TEST(IsNewVersion, PartsThatAreNoNumbersRaiseTheConversionError) {
    // Each text fails on a part that is no plain number: an empty part, a leading separator, a "."
    // left inside a part once "," is the separator, a hex prefix, a leading space, an eleven-digit
    // part, or a bare sign.
    const char* bad[] = {"1..2", ".1", "1.2,3", "1.x", "0x10", " 1", "1.99999999999", "1.+"};
    for (const char* b : bad)
        EXPECT_THROW(compareVersions(b, "1"), EConvertError) << b;
    // "," wins over "." within one text, so a "." inside a number is no number, however early
    // the first part would decide.
    EXPECT_THROW(compareVersions("2.0,1", "1"), EConvertError);
    // The old text is converted just as strictly, even though the new text alone would not decide
    // the result.
    EXPECT_THROW(compareVersions("1", "2.0,1"), EConvertError);
    // ReplaceComma turns every comma into a dot, which is the normalised form the log lines below
    // also show.
    EXPECT_EQ(ReplaceComma("1,2,3.4"), "1.2.3.4");
}

// When OnVersionComparison is set, its verdict replaces the numeric rule entirely.
TEST(IsNewVersion, TheEventDecidesAloneAndGetsOldThenNew) {
    TAppUpdate u;
    QString seenOld, seenNew;
    // The handler receives the updater as sender, then the old text, then the new one, and isNew
    // starts out false.
    u.OnVersionComparison = [&](TCustomAppUpdate* sender, const QString& o, const QString& n, bool& isNew) {
        EXPECT_EQ(sender, &u);
        EXPECT_FALSE(isNew);
        seenOld = o;
        seenNew = n;
        isNew = true;
    };
    // The numeric rule would say 1 < 2 and return false; the handler's true wins.
    EXPECT_TRUE(u.IsNewVersion("1", "2"));
    EXPECT_EQ(seenOld, "2");
    EXPECT_EQ(seenNew, "1");
    // This text would throw EConvertError under the numeric rule, but with a handler set it is
    // never parsed.
    EXPECT_TRUE(u.IsNewVersion("bad..text", "1")) << "no conversion when the event decides";
}

// DoVersionCheck over control files, with NewVersion 1.0.0.0 and a local file whose note says
// 1.9.0.0 and whose bytes are "abc".
class VersionCheckTest : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        makeVersionedFile(dir + "/noted", 1, 9, 0, 0);
        // The three bytes "abc" have the checksum 1821220161 that the tables below use as the
        // equal value.
        writeFile(dir + "/abc.txt", "abc");
    }
};

// The codes, from the table: 8 for a newer program version, 7 for a newer file version, 6 for a
// differing checksum, 5 for nothing new. With ForceNewVersion, every case gives 7. An empty
// NewVersion skips every test. A newfileversion key is the only test made even when a checksum is
// also given. A missing local file counts as older for the file-version test but never differs by
// checksum. 4294967295 is read as no checksum.
TEST_F(VersionCheckTest, ResultCodesWithAndWithoutForceNewVersion) {
    struct Case {
        const char* name;
        QString main;       // the lines of [update_win64]
        QString newVersion; // the running program's version
        int code;
        int forcedCode;
    } cases[] = {
        {"newer program version", "newversion=1.0.0.1", "1.0.0.0", 8, 7},
        {"equal program version", "newversion=1.0.0.0", "1.0.0.0", 5, 7},
        {"NewVersion empty: nothing else tested",
         "newversion=1.0.0.1\nnewfileversion=2.0\nlocalversion=" + dir + "/noted", "", 5, 7},
        {"newer file version", "newfileversion=2.0\nlocalversion=" + dir + "/noted", "1.0.0.0", 7, 7},
        {"equal file version, other checksum: one branch only",
         "newfileversion=1.9.0.0\nnewchecksum=5\nlocalversion=" + dir + "/noted", "1.0.0.0", 5, 7},
        {"file version of a missing file", "newfileversion=0.1\nlocalversion=" + dir + "/missing", "1.0.0.0",
         7, 7},
        {"checksum differs", "newchecksum=5\nlocalversion=" + dir + "/abc.txt", "1.0.0.0", 6, 7},
        {"checksum equal", "newchecksum=1821220161\nlocalversion=" + dir + "/abc.txt", "1.0.0.0", 5, 7},
        {"checksum of a missing file", "newchecksum=5\nlocalversion=" + dir + "/missing", "1.0.0.0", 5, 7},
        {"unsigned checksum reads as none", "newchecksum=4294967295\nlocalversion=" + dir + "/abc.txt",
         "1.0.0.0", 5, 7},
        {"empty main section", "", "1.0.0.0", 5, 7},
    };
    // Each case runs unforced and then forced on the same updater, with the control file reloaded
    // each time.
    for (const Case& c : cases) {
        for (bool force : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (force ? " (forced)" : ""));
            // The text is wrapped in the [update_win64] section header with a closing newline, so
            // an empty main still gives a valid empty section.
            useControlFile(("[update_win64]\n" + c.main + "\n").toUtf8());
            update->setNewVersion(c.newVersion);
            update->setForceNewVersion(force);
            EXPECT_EQ(update->DoVersionCheck(), force ? c.forcedCode : c.code);
        }
    }
}

TEST_F(VersionCheckTest, PendingValuesAndReleaseTexts) {
    useControlFile("[update_win64]\nnewversion=1,0,0,1\nwhatsnew=opravy\neula=licencia\nshowurl=https://x\n"
                   "query=aktualizovať?\n");
    update->AppInfo().setEULA("a long agreement from design time");
    EXPECT_EQ(update->DoVersionCheck(), 8);
    // ServerVersion and PendingNewVersion keep the raw text with its commas.
    EXPECT_EQ(update->ServerVersion(), "1,0,0,1");
    EXPECT_EQ(update->PendingNewVersion(), "1,0,0,1");
    // -1 is the pending checksum when the section has no newchecksum key.
    EXPECT_EQ(update->PendingNewChecksum(), -1);
    EXPECT_EQ(update->AppInfo().WhatsNew(), "opravy");
    // The control file's eula replaces the text set at design time.
    EXPECT_EQ(update->AppInfo().EULA(), "licencia");
    EXPECT_EQ(update->AppInfo().URL(), "https://x");
    EXPECT_EQ(update->AppInfo().UpdateMessage(), "aktualizovať?");

    // A second check on the same updater must reset what the first one stored; the pending version
    // and the EULA below show this.
    useControlFile("[update_win64]\nnewchecksum=7\nlocalversion=" + (dir + "/abc.txt").toUtf8() + "\n");
    EXPECT_EQ(update->DoVersionCheck(), 6);
    EXPECT_EQ(update->PendingNewChecksum(), 7);
    EXPECT_EQ(update->PendingNewVersion(), "");
    EXPECT_EQ(update->AppInfo().EULA(), "") << "a missing key empties the text";

    // The first parts are equal (1 against 1), so the "x" part is read and the conversion throws.
    useControlFile("[update_win64]\nnewversion=1.x\n");
    EXPECT_THROW(update->DoVersionCheck(), EConvertError);
}

// The per-entry selection, in rule order.
TEST_F(VersionCheckTest, SelectionOfOneEntry) {
    // abd.txt has the same size as abc.txt but different bytes, so only its checksum differs;
    // four.txt differs only in size.
    writeFile(dir + "/abd.txt", "abd");
    writeFile(dir + "/four.txt", "four");
    // A folder as target differs neither by checksum nor by size.
    QDir().mkpath(dir + "/folder");
    // -1 marks an unset checksum or size. Version is tried first, then FileVersion, then checksum,
    // then size. The first test that is set decides, and an entry with none set is selected.
    struct Case {
        const char* name;
        const char* version;
        const char* fileVersion;
        int checksum;
        int size;
        QString target;
        bool selected;
    } cases[] = {
        {"newer version", "1.0.0.1", "", 0, 0, dir + "/missing", true},
        {"equal version decides alone", "1.0.0.0", "9.9", 0, 0, dir + "/noted", false},
        {"newer file version", "", "2.0", -1, -1, dir + "/noted", true},
        {"file version of a missing file", "", "2.0", -1, -1, dir + "/missing", true},
        {"other text but not newer", "", "1,9,0,0", -1, -1, dir + "/noted", false},
        {"older file version", "", "1.8", -1, -1, dir + "/noted", false},
        {"checksum equal", "", "", 1821220161, -1, dir + "/abc.txt", false},
        {"checksum differs", "", "", 1821220161, -1, dir + "/abd.txt", true},
        {"checksum, file missing", "", "", 1821220161, -1, dir + "/missing", false},
        {"checksum, target a folder", "", "", 1821220161, -1, dir + "/folder", false},
        {"nothing to test", "", "", -1, -1, dir + "/abc.txt", true},
        {"size equal", "", "", -1, 3, dir + "/abc.txt", false},
        {"size differs", "", "", -1, 3, dir + "/four.txt", true},
        {"size, file missing", "", "", -1, 3, dir + "/missing", false},
        {"size, target a folder", "", "", -1, 3, dir + "/folder", false},
    };
    for (const Case& c : cases) {
        for (bool force : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (force ? " (forced)" : ""));
            TAppUpdateFile f;
            f.setVersion(c.version);
            f.setFileVersion(c.fileVersion);
            f.setCheckSum(c.checksum);
            f.setSize(c.size);
            update->setForceNewVersion(force);
            // A forced update selects every entry, whatever the tests say.
            EXPECT_EQ(update->isOutOfDate(f, c.target), c.selected || force);
        }
    }
}

// The four tests log in the order called, with commas shown as dots.
TEST_F(VersionCheckTest, LogLinesOfTheFourTests) {
    enableLog();
    update->setNewVersion("1,0,0,0");
    update->VersionDifferent("1,0,0,2");
    // A file-version test logs the comparison and, when newer, a second line with the new version.
    update->FileVersionDifferent(dir + "/noted", "2,0");
    update->ChecksumDifferent(dir + "/abc.txt", 12);
    // For a missing file only the "does not exist" line is logged, with no comparison.
    update->ChecksumDifferent(dir + "/missing", 12);
    update->FileSizeDifferent(dir + "/abc.txt", 4);
    // Equal sizes log the comparison line only, without the "new size" line.
    update->FileSizeDifferent(dir + "/abc.txt", 3);
    const QStringList expected{
        "Version check: Version compare 1.0.0.0 with 1.0.0.2",
        "New version found: 1.0.0.2",
        "porovnenie verzií: vrzia súboru " + dir + "/noted: 1.9.0.0/2.0",
        "nová verzia súboru: 2.0",
        "porovnanie verzií: checksum súboru " + dir + "/abc.txt: 1821220161/12",
        "nájdený nový kontrolný súčet: 12",
        "súbor neexistuje: " + dir + "/missing",
        "kontrola verzií: porovnanie veľkosti súboru " + dir + "/abc.txt: 3/4",
        "nová veľkosť súboru: 4",
        "kontrola verzií: porovnanie veľkosti súboru " + dir + "/abc.txt: 3/3",
    };
    EXPECT_EQ(logMessages(), expected);
}

} // namespace
