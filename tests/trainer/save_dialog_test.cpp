// The program's save dialog read back from its widgets in a process of its own (offscreen), under
// locales that are not Slovak: Qt's texts, the list's sizes, types and dates are Slovak, the program's
// decimal separator stays the system's, and the environment of child processes stays the user's.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SaveDialog, ShowsSlovakTextsSizesAndDatesWhateverTheLocale) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("otazky.xlsx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(1536, '\0')), 1536);
    ASSERT_TRUE(file.flush()); // a later write would change the time again
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    file.close();
    // A sub-folder: its type is a text that Debian's Slovak catalogue of Qt lacks.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("podadresár")));

    const QString dialog = QStringLiteral("title|export XLS\n"
                                          "lookInLabel|Hľadať v:\n"
                                          "fileNameLabel|&Názov súboru:\n"
                                          "fileTypeLabel|Súbory typu:\n"
                                          "button|&Uložiť\n"
                                          "button|Zrušiť\n"
                                          "backButton|Späť\n"
                                          "forwardButton|Vpred\n"
                                          "toParentButton|Nadradený priečinok\n"
                                          "newFolderButton|Vytvoriť nový priečinok\n"
                                          "listModeButton|Zoznam\n"
                                          "detailModeButton|Detaily\n"
                                          "column|Názov\n"
                                          "column|Veľkosť\n"
                                          "column|Typ\n"
                                          "column|Dátum úpravy\n"
                                          "cell|1,50 KiB\n"
                                          "cell|Zošit Excel 2007\n"
                                          "cell|5. 3. 2024 14:07\n"
                                          "folder type|Priečinok\n");
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QString>> environment;
        QString before; // the decimal separator, LC_ALL and the C library's number locale
    };
    const Case cases[] = {
        {"C", {{"LC_ALL", "C"}}, "decimal|.\nLC_ALL|C\nC library|C\n"},
        {"German numbers", {{"LC_ALL", "de_DE.UTF-8"}}, "decimal|,\nLC_ALL|de_DE.UTF-8\n"},
        {"English with LANGUAGE",
         {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en"}},
         "decimal|.\nLC_ALL|(none)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "LANG", "LANGUAGE"})
            env.remove(QString::fromLatin1(name));
        for (const auto& [name, value] : c.environment)
            env.insert(name, value);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(ZEQ_SAVE_DIALOG_PROBE),
                    {folder.path(), QStringLiteral("otazky.xlsx"), QStringLiteral("podadresár")});
        ASSERT_TRUE(probe.waitForFinished(60000));
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(c.before)) << out.toStdString();
        EXPECT_TRUE(out.endsWith(dialog)) << out.toStdString();
    }
}

} // namespace
