// Temporary output files: created only where no file or link stands, never through a planted link.
#include "giskit/gis_file_commit.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(FileCommit, ExclusiveOpenNeverFollowsOrTruncatesWhatStandsThere) {
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QString link = dir.filePath(QStringLiteral("out~tmp"));
    const QString dangling = dir.filePath(QStringLiteral("dangling~tmp"));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dangling).constData()), 0);
    for (const QString& taken : {link, dangling, victim}) {
        SCOPED_TRACE(taken.toStdString());
        errno = 0;
        EXPECT_EQ(GisOpenExclusive(taken), -1);
        EXPECT_EQ(errno, EEXIST);
    }
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nowhere"))));

    const QString fresh = dir.filePath(QStringLiteral("fresh~tmp"));
    const int fd = GisOpenExclusive(fresh);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(QFile::exists(fresh));
}

TEST(FileCommit, FreeTemporaryNameStepsPastFilesAndLinks) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("out~tmp"));
    EXPECT_EQ(GisFreeTemporaryName(base), base);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(base).constData()), 0);
    EXPECT_EQ(GisFreeTemporaryName(base), base + QStringLiteral("1"));
    for (const char* taken : {".shp", "1.dbf"}) {
        QFile f(base + QLatin1String(taken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A set of files takes a name that none of its members has.
    EXPECT_EQ(GisFreeTemporaryName(base, {QStringLiteral(".shp"), QStringLiteral(".dbf")}),
              base + QStringLiteral("2"));
}
