// Code pages and configuration of a vector layer, and the stream's line readers.
#include "giskit/gis_stream.h"
#include "platform/core/code_page.h"
#include "platform/core/format_settings.h"

#include "giskit_test_util.h"
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(LayerOptions, NewLayerDefaultsAndTheOutCodePageSetter) {
    ASSERT_EQ(zeq::formatSettings().systemCodePage, 1250);
    TGIS_LayerVector layer;
    EXPECT_EQ(layer.OutCodePage(), 1250);
    EXPECT_EQ(layer.FOutCodePage, 0);
    EXPECT_DOUBLE_EQ(layer.MinimalnaVymera(), 0.5);
    EXPECT_EQ(layer.ForceExportVyber(), 0);
    EXPECT_EQ(layer.FCodePageForced, 0);
    layer.setCodePage(852);
    layer.FCodePageForced = 0;
    layer.setOutCodePage(1250);
    EXPECT_EQ(layer.FOutCodePage, 1250);
    EXPECT_EQ(layer.FOutCodePageForced, 1250);
    EXPECT_EQ(layer.CodePage(), 852);
}

TEST(LayerOptions, CodePageKeySetsInputAndOutputCodePages) {
    struct Case {
        const char* name;
        bool hasKey;
        int key;
        int startCodePage;
        int codePage, outCodePage, forced, outForced;
    };
    const Case cases[] = {
        {"key 852", true, 852, 0, 852, 852, 852, 852},
        {"no key, code page 0", false, 0, 0, 1250, 1250, 0, 0},
        {"no key, code page 437", false, 0, 437, 437, 437, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGIS_LayerVector layer;
        layer.setCodePage(c.startCodePage);
        layer.setForceExportVyber(3);
        TGIS_Config cfg;
        if (c.hasKey)
            cfg.WriteInteger(QStringLiteral("CodePage"), c.key);
        layer.applyConfigOptions(cfg);
        EXPECT_EQ(layer.CodePage(), c.codePage);
        EXPECT_EQ(layer.OutCodePage(), c.outCodePage);
        EXPECT_EQ(layer.FCodePageForced, c.forced);
        EXPECT_EQ(layer.FOutCodePageForced, c.outForced);
        EXPECT_EQ(layer.ForceExportVyber(), 0);
    }
}

// Writes the configuration file beside the layer's path.
static void writeLayerIni(const QString& layerPath, const QByteArray& text) {
    QFile ini(layerPath + QStringLiteral(".ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ASSERT_EQ(ini.write(text), text.size());
}

TEST(LayerOptions, ConfigurationFileBesideTheLayer) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.shp"));
    QFile ini(path + QStringLiteral(".ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Layer]\r\nCodePage=852\r\nCaption=parcely\r\n");
    ini.close();
    TGIS_LayerVector layer;
    layer.setPath(path);
    layer.UseConfig = true;
    layer.ReadConfig();
    EXPECT_EQ(layer.CodePage(), 852);
    EXPECT_EQ(layer.OutCodePage(), 852);
    EXPECT_EQ(layer.Caption, QStringLiteral("parcely"));
}

// A layer whose path is set after it was made (as the registry does) applies the configuration
// beside its file when it is opened.
TEST(LayerOptions, ConfigurationAppliesWhenTheLayerIsOpened) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.shp"));
    writeLayerIni(path, "[Layer]\r\nCodePage=852\r\n");
    TGIS_LayerVector layer;
    layer.UseConfig = true;
    layer.ReadConfig(); // before the path: nothing to read yet
    layer.setPath(path);
    EXPECT_EQ(layer.CodePage(), 1250);
    layer.Open();
    EXPECT_EQ(layer.CodePage(), 852);
    EXPECT_EQ(layer.OutCodePage(), 852);
    EXPECT_EQ(layer.FCodePageForced, 852);
    EXPECT_EQ(layer.FOutCodePageForced, 852);
}

TEST(Stream, ZeqReadLineGivesRawBytesAsCharacters) {
    TGIS_MemoryStream s(QByteArray::fromHex("41E80D0A42"));
    EXPECT_EQ(s.CodePageZEQ(), 0);
    const QString first = s.zeqReadLine();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0], QChar(u'A'));
    EXPECT_EQ(first[1].unicode(), 0x00E8);
    EXPECT_EQ(s.zeqReadLine(), QStringLiteral("B"));
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.zeqReadLine(), QString());
}

