// Reading the update control file: sections, keys, defaults, encodings.
#include "tests/updater/updater_test_support.h"

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

class ControlFileTest : public UpdaterFixture {};

// Each case is a whole control file. The version comes from [update_win64] if present, else from
// [update_win]. The file count comes from [files_win64], else from [files_win]. Sections with the
// base name ([update], [files]) are never read.
TEST_F(ControlFileTest, Win64SectionFirstThenWinNeverTheBaseName) {
    struct Case {
        const char* text;
        const char* serverVersion;
        int count;
    } cases[] = {
        {"[update_win64]\nnewversion=2.0\n[update_win]\nnewversion=3.0\n[files_win]\ncount=4\n", "2.0", 4},
        {"[update_win]\nnewversion=3.0\n[files_win64]\ncount=1\n[files_win]\ncount=4\n", "3.0", 1},
        {"[update]\nnewversion=3.0\n[files]\ncount=4\n", "", 0},
        {"[UPDATE_WIN64]\nNewVersion=2.1\n[Files_Win64]\nCOUNT=2\n", "2.1", 2},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case replaces the control file and runs a fresh check, so values from the previous
        // case must not carry over.
        useControlFile(c.text);
        update->DoVersionCheck();
        EXPECT_EQ(update->ServerVersion(), c.serverVersion);
        EXPECT_EQ(update->GetFileCount(), c.count);
    }
}

// The first entry sets every key. The second exists only as a [file2_win] section and so falls
// back from win64 to win. The third sets only the restart keys.
TEST_F(ControlFileTest, FileSectionsWithTheirKeysAndDefaults) {
    const QByteArray digest(64, 'a');
    useControlFile(
        "[files_win64]\ncount=3\n"
        "[file1_win64]\nurl=https://h/sql.zip\nlocalversion={APP}\\zeq.vastor.dorvinka\nnewversion=1.0.0.1\n"
        "newchecksum=4294967295\nnewsize=1234\ndescr=skripty\ntargetdir=sql\nappupdate=1\n"
        "fileversion=1.2\nparams=/a /b\nmandatory=1\nrestartmessage=reštartovať?\nfilesize=99\nsha256=" +
        digest +
        "\n"
        "[file2_win]\nurl=https://h/two.zip\nappupdate=2\nmandatory=yes\n"
        "[file3_win64]\nurl=https://h/three.zip\nappupdate=1\nparams=/three\nrestartmessage=\n");
    // ProcessFileList reads as many entries as the file count set here, so the count from
    // [files_win64] must be copied in first.
    update->setFileCount(update->GetFileCount());
    update->ProcessFileList();
    TAppUpdateFileList& list = update->FileList();
    ASSERT_EQ(list.Count(), 3);
    const TAppUpdateFile* f = list[0];
    EXPECT_EQ(f->URL(), "https://h/sql.zip");
    // The {APP} prefix is expanded, which turns the path into the fixture's programFile.
    EXPECT_EQ(f->LocalVersion(), programFile);
    EXPECT_EQ(f->Version(), "1.0.0.1");
    // -1 is also what an entry without the key gets (see the second entry), so this out-of-range
    // value ends up the same as a missing one.
    EXPECT_EQ(f->CheckSum(), -1) << "an unsigned checksum is no 32-bit integer";
    EXPECT_EQ(f->Size(), 1234);
    EXPECT_EQ(f->Description(), "skripty");
    EXPECT_EQ(f->TargetDir(), "sql");
    EXPECT_TRUE(f->AppUpdate());
    EXPECT_EQ(f->FileVersion(), "1.2");
    EXPECT_EQ(f->Params(), "/a /b");
    EXPECT_TRUE(f->Mandatory());
    EXPECT_EQ(f->RestartMessage(), "reštartovať?");
    EXPECT_EQ(f->FileSize(), 99);
    EXPECT_EQ(f->Sha256(), QString(digest));
    EXPECT_TRUE(f->Active());

    const TAppUpdateFile* g = list[1];
    EXPECT_EQ(g->URL(), "https://h/two.zip");
    // Only the value 1 counts as true for these flags; neither 2 nor "yes" does.
    EXPECT_FALSE(g->AppUpdate()) << "2 is no";
    EXPECT_FALSE(g->Mandatory()) << "yes is no";
    EXPECT_EQ(g->CheckSum(), -1);
    EXPECT_EQ(g->Size(), -1);
    EXPECT_EQ(g->FileSize(), -1);
    EXPECT_EQ(g->LocalVersion(), "");
    EXPECT_TRUE(g->Active());

    // The last entry with appupdate 1 gives the restart request.
    EXPECT_TRUE(update->RequireRestart());
    // Entries 1 and 3 both have appupdate=1. The third one's params and its empty restart message
    // replace the first one's values.
    EXPECT_EQ(update->RestartParams(), "/three");
    EXPECT_EQ(update->RestartMsg(), "");
}

