// links: zeq_utility zeq_platform_core
// The runner's output decoding and line splitting on any bytes. Decoding: the default decoder fed
// the bytes in small blocks gives the same text as decoding them whole. Splitting: a real run of
// `cat` over the bytes (one read block, at most 1024 bytes) reports every decoded character, keeps
// the lines the line rule gives (CR, LF or CR LF end a line; NUL is no part of one), reports each as
// a complete line in order, and every beginning of a line it reports is the start of the next one.
#include "fuzz_scratch.h"
#include "platform/core/gui_thread.h"
#include "utility/zeq_dos_command.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void checkBlockDecoding(const QByteArray& bytes, int blockSize) {
    zeq::TDosCommand cmd(nullptr, zeq::defaultGuiThread());
    QString text;
    for (qsizetype at = 0; at < bytes.size(); at += blockSize)
        text += cmd.DoCharDecoding(&cmd, bytes.mid(at, blockSize));
    text += cmd.DoCharDecoding(&cmd, QByteArray("\n"));
    check(text == QString::fromUtf8(bytes + "\n"));
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar(0))
            continue;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\n') && i > 0 && text[i - 1] == QLatin1Char('\r'))
                continue;
            lines << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1025)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    checkBlockDecoding(bytes, data[0] % 7 + 1);

    static const bool presenter = [] {
        zeq::setDosErrorPresenter([](const QString&, const QString&) { __builtin_trap(); });
        return true;
    }();
    (void)presenter;
    const QString path = fuzzScratchFile(QStringLiteral("out"), bytes.constData(), size_t(bytes.size()));
    zeq::PumpedGuiThread gui;
    zeq::TDosCommand cmd(nullptr, gui);
    QString chars;
    struct Event {
        QString text;
        zeq::TOutputType type;
    };
    std::vector<Event> events;
    cmd.setOnNewChar([&](zeq::TDosCommand*, QChar c) { chars += c; });
    cmd.setOnNewLine([&](zeq::TDosCommand*, const QString& line, zeq::TOutputType type) {
        events.push_back({line, type});
    });
    cmd.setCommandLine(QStringLiteral("cat ") + path);
    cmd.Execute();
    check(gui.pumpUntil([&] { return !cmd.IsRunning(); }, std::chrono::milliseconds(20000)));
    check(cmd.EndStatus() == zeq::esProcess);

    const QString text = QString::fromUtf8(bytes);
    check(chars == text);
    const QStringList lines = splitLines(text);
    check(cmd.Lines() == lines);
    qsizetype next = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        if (e.type == zeq::otEntireLine) {
            check(next < lines.size() && e.text == lines[next]);
            ++next;
        } else {
            check(next < lines.size() && lines[next].startsWith(e.text) && !e.text.isEmpty());
        }
    }
    check(next == lines.size());
    return 0;
}
