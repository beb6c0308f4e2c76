// Folder prefixes of path values and the local file names of download addresses.
#include "tests/updater/updater_test_support.h"
#include "updater/update_paths.h"

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

class ExpandPathTest : public UpdaterFixture {};

// Recognised prefixes match in any letter case and backslashes become slashes. Unknown prefixes,
// {WIN}, {PF} without a value, doubled or unclosed braces all stay literal, and the result is made
// absolute against the current folder. ".." is resolved, so {APP}/../data ends in BIN/data, and an
// empty path stays empty.
TEST_F(ExpandPathTest, Prefixes) {
    const QString app = dir + "/inst/z/APP/BIN/WIN64";
    const QString cwd = QDir::currentPath();
    // With ProgramFiles unset, {PF} has no value and stays as written. It is set only for the last
    // check and unset again, so later tests see no leftover.
    qunsetenv("ProgramFiles");
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"{APP}/zeq.vastor.dorvinka", app + "/zeq.vastor.dorvinka"},
        {"{app}\\zeq.vastor.dorvinka.exe", app + "/zeq.vastor.dorvinka.exe"},
        {"{TMP}/a.txt", temp + "/a.txt"},
        {"{Doc}/a.txt", dir + "/doc/a.txt"},
        {"{HOME}/a.txt", dir + "/home/a.txt"},
        {"{XYZ}/a.txt", cwd + "/{XYZ}/a.txt"},
        {"{WIN}/a.txt", cwd + "/{WIN}/a.txt"},
        {"{PF}/a.txt", cwd + "/{PF}/a.txt"},
        {"{{APP}}", cwd + "/{{APP}}"},
        {"{APP", cwd + "/{APP"},
        {"}{APP}/x", cwd + "/}" + app + "/x"},
        {"{APP}/../data/x.db", dir + "/inst/z/APP/BIN/data/x.db"},
        {"rel/x", cwd + "/rel/x"},
        {"", ""},
    };
    // Each failure is streamed with its input, so the failing row is named.
    for (const Case& c : cases)
        EXPECT_EQ(update->ExpandPath(c.in), c.out) << c.in.toStdString();
    qputenv("ProgramFiles", "/opt/programs/");
    EXPECT_EQ(update->ExpandPath("{PF}/a"), "/opt/programs/a") << "one trailing separator is dropped";
    qunsetenv("ProgramFiles");
}

TEST_F(ExpandPathTest, InsertedFoldersAreScannedAgainButNotForever) {
    // The folders are, in order, the program file, temp, doc and home. Here doc itself holds
    // {HOME}, which is expanded in turn and gives /h/docs/a.
    update->setFolders({programFile, temp, "{HOME}/docs", "/h"});
    EXPECT_EQ(update->ExpandPath("{DOC}/a"), "/h/docs/a");
    update->setFolders({programFile, temp, "/d/{DOC}", "/h"});
    // A doc folder containing {DOC} would expand without end. The expansion stops after 64 rounds,
    // leaving 64 copies of /d before one literal {DOC}/a.
    const QString selfReferencing = update->ExpandPath("{DOC}/a");
    EXPECT_TRUE(selfReferencing.endsWith("{DOC}/a")) << selfReferencing.toStdString();
    EXPECT_EQ(selfReferencing.count("/d"), 64);
}

TEST_F(ExpandPathTest, EventRunsFirstAndMessagesArePumped) {
    // The handler rewrites the path before the prefixes are scanned, so the {APP} it inserts is
    // still expanded.
    update->OnConvertPrefix = [](zeq::updater::TCustomAppUpdate*, QString& path) {
        path.replace("{OWN}", "{APP}");
    };
    const int before = pumps;
    EXPECT_EQ(update->ExpandPath("{OWN}/x"), dir + "/inst/z/APP/BIN/WIN64/x");
    // Each ExpandPath call pumps messages once, counted through the fixture's processMessages
    // hook.
    EXPECT_EQ(pumps, before + 1);
}

// The name is the text after the last slash or backslash, query included. Empty, "." and ".."
// results give no name.
TEST_F(ExpandPathTest, FileNamesFromAddresses) {
    struct Case {
        const char* url;
        const char* name; // empty: no usable name
    } cases[] = {
        {"https://h/files/app.zip", "app.zip"},
        {"https://h/get?name=app.zip", "name=app.zip"},
        {"https://h/a\\b.zip", "b.zip"},
        {"https://h/app.zip?v=2", "v=2"},
        {"https://h/dir/", ""},
        {"", ""},
        {"https://h/.", ""},
        {"https://h/x/..", ""},
        {"https://h/get?..", ""},
        {"https://h/wp-zeq.projekt/install/vastor/win64/zeq.vastor.dorvinka.INF", "zeq.vastor.dorvinka.INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update->URLToFile(c.url), c.name) << c.url;
    // The event sees the computed name and may replace it. A ".." it returns is still refused, as
    // the last check shows.
    update->OnFileNameFromURL = [](zeq::updater::TCustomAppUpdate*, const QString& url, QString& name) {
        if (url.contains("dir/"))
            name = "renamed.zip";
        else if (name == "app.zip")
            name = "..";
    };
    EXPECT_EQ(update->URLToFile("https://h/dir/"), "renamed.zip");
    EXPECT_EQ(update->URLToFile("https://h/files/app.zip"), "") << "the event cannot name the parent folder";
}

} // namespace