// Asking for more entries than there are sections still creates them. The missing ones get the
// file-read defaults (-1, empty, active) and request no restart.
TEST_F(ControlFileTest, CountBeyondTheSectionsGivesEntriesWithDefaults) {
    useControlFile("[files_win64]\ncount=2\n[file1_win64]\nurl=https://h/one.zip\n");
    update->setFileCount(update->GetFileCount());
    update->ProcessFileList();
    ASSERT_EQ(update->FileList().Count(), 2);
    const TAppUpdateFile* second = update->FileList()[1];
    EXPECT_EQ(second->URL(), "");
    EXPECT_EQ(second->Version(), "");
    EXPECT_EQ(second->CheckSum(), -1);
    EXPECT_EQ(second->Size(), -1);
    EXPECT_TRUE(second->Active());
    EXPECT_FALSE(update->RequireRestart());
}

TEST_F(ControlFileTest, AnEntryThatFailsToReadIsLoggedAndStaysInactive) {
    enableLog();
    useControlFile("[files_win64]\ncount=2\n[file1_win64]\nurl=https://h/one.zip\nlocalversion={BAD}/x\n"
                   "[file2_win64]\nurl=https://h/two.zip\n");
    // The handler throws only for the first entry's {BAD} prefix, so the failure is confined to
    // one entry.
    update->OnConvertPrefix = [](TCustomAppUpdate*, QString& path) {
        if (path.contains("{BAD}"))
            throw std::runtime_error("zlá predpona");
    };
    update->setFileCount(2);
    update->ProcessFileList();
    ASSERT_EQ(update->FileList().Count(), 2);
    // The failed entry stays in the list with the URL already read, but it is inactive. The next
    // entry is read normally, and the error text is logged after "chyba: ".
    EXPECT_EQ(update->FileList()[0]->URL(), "https://h/one.zip");
    EXPECT_FALSE(update->FileList()[0]->Active());
    EXPECT_TRUE(update->FileList()[1]->Active());
    EXPECT_TRUE(logMessages().contains("chyba: zlá predpona"));
}

// The same texts saved as windows-1250 (by iconv) and as UTF-8, with and without a BOM.
TEST_F(ControlFileTest, ReadAsUtf8ElseTheAnsiCodePage) {
    const QString text =
        "[update_win64]\nnewversion=1.0.0.1\nwhatsnew=aktualizácia ľšťžýôäň ÁČĎÉÍĹĽŇÓŔŠŤÚÝŽ\n"
        "query=chcete aktualizovať?\n";
    // The same text is stored in three encodings: plain UTF-8, windows-1250 produced from it by
    // iconv, and UTF-8 with a BOM.
    writeFile(dir + "/utf8.INF", text.toUtf8());
    ASSERT_TRUE(runTool(
        "iconv", {"-f", "UTF-8", "-t", "WINDOWS-1250", "-o", dir + "/cp1250.INF", dir + "/utf8.INF"}, dir));
    // The conversion must change the bytes; otherwise the windows-1250 case would only repeat the
    // UTF-8 one.
    ASSERT_NE(readFile(dir + "/cp1250.INF"), text.toUtf8());
    writeFile(dir + "/bom.INF", "\xEF\xBB\xBF" + text.toUtf8());
    for (const char* name : {"utf8.INF", "cp1250.INF", "bom.INF"}) {
        SCOPED_TRACE(name);
        update->setControlFile(dir + "/" + name);
        // All three files must give the same check result and the same decoded accented text.
        EXPECT_EQ(update->DoVersionCheck(), 8);
        EXPECT_EQ(update->AppInfo().WhatsNew(), "aktualizácia ľšťžýôäň ÁČĎÉÍĹĽŇÓŔŠŤÚÝŽ");
        EXPECT_EQ(update->AppInfo().UpdateMessage(), "chcete aktualizovať?");
    }
}

} // namespace
