// links: zeq_giskit zeq_platform_core
// Any bytes read line by line through the code-page stream and split by the tokenizer must not
// crash; every line ends before a line-ending byte (LF or CR), no line is longer than the line
// buffer (a longer one is the kit's error), every
// read moves on, and without quotes the tokenizer's fields hold no separator. readLineInto on a
// second stream gives ReadLine's lines and positions, and so do runs of skipped lines on a third.
#include "giskit/gis_stream.h"
#include "giskit/gis_tokenizer.h"
#include "giskit/gis_types.h"
#include "giskit/gis_utils.h"

#include <cstddef>
#include <cstdint>

namespace {

bool looksNumeric(const QString& field) {
    bool digit = false;
    for (QChar c : field) {
        if (c.isDigit() && c.unicode() < 128)
            digit = true;
        else if (!QStringView(u"+-.,eE \t").contains(c))
            return false;
    }
    return digit;
}

void checkTokens(const QString& line, const QString& separators) {
    TGIS_Tokenizer t;
    t.Execute(line, separators);
    if (t.Count() > line.size() + 1)
        __builtin_trap();
    for (const QString& field : t.Result) {
        if (!line.contains(QLatin1Char('"')))
            for (QChar c : field)
                if (separators.contains(c))
                    __builtin_trap();
        // Only fields made of number characters go to the reader, so that not every token costs
        // an exception; those that still fail must fail with the kit's error.
        if (looksNumeric(field)) {
            try {
                (void)DotStrToFloat(field);
            } catch (const EGIS_Exception&) {
            }
        }
    }
}

// Runs of lines skipped by skipAsciiLinesWhile (those not starting with "&") end where as many
// ReadLine calls end, and the line after a run reads as ReadLine reads it.
void checkSkipping(const QByteArray& bytes, int codePage, bool fix) {
    TGIS_MemoryStream skipper(bytes, codePage);
    TGIS_MemoryStream lines(bytes, codePage);
    skipper.FixCodePage = lines.FixCodePage = fix;
    while (!skipper.Eof()) {
        int skipped = 0;
        skipper.skipAsciiLinesWhile([](QByteArrayView l) { return !l.startsWith('&'); }, [&] { ++skipped; });
        for (int i = 0; i < skipped; ++i)
            lines.ReadLine(); // ASCII lines: never an error
        if (lines.Position() != skipper.Position())
            __builtin_trap();
        if (skipper.Eof())
            break;
        QString a;
        QString b;
        bool failedA = false;
        bool failedB = false;
        try {
            a = lines.ReadLine();
        } catch (const EGIS_Exception&) {
            failedA = true;
        }
        try {
            skipper.readLineInto(b);
        } catch (const EGIS_Exception&) {
            failedB = true;
        }
        if (failedA != failedB || a != b || lines.Position() != skipper.Position())
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const int codePages[] = {0, 1250, 65001, 852};
    const int codePage = codePages[data[0] & 3];
    const bool zeq = (data[0] & 4) != 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    TGIS_MemoryStream s(bytes, codePage == 0 ? 1250 : codePage);
    s.FixCodePage = (data[0] & 8) != 0;
    s.setCodePageZEQ(zeq ? codePage : 0);
    TGIS_MemoryStream into(bytes, codePage == 0 ? 1250 : codePage);
    into.FixCodePage = s.FixCodePage;
    QString intoLine;
    int64_t last = s.Position();
    for (qsizetype reads = 0; !s.Eof(); ++reads) {
        if (reads > bytes.size())
            __builtin_trap(); // a read that does not move on
        QString line;
        bool failed = false;
        try {
            line = (data[0] & 16) ? s.ReadLine() : s.zeqReadLine();
        } catch (const EGIS_Exception&) {
            // An undecodable or too long line: the stream has still moved on.
            failed = true;
        }
        if (data[0] & 16) {
            bool intoFailed = false;
            try {
                into.readLineInto(intoLine);
            } catch (const EGIS_Exception&) {
                intoFailed = true;
            }
            if (intoFailed != failed || (!failed && intoLine != line) || into.Position() != s.Position())
                __builtin_trap();
        }
        const int64_t pos = s.Position();
        if (pos <= last || pos > bytes.size())
            __builtin_trap();
        last = pos;
        if (line.size() > TGIS_Stream::LineBufferSize)
            __builtin_trap();
        for (QChar c : line)
            if (c.unicode() == 10 || c.unicode() == 13)
                __builtin_trap();
        checkTokens(line.trimmed(), QStringLiteral(" \t"));
        checkTokens(line, QStringLiteral("="));
    }
    checkSkipping(bytes, codePage == 0 ? 1250 : codePage, s.FixCodePage);
    return 0;
}
