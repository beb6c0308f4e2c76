// The updater's additive checksum, file sizes and file versions of one installed file.
#include "platform/core/file_version.h"
#include "platform/core/temp_folder.h"
#include "tests/updater/updater_test_support.h"
#include "updater/update_checksum.h"

#include <sys/stat.h>

using namespace zeq::updater;
using namespace zeq::testing;

namespace {

uint32_t standardCrc32(const QByteArray& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = (c >> 8) ^ CRC32Table[(c ^ static_cast<uint8_t>(b)) & 0xFF];
    return ~c;
}

int32_t checksumByteByByte(const QByteArray& bytes) {
    uint32_t v = 0xFFFFFFFFu;
    for (char b : bytes)
        v = CRC32(static_cast<uint8_t>(b), v);
    return static_cast<int32_t>(CRCEnd(v));
}

class ChecksumTest : public ::testing::Test {
protected:
    void SetUp() override { dir = tmp.path(); }
    bool exists = true;
    QTemporaryDir tmp;
    QString dir;
};

TEST_F(ChecksumTest, KnownValuesAndMissingFiles) {
    writeFile(dir + "/abc", "abc");
    writeFile(dir + "/empty", "");
    EXPECT_EQ(GetChecksumOfFile(dir + "/abc", exists), 1821220161);
    EXPECT_TRUE(exists);
    EXPECT_EQ(GetChecksumOfFile(dir + "/empty", exists), 0);
    EXPECT_TRUE(exists);
    EXPECT_EQ(GetChecksumOfFile(dir + "/missing", exists), 0);
    EXPECT_FALSE(exists);
    exists = true;
    EXPECT_EQ(GetChecksumOfFile(dir, exists), 0) << "a folder counts as missing";
    EXPECT_FALSE(exists);
}

TEST_F(ChecksumTest, DiffersFromZlibsCrc32WhoseTableItShares) {
    // zlib, the oracle: its CRC-32 of "abc" is 891568578.
    QByteArray out;
    ASSERT_TRUE(runTool("/usr/bin/python3", {"-c", "import zlib; print(zlib.crc32(b'abc'))"}, dir, &out));
    const uint32_t zlibCrc = out.trimmed().toUInt();
    EXPECT_EQ(zlibCrc, 891568578u);
    EXPECT_EQ(standardCrc32("abc"), zlibCrc) << "the table is the standard one";
    writeFile(dir + "/abc", "abc");
    EXPECT_NE(static_cast<uint32_t>(GetChecksumOfFile(dir + "/abc", exists)), zlibCrc);
}

TEST_F(ChecksumTest, BlockBoundariesDoNotChangeTheValue) {
    for (int size : {4095, 4096, 4097, 8192, 10000}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7919) % 251);
        writeFile(dir + "/f", bytes);
        EXPECT_EQ(GetChecksumOfFile(dir + "/f", exists), checksumByteByByte(bytes)) << size;
    }
}

TEST_F(ChecksumTest, UnreadableFileExistsWithTheChecksumOfNothing) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    writeFile(dir + "/secret", "abc");
    ::chmod(QFile::encodeName(dir + "/secret").constData(), 0);
    EXPECT_EQ(GetChecksumOfFile(dir + "/secret", exists), 0);
    EXPECT_TRUE(exists);
}

TEST_F(ChecksumTest, FileSizes) {
    writeFile(dir + "/abc", "abc");
    EXPECT_EQ(GetFileSizeByPath(dir + "/abc"), 3);
    EXPECT_EQ(GetFileSizeByPath(dir + "/missing"), -1);
    EXPECT_EQ(GetFileSizeByPath(dir), -1);
}

TEST(FileVersion, ReadFromTheNoteThatTheBuildEmbeds) {
    const QString self = zeq::runningProgramFile();
    EXPECT_EQ(GetFileVersion(self), ZEQ_VERSION);
    // readelf, the oracle, shows the same note.
    QByteArray out;
    ASSERT_TRUE(runTool("readelf", {"-n", self}, ".", &out));
    const zeq::FileVersionNumbers built = zeq::builtFileVersion();
    QByteArray desc;
    for (uint32_t w : {built.mostSignificant, built.leastSignificant})
        for (int i = 0; i < 4; ++i)
            desc += QByteArray::number((w >> (8 * i)) & 0xFF, 16).rightJustified(2, '0') + ' ';
    EXPECT_TRUE(out.contains("ZEQ")) << out.toStdString();
    EXPECT_TRUE(out.contains(desc.trimmed())) << desc.toStdString();
}

TEST(FileVersion, OtherFiles) {
    QTemporaryDir tmp;
    const QString d = tmp.path();
    makeVersionedFile(d + "/prog", 2, 5, 7, 65535);
    EXPECT_EQ(GetFileVersion(d + "/prog"), "2.5.7.65535");
    // A copy of this program without its note has no version.
    ASSERT_TRUE(runTool("objcopy",
                        {"--remove-section=.note.zeq.version", zeq::runningProgramFile(), d + "/bare"}, d));
    EXPECT_EQ(GetFileVersion(d + "/bare"), "");
    writeFile(d + "/text", "not a program");
    writeFile(d + "/elfish", QByteArray("\x7f"
                                        "ELF\x02\x01\x01",
                                        7) +
                                 QByteArray(200, '\xff'));
    for (const char* name : {"text", "elfish", "missing"})
        EXPECT_EQ(GetFileVersion(d + "/" + name), "") << name;
    EXPECT_EQ(GetFileVersion(d), "");
}

TEST(TempFolder, PrivateFolderCheck) {
    QTemporaryDir tmp;
    const QString d = tmp.path();
    QDir().mkpath(d + "/open");
    QDir().mkpath(d + "/closed");
    ::chmod(QFile::encodeName(d + "/open").constData(), 0755);
    ::chmod(QFile::encodeName(d + "/closed").constData(), 0700);
    QFile::link(d + "/closed", d + "/link");
    writeFile(d + "/file", "x");
    EXPECT_TRUE(zeq::isPrivateFolder(d + "/closed"));
    EXPECT_FALSE(zeq::isPrivateFolder(d + "/open"));
    EXPECT_FALSE(zeq::isPrivateFolder(d + "/link")) << "a symbolic link is refused";
    EXPECT_FALSE(zeq::isPrivateFolder(d + "/file"));
    EXPECT_FALSE(zeq::isPrivateFolder(d + "/missing"));
}

TEST(TempFolder, TmpdirElsePrivateFolder) {
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/some/where/");
    EXPECT_EQ(zeq::userTempFolder(), "/some/where");
    qunsetenv("TMPDIR");
    const QString t = zeq::userTempFolder();
    EXPECT_EQ(t, QStringLiteral("/tmp/zeq-%1").arg(::geteuid()));
    EXPECT_TRUE(zeq::isPrivateFolder(t));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(t).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (!old.isNull())
        qputenv("TMPDIR", old);
}

} // namespace
