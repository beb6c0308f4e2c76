// The component's defaults and its model classes.
#include "tests/updater/updater_test_support.h"

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

// A TAppUpdate is created with a QObject owner, so the owner frees it when `owner` leaves scope;
// the last check confirms that parent link.
TEST(AppUpdateComponent, Defaults) {
    QObject owner;
    auto* u = new TAppUpdate(&owner); // freed by its owner
    EXPECT_TRUE(u->Elevate());
    EXPECT_FALSE(u->ForceNewVersion());
    EXPECT_EQ(u->ForceDirectory(), "");
    EXPECT_FALSE(u->Logging().Enabled());
    EXPECT_EQ(u->Logging().Filename(), "");
    EXPECT_EQ(u->AppInfo().EULA(), "");
    // A fresh component has -1 here, not 0.
    EXPECT_EQ(u->PendingNewChecksum(), -1);
    EXPECT_EQ(u->FileList().Count(), 0);
    EXPECT_EQ(u->GetVersion(), "1.0.2.0");
    EXPECT_FALSE(u->RequireRestart());
    EXPECT_EQ(u->parent(), &owner);
}

// Entries made by hand start with 0 for the checksum and the size and are inactive; entries read
// from a control file start with -1 and are active.
TEST(AppUpdateComponent, FileListAddInsertAndCopyingSetItem) {
    TAppUpdateFileList list;
    TAppUpdateFile* a = list.Add();
    EXPECT_EQ(a->CheckSum(), 0);
    EXPECT_EQ(a->Size(), 0);
    EXPECT_FALSE(a->Active());
    a->setURL("a");
    // Insert(0) puts the new entry in front and shifts `a` to index 1 without moving it in memory.
    TAppUpdateFile* first = list.Insert(0);
    first->setURL("first");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->URL(), "first");
    EXPECT_EQ(list[1], a) << "entries keep their address";
    TAppUpdateFile other;
    other.setURL("copied");
    other.setSize(7);
    // SetItem copies the values of `other` into the existing entry, so changing `other` afterwards
    // has no effect on the list.
    list.SetItem(1, other);
    other.setURL("changed later");
    EXPECT_EQ(list[1]->URL(), "copied");
    EXPECT_EQ(list[1]->Size(), 7);
    // With two entries, index 2 is already out of range. Insert accepts positions up to Count, so
    // 5 throws.
    EXPECT_THROW(list.GetItem(2), std::out_of_range);
    EXPECT_THROW(list.Insert(5), std::out_of_range);

    TAppUpdate u;
    TAppUpdateLogging logging;
    logging.setEnabled(true);
    logging.setFilename("x.log");
    // setLogging copies as SetItem does; turning `logging` off afterwards leaves the component's
    // copy enabled.
    u.setLogging(logging);
    logging.setEnabled(false);
    EXPECT_TRUE(u.Logging().Enabled()) << "assigning copies the values";
}

class ProjectFileTest : public UpdaterFixture {};

TEST_F(ProjectFileTest, GetAndSetProjectFile) {
    QDir().mkpath(dir + "/certs");
    TestCertificates certs;
    ASSERT_TRUE(certs.make(dir + "/certs"));
    writeFile(dir + "/www/p.INF", "[update_win64]\n");
    TestWebServer server;
    ASSERT_TRUE(server.start({dir + "/www", certs.goodCert, certs.goodKey, {}, dir + "/server.log"}));
    update->setCAFile(certs.caFile);

    // With no URL set, SetProjectFile has nothing to check and returns true.
    EXPECT_TRUE(update->SetProjectFile("ignored")) << "no address: nothing to check";
    update->setURL(server.url("/files/p.INF"));
    // GetProjectFile downloads the file named in the URL into the temp directory and returns its
    // path there.
    EXPECT_EQ(update->GetProjectFile(), temp + "/p.INF");
    EXPECT_TRUE(update->SetProjectFile("ignored"));
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList{"p.INF"}) << "the scratch copy is gone";
    update->setURL(server.url("/files/none.INF"));
    // A missing file on the server gives an empty path, and SetProjectFile then fails.
    EXPECT_EQ(update->GetProjectFile(), "");
    EXPECT_FALSE(update->SetProjectFile("ignored"));
}

} // namespace
