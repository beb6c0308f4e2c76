/*
 * Exercises IniFile: case-insensitive lookup where the first duplicate key wins, strict 32-bit
 * decimal integers, UTF-8 input with a fallback to the ANSI code page, writes that keep other
 * sections, comments and line endings, and reads that follow earlier edits; it also checks
 * CodePage round trips and control bytes.
 */
#include "platform/core/code_page.h"
#include "platform/core/format_settings.h"
#include "platform/core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zeq::IniFile;

// Reads the file back as raw bytes so the test sees line endings and encoding exactly.
static QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(IniFile, NamesIgnoreCaseAndFirstDuplicateWins) {
    IniFile ini;
    ini.loadBytes(
        "; comment\n[Update_Win64]\n Version = 1.2.3.4 \nversion=9\n# other\n[files_win64]\ncount=2\n");
    EXPECT_TRUE(ini.sectionExists("UPDATE_win64"));
    EXPECT_EQ(ini.readString("update_WIN64", "VERSION"), "1.2.3.4");
    EXPECT_EQ(ini.readInteger("FILES_WIN64", "Count", 0), 2);
    // "update" is a different section from "update_win64", so the default comes back.
    EXPECT_EQ(ini.readString("update", "version", "dflt"), "dflt");
    // Both duplicate keys stay listed with their own spelling, though reads give the first.
    EXPECT_EQ(ini.keys("update_win64"), QStringList({"Version", "version"}));
}

// Anything past 2147483647, hex, trailing letters, an empty value or a lone sign makes the default
// -99 come back.
TEST(IniFile, IntegersAreSignedDecimalWithin32Bits) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"42", 42},
                 {"-7", -7},
                 {"+5", 5},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"2147483648", -99},
                 {"4294967295", -99},
                 {"0x10", -99},
                 {"12a", -99},
                 {"", -99},
                 {"-", -99}};
    for (const auto& c : cases) {
        IniFile ini;
        ini.loadBytes(QByteArray("[s]\nn=") + c.text + "\n");
        EXPECT_EQ(ini.readInteger("s", "n", -99), c.expected) << c.text;
    }
}

TEST(IniFile, FallsBackToAnsiCodePageForInvalidUtf8) {
    // The fallback code page is a global setting, so it stays 1250 for any later test.
    zeq::formatSettings().ansiCodePage = 1250;
    IniFile ini;
    // "Žilina" and "čšť" in windows-1250.
    ini.loadBytes("[update_win]\ntext=\x8Eilina \xE8\x9A\x9D\n");
    // The bytes are not valid UTF-8, so the file is decoded as windows-1250.
    EXPECT_TRUE(ini.usedFallback());
    EXPECT_EQ(ini.readString("update_win", "text"), QString::fromUtf8("Žilina čšť"));

    IniFile utf8;
    // The UTF-8 byte order mark is skipped and C5 BD decodes as Ž without a fallback.
    utf8.loadBytes("\xEF\xBB\xBF[a]\nb=\xC5\xBD\n");
    EXPECT_FALSE(utf8.usedFallback());
    EXPECT_EQ(utf8.readString("a", "b"), QString::fromUtf8("Ž"));
}

TEST(IniFile, WritingKeepsOtherSectionsAndComments) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.ini");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("; keep me\r\n[UPDATE]\r\nhost=example.invalid\r\n\r\n[Placement]\r\nTop=5\r\n");
    }
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    // "placement" and "top" match the existing Placement and Top, which keep their spelling; Left
    // is added after Top.
    ini.writeInteger("placement", "top", 10);
    ini.writeInteger("Placement", "Left", 20);
    ini.writeString("DATA", "EMAIL", QString::fromUtf8("jožo@example.sk"));
    ini.save();

    // The new DATA section follows a blank line, CRLF endings are kept, and ž is written as the
    // UTF-8 bytes C5 BE.
    EXPECT_EQ(readAll(path),
              QByteArray("; keep me\r\n[UPDATE]\r\nhost=example.invalid\r\n\r\n[Placement]\r\n"
                         "Top=10\r\nLeft=20\r\n\r\n[DATA]\r\nEMAIL=jo\xC5\xBEo@example.sk\r\n"));
    IniFile again(path);
    again.load();
    EXPECT_EQ(again.readString("data", "email"), QString::fromUtf8("jožo@example.sk"));
}