TEST(Stream, LineEndsAtLfCrLfAndLoneCrOnly) {
    // CR alone, CR LF and LF each end one line; CR CR gives an empty line between; NUL and Ctrl-Z
    // are characters of their line.
    TGIS_MemoryStream s(QByteArray("a\rB\r\nc\nd", 8) + QByteArray(1, '\0') +
                        QByteArray("e\x1A"
                                   "f\r\rg",
                                   6));
    QStringList lines;
    while (!s.Eof())
        lines << s.zeqReadLine();
    EXPECT_EQ(lines, (QStringList{"a", "B", "c",
                                  QString::fromLatin1("d\0e\x1A"
                                                      "f",
                                                      5),
                                  "", "g"}));
}

// A line longer than the line buffer is an error naming the file, never cut; one of exactly the
// buffer's length is a line.
TEST(Stream, LineOverTheBufferIsAnError) {
    for (const int length : {TGIS_Stream::LineBufferSize, TGIS_Stream::LineBufferSize + 1, 200000}) {
        SCOPED_TRACE(length);
        QByteArray bytes(length, 'x');
        bytes.append("\r\nz");
        TGIS_MemoryStream s(bytes);
        if (length <= TGIS_Stream::LineBufferSize) {
            EXPECT_EQ(s.zeqReadLine().size(), length);
            EXPECT_EQ(s.zeqReadLine(), QStringLiteral("z"));
            continue;
        }
        try {
            s.ReadLine();
            ADD_FAILURE() << "no error";
        } catch (const EGIS_Exception& e) {
            EXPECT_EQ(e.text(), QStringLiteral("riadok dlhší ako 131072 bajtov, súbor "));
        }
        QString into;
        TGIS_MemoryStream t(bytes);
        EXPECT_THROW(t.readLineInto(into), EGIS_Exception);
    }
}

// The decoding error names the code page the line was read in and the file.
TEST(Stream, DecodingErrorNamesTheCodePageAndTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.vgi"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ok\n\x81\x98\n");
    f.close();
    TGIS_BufferedFileStream s(path, TGIS_StreamMode::Read, 1250);
    EXPECT_EQ(s.ReadLine(), QStringLiteral("ok"));
    try {
        s.ReadLine();
        ADD_FAILURE() << "no error";
    } catch (const EGIS_Exception& e) {
        EXPECT_EQ(e.text(), QStringLiteral("text nemožno dekódovať v kódovej stránke 1250, súbor ") + path);
    }
}

