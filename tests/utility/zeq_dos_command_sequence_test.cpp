// The runner's whole event sequence for a long output, pinned by a digest: every OnNewChar and
// OnNewLine with its text and type, how many entries Lines and OutputLines held when it ran, the
// thread it ran on, and OnTerminated. The digest was recorded from the runner before its hand-over
// was reworked for speed, so any change in an event's order, text or thread shows here.
//
// The child is `cat` of a generated file: 16-byte records of every kind of line end (LF, CR LF, a
// lone CR, CR inside a record, NUL, two-byte UTF-8, no end at all, an empty line) in which every
// 1024-byte block ends with an LF, so the sequence does not depend on how reads fall together.
#include "platform/core/gui_thread.h"
#include "utility/zeq_dos_command.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace zeq;
using namespace std::chrono_literals;

namespace {

constexpr int Records = 102400; // 1600 blocks of 1024 bytes

QByteArray record(int i) {
    const QByteArray n = QByteArray::number(i).rightJustified(8, '0');
    if (i % 64 == 63)
        return n + "abcdefg\n";
    switch (i % 8) {
    case 0:
        return n + "abcdefg\n";
    case 1:
        return n + "abcdef\r\n";
    case 2:
        return n + "ab\rcdef\n";
    case 3:
        return n + QByteArray("a\0b\0cde\n", 8);
    case 4:
        return n + "\xC4\x8D\xC5\xA1"
                   "ab\r\n";
    case 5:
        return n + "continue";
    case 6:
        return n + "lonecrx\r";
    default:
        return "\n" + n + "emptyx\n";
    }
}

TEST(DosCommandSequence, EventsOfALongRunKeepTheirOrderTextAndThread) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray all;
        for (int i = 0; i < Records; ++i)
            all += record(i);
        ASSERT_EQ(all.size(), Records * 16);
        ASSERT_EQ(f.write(all), all.size());
    }

    PumpedGuiThread gui;
    TDosCommand cmd(nullptr, gui);
    QStringList output{QStringLiteral("before")};
    cmd.setOutputLines(&output);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::thread::id guiThread = std::this_thread::get_id();
    int chars = 0, lines = 0, elsewhere = 0;
    auto addCount = [&](qsizetype n) {
        const qint32 v = static_cast<qint32>(n);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v));
    };
    cmd.setOnNewChar([&](TDosCommand* sender, QChar c) {
        if (sender != &cmd || std::this_thread::get_id() != guiThread)
            ++elsewhere;
        ++chars;
        const char16_t u = c.unicode();
        hash.addData(QByteArrayView("c", 1));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&u), sizeof u));
    });
    cmd.setOnNewLine([&](TDosCommand* sender, const QString& line, TOutputType type) {
        if (sender != &cmd || std::this_thread::get_id() != guiThread)
            ++elsewhere;
        ++lines;
        hash.addData(type == otEntireLine ? QByteArrayView("L", 1) : QByteArrayView("B", 1));
        addCount(cmd.Lines().size());
        addCount(output.size());
        hash.addData(line.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
    });
    bool terminated = false;
    cmd.setOnTerminated([&](TDosCommand* sender) {
        if (sender != &cmd || std::this_thread::get_id() != guiThread)
            ++elsewhere;
        terminated = true;
        hash.addData(QByteArrayView("T", 1));
        addCount(cmd.Lines().size());
        addCount(output.size());
    });
    cmd.setCommandLine(QStringLiteral("cat ") + path);
    cmd.Execute();
    ASSERT_TRUE(gui.pumpUntil([&] { return terminated; }, 120000ms));
    EXPECT_EQ(cmd.EndStatus(), esProcess);
    EXPECT_EQ(elsewhere, 0);
    for (const QStringList* list : {&cmd.Lines(), static_cast<const QStringList*>(&output)})
        for (const QString& line : *list) {
            hash.addData(line.toUtf8());
            hash.addData(QByteArrayView("\n", 1));
        }

    EXPECT_EQ(chars, 1612800);
    EXPECT_EQ(lines, 102400);
    EXPECT_EQ(cmd.Lines().size(), 102400);
    EXPECT_EQ(output.size(), 102401);
    EXPECT_EQ(hash.result().toHex().toStdString(),
              "8169f5052c0f0c6722424bc46a59c35926dfa3d2e9404aeef7e7b0d0c60f46df");
}

} // namespace