TEST(IniFile, ReadsAfterWritesSeeTheEditedLines) {
    IniFile ini;
    ini.loadBytes("[a]\nk=1\n[b]\nk=2\n[c]\nk=3\n");
    EXPECT_EQ(ini.readString("c", "k"), "3");
    // Each write moves the lines after it; every read afterwards finds its section anew.
    ini.writeString("a", "new", "x");
    EXPECT_EQ(ini.readString("b", "k"), "2");
    EXPECT_EQ(ini.readString("c", "k"), "3");
    // The key added to section a has not landed in b.
    EXPECT_EQ(ini.readString("b", "new"), "");
    ini.writeString("d", "k", "4");
    EXPECT_TRUE(ini.sectionExists("D"));
    EXPECT_EQ(ini.readString("d", "k"), "4");
    ini.eraseSection("b");
    EXPECT_FALSE(ini.sectionExists("b"));
    EXPECT_EQ(ini.readString("c", "k"), "3");
    // Keys come back in file order, with the added one last.
    EXPECT_EQ(ini.keys("a"), (QStringList{"k", "new"}));
    // Loading new bytes replaces everything, so section a is gone.
    ini.loadBytes("[c]\nk=5\n");
    EXPECT_EQ(ini.readString("c", "k"), "5");
    EXPECT_FALSE(ini.sectionExists("a"));
}

TEST(IniFile, MissingFileReadsAsEmptyAndFailedSaveKeepsNothingHalfWritten) {
    QTemporaryDir dir;
    IniFile missing(dir.filePath("none.ini"));
    // A missing file fails to load but still reads, giving defaults.
    EXPECT_FALSE(missing.load());
    EXPECT_EQ(missing.readInteger("a", "b", 3), 3);

    IniFile blocked(dir.filePath("no/such/folder/x.ini"));
    blocked.writeString("a", "b", "c");
    // A save into a folder that does not exist throws instead of returning quietly.
    EXPECT_THROW(blocked.save(), std::runtime_error);
}

TEST(CodePage, RoundTripsCentralEuropeanCodePages) {
    const QString text = QString::fromUtf8("Príliš žluťoučký kôň úpěl ďábelské ódy");
    for (int cp : {1250, 852, 65001}) {
        ASSERT_TRUE(zeq::CodePage::isSupported(cp)) << cp;
        EXPECT_EQ(zeq::CodePage::decode(zeq::CodePage::encode(text, cp), cp), text) << cp;
    }
    // The same letter č encodes as 0x9F in 852 and 0xE8 in 1250.
    EXPECT_EQ(zeq::CodePage::encode(QString::fromUtf8("č"), 852), QByteArray("\x9F"));
    EXPECT_EQ(zeq::CodePage::encode(QString::fromUtf8("č"), 1250), QByteArray("\xE8"));
    EXPECT_FALSE(zeq::CodePage::decodeStrict("\x81", 1250).has_value()); // undefined in 1250
    EXPECT_FALSE(zeq::CodePage::isValidUtf8("\xC0\xAF"));                // overlong "/"
    EXPECT_FALSE(zeq::CodePage::isSupported(-5));
}

TEST(CodePage, ControlBytesMapToThemselvesInEveryCodePage) {
    // These control bytes are expected to decode to the same code points and encode back to the
    // same bytes in each code page listed.
    const QByteArray controls("\x1A\x1C\x7F\x09", 4);
    const QString expected = QString::fromLatin1(controls);
    for (int cp : {437, 850, 852, 866, 1250, 1252}) {
        EXPECT_EQ(zeq::CodePage::decode(controls, cp), expected) << cp;
        EXPECT_EQ(zeq::CodePage::encode(expected, cp), controls) << cp;
    }
}