// UTF-8 text read in a single-byte code page is noticed; text of that code page is not.
TEST(Stream, Utf8ReadInASingleByteCodePageIsNoticed) {
    const struct {
        const char* name;
        QByteArray bytes;
        int codePage;
        bool looksUtf8;
    } cases[] = {
        {"utf-8 in 1250", "&A POPIS=\xC4\x8D\xC5\xA1\xC5\xBE\n&A X=\xC3\xA1\n", 1250, true},
        {"1250 text", "&A POPIS=Horn\xE1 Ves\n", 1250, false},
        {"utf-8 then 1250", "&A A=\xC4\x8D\n&A B=\xE8\n", 1250, false},
        {"ascii only", "&A POPIS=abc\n", 1250, false},
        {"utf-8 read as utf-8", "&A POPIS=\xC4\x8D\n", 65001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGIS_MemoryStream s(c.bytes, c.codePage);
        s.FixCodePage = false;
        while (!s.Eof())
            s.ReadLine();
        EXPECT_EQ(s.looksUtf8(), c.looksUtf8);
    }
}

// readLineInto gives ReadLine's lines, whatever the endings, code pages, buffer edges and lengths.
// Lines of 0 to 40 bytes, each plain, with a high byte (0x80 or 0xE8) at one of its places, with a
// tab before the end, and followed by a line of high bytes, so that every place of a line's end and
// of a deciding byte inside a sixteen-byte step occurs.
static QByteArray sixteenByteSteps() {
    QByteArray out;
    for (int n = 0; n <= 40; ++n) {
        const QByteArray plain(n, 'a');
        out += plain + '\n';
        for (int at = 0; at < n; at += 3) {
            QByteArray high = plain;
            high[at] = at % 2 ? '\x80' : '\xE8';
            out += high + "\r\n";
            QByteArray tab = plain;
            tab[at] = '\t';
            out += tab + "\n\xE8\x9A\n";
        }
    }
    return out;
}

TEST(Stream, ReadLineIntoGivesReadLinesLines) {
    QByteArray edge(65535, 'e'); // a CR as the last byte of the first read buffer, its LF in the next
    edge.append("\r\nnext");
    QByteArray across(65530, 'a'); // a line that runs over the buffer's end
    across.append("bcdefghij\nk");
    QByteArray longLine(131072, 'x');
    longLine.append("\nz");
    const struct {
        const char* name;
        QByteArray bytes;
        int codePage;
    } cases[] = {
        {"endings",
         QByteArray("a\rB\r\nc\nd\0e\x1A"
                    "f\r\rg\n\n",
                    17),
         0},
        {"high bytes", QByteArray("p\xE8\x9A\r\nplain\r\n\xC4\x8D\n"), 1250},
        {"code page corrected", QByteArray("plain\np\xE8\x9A\nq\n"), 65001},
        {"high bytes around control bytes",
         QByteArray("a\xE8\tcdefghijkl\nab\tcd\x01"
                    "efg\xE8\x9Ah\nab\tcdefghij\xE8\n\t\t\t\t\t\t\t\t\t\xE8\n"),
         1250},
        {"CR at the buffer's end", edge, 0},
        {"line across buffers", across, 0},
        {"line of the buffer's length", longLine, 0},
        {"no ending", QByteArray("last"), 0},
        {"sixteen-byte steps", sixteenByteSteps(), 1250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGIS_MemoryStream a(c.bytes, c.codePage);
        TGIS_MemoryStream b(c.bytes, c.codePage);
        QString line = QStringLiteral("left over");
        while (!a.Eof()) {
            ASSERT_FALSE(b.Eof());
            const QString expected = a.ReadLine();
            b.readLineInto(line);
            EXPECT_EQ(line, expected);
            EXPECT_EQ(b.Position(), a.Position());
        }
        EXPECT_TRUE(b.Eof());
    }
}

// Skipping lines stops before the first line the test refuses or that is not ASCII, and leaves
// the stream where reading line by line would be.
TEST(Stream, SkippedLinesAreReadLinesLines) {
    QByteArray edge(65534, 'e'); // a CR as the last byte of the first read buffer
    edge.append("\r\r\nL 1\n&A\n");
    const struct {
        const char* name;
        QByteArray bytes;
        int skipped;  // lines skipped before the stop
        QString next; // the line read after the stop
    } cases[] = {
        {"up to a record", "L 1 2\r\nNL 3 4\r\n&A X=1\r\nL 5 6\r\n", 2, "&A X=1"},
        {"up to a high byte", "L 1\nL 2\nL \xE8\n&A\n", 2, QStringLiteral("L č")},
        {"endings", QByteArray("a\rb\0c\x1A\n\nd\r\n&O\n", 15), 4, "&O"}, // NUL, Ctrl-Z inside "b\0c\x1A"
        {"CR at the buffer's end", edge, 3, "&A"},
        {"to the end", "L 1\nL 2", 1, "L 2"},
        {"nothing", "&K\n", 0, "&K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGIS_MemoryStream a(c.bytes, 1250);
        TGIS_MemoryStream b(c.bytes, 1250);
        for (int i = 0; i < c.skipped; ++i)
            a.ReadLine();
        int counted = 0;
        b.skipAsciiLinesWhile([](QByteArrayView line) { return !line.startsWith('&'); },
                              [&] {
                                  ++counted;
                                  EXPECT_LE(b.Position(), a.Position());
                              });
        EXPECT_EQ(counted, c.skipped);
        EXPECT_EQ(b.Position(), a.Position());
        // The line it stopped at is peeked again as it stands.
        const QByteArrayView again = b.peekAsciiLine();
        if (!again.isNull()) {
            EXPECT_EQ(QString::fromLatin1(again), c.next);
        }
        EXPECT_EQ(b.ReadLine(), c.next);
        EXPECT_EQ(a.ReadLine(), c.next);
    }
    // A line peeked before a move of the position is not the line there.
    TGIS_MemoryStream s(QByteArray("abc\nd\n"));
    EXPECT_EQ(s.peekAsciiLine(), QByteArrayView("abc"));
    s.setPosition(2);
    QString line;
    s.readLineInto(line);
    EXPECT_EQ(line, QStringLiteral("c"));
}

// The bytes of a peeked line stay valid after skipPeekedLine read past a CR at the buffer's end.
TEST(Stream, PeekedLineOutlivesTheRefillAfterIt) {
    QByteArray edge(65535, 'e');
    edge.append("\r\nnext");
    TGIS_MemoryStream s(edge);
    const QByteArrayView line = s.peekAsciiLine();
    s.skipPeekedLine();
    EXPECT_EQ(line, QByteArray(65535, 'e'));
    EXPECT_EQ(s.ReadLine(), QStringLiteral("next"));
}

TEST(Stream, SecondCodePageFallsBackToTheSystemCodePage) {
    TGIS_MemoryStream s(QByteArray("p\xE8\x9A\r\n", 5));
    s.setCodePageZEQ(99999);
    EXPECT_EQ(s.CodePageZEQ(), 1250);
    s.setCodePageZEQ(852);
    EXPECT_EQ(s.CodePageZEQ(), 852);
    // Decoded through the main code page (1250) as ReadLine does.
    EXPECT_EQ(s.zeqReadLine(), QStringLiteral("pčš"));
}

TEST(Stream, ReadLineCorrectsTheCodePageOnce) {
    // A stream declared UTF-8 meets a windows-1250 line: it switches once to the system code page.
    TGIS_MemoryStream s(QByteArray("plain\np\xE8\x9A\n\xC4\x8D\n", 14), 65001);
    EXPECT_EQ(s.ReadLine(), QStringLiteral("plain"));
    EXPECT_FALSE(s.fixedCodePage);
    EXPECT_EQ(s.ReadLine(), QStringLiteral("pčš"));
    EXPECT_TRUE(s.fixedCodePage);
    EXPECT_EQ(s.CodePage(), 1250);
    // From now on the stream reads windows-1250 (C4 8D is "ÄŤ" there).
    EXPECT_EQ(s.ReadLine(), QStringLiteral("ÄŤ"));
}

// The stream decodes each line in the code page it has when the line is read: a code page set
// between two lines decodes the next one, in either order and back again.
TEST(Stream, EachLineIsDecodedInTheCodePageOfItsRead) {
    const QByteArray line("\xE8\x9A\xBE\xC4\x8D", 5);
    const int codePages[] = {1250, 852, 1250, 65001, 437, 65001, 852};
    QByteArray bytes;
    for (size_t i = 0; i < std::size(codePages); ++i)
        bytes += line + "\n";
    TGIS_MemoryStream s(bytes, codePages[0]);
    s.FixCodePage = false;
    for (const int cp : codePages) {
        SCOPED_TRACE(cp);
        s.setCodePage(cp);
        const std::optional<QString> want = zeq::CodePage::decodeStrict(line, cp);
        if (want)
            EXPECT_EQ(s.ReadLine(), *want);
        else
            EXPECT_THROW(s.ReadLine(), EGIS_Exception);
    }
}

TEST(Stream, ReadLineWithoutCorrectionRaises) {
    TGIS_MemoryStream s(QByteArray("p\xE8\x9A\n", 4), 65001);
    s.FixCodePage = false;
    EXPECT_THROW(s.ReadLine(), EGIS_Exception);
}

// Lines written through the stream's buffer are the code page's bytes of each line with CR LF,
// whether the code page keeps ASCII (copied as they are) or not (UTF-16, EBCDIC); the file's bytes,
// position and size are right across the block size, and after a seek back.
TEST(Stream, BufferedLinesAreEachLineEncodedWithCrLf) {
    const QString lines[] = {QStringLiteral("&L P 400000.00 1200000.00 K=1"),
                             QString::fromUtf8("&T 1 2 'Šťastná'"), QString(),
                             QStringLiteral("ctl \x1a \x1c \x7f end")};
    for (int cp : {1250, 65001, 852, 1200, 37, 28592}) {
        SCOPED_TRACE(cp);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.txt"));
        QByteArray expected;
        {
            TGIS_BufferedFileStream s(path, TGIS_StreamMode::Create, cp);
            for (int i = 0; i < 12000; ++i) {
                const QString& l = lines[i % 4];
                if (i % 8 == 0 && QtPrivate::isAscii(QStringView(l))) {
                    const QByteArray a = l.toLatin1();
                    s.WriteAsciiLine(a.constData(), a.size());
                } else {
                    s.WriteLine(l);
                }
                expected += zeq::CodePage::encode(l, cp) + "\r\n";
                ASSERT_EQ(s.Position(), expected.size());
            }
            EXPECT_EQ(s.Size(), expected.size());
            s.setPosition(0);
            s.WriteLine(QStringLiteral("X"));
            expected.replace(0, zeq::CodePage::encode(QStringLiteral("X"), cp).size() + 2,
                             zeq::CodePage::encode(QStringLiteral("X"), cp) + "\r\n");
            s.Close();
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == expected);
    }
}

TEST(Stream, WriteLineEncodesInTheCodePageWithCrLf) {
    TGIS_MemoryStream s(QByteArray(), 1250);
    s.WriteLine(QStringLiteral("Nová ulica"));
    s.WriteLine(QString());
    EXPECT_EQ(s.data(), QByteArray("Nov\xE1 ulica\r\n\r\n"));
    QTemporaryDir dir;
    EXPECT_THROW(TGIS_BufferedFileStream(dir.filePath(QStringLiteral("none/x.txt")), TGIS_StreamMode::Read),
                 EGIS_Exception);
}
