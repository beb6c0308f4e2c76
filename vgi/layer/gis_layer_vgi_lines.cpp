#include "giskit/gis_resource.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/layer/gis_layer_vgi_records.h"
#include "vgi/model/vgi_chars.h"
#include "vgi/model/vgi_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

const QString TGIS_LayerVGI::msgBadInt = QStringLiteral("Chybná celočíselná hodnota, súbor %s, riadok %d");
const QString TGIS_LayerVGI::msgBadInt64 =
    QStringLiteral("Chybná 64-bitová celočíselná hodnota, súbor %s, riadok %d");

namespace {

template <typename Ch> bool isQuote(Ch c) {
    return c == Ch('\'') || c == Ch('"');
}

// A step of the quote cleaning: whether character c is kept. State 0: outside quotes, 1: right
// after an opening quote (blanks dropped), 2: inside quotes after a character.
bool keptInPass(QChar c, int& state) {
    if (isQuote(c)) {
        state = state == 0 ? 1 : 0;
        return true;
    }
    if (c == QLatin1Char(' '))
        return state != 1;
    if (state == 1)
        state = 2;
    return true;
}

// One pass of the quote cleaning. Walking backwards pairs the quotes from the end, so the same
// rules drop the blanks before a closing quote.
QString cleanPass(const QString& line, bool backwards) {
    const qsizetype n = line.size();
    QString out(n, Qt::Uninitialized);
    const QChar* in = line.constData();
    QChar* o = out.data();
    qsizetype kept = 0;
    int state = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const QChar c = in[backwards ? n - 1 - k : k];
        if (keptInPass(c, state))
            o[kept++] = c;
    }
    out.truncate(kept);
    if (backwards)
        std::reverse(out.begin(), out.end());
    return out;
}

// The pass drops no character of the line d[0, n). A pass drops blanks only right after a quote
// that opens (the first, third, ... quote in its direction).
template <typename Ch> bool passKeepsAll(const Ch* d, qsizetype n, bool backwards) {
    bool opening = true;
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype i = backwards ? n - 1 - k : k;
        if (!isQuote(d[i]))
            continue;
        const qsizetype next = backwards ? i - 1 : i + 1;
        if (opening && next >= 0 && next < n && d[next] == Ch(' '))
            return false;
        opening = !opening;
    }
    return true;
}

template <typename Ch> bool cleaningKeepsAll(const Ch* d, qsizetype n) {
    return passKeepsAll(d, n, false) && passKeepsAll(d, n, true);
}

// cleaningKeepsAll of bytes without a double quote: only the single quotes count, found by memchr
// and memrchr instead of a look at every byte in each direction.
bool singleQuotedBytesKeepAll(const char* d, qsizetype n) {
    const char* end = d + n;
    bool opening = true;
    for (auto* p = static_cast<const char*>(std::memchr(d, '\'', size_t(n))); p;
         p = static_cast<const char*>(std::memchr(p + 1, '\'', size_t(end - p - 1)))) {
        if (opening && p + 1 < end && p[1] == ' ')
            return false;
        opening = !opening;
    }
    opening = true;
    for (auto* p = static_cast<const char*>(memrchr(d, '\'', size_t(n))); p;
         p = p > d ? static_cast<const char*>(memrchr(d, '\'', size_t(p - d))) : nullptr) {
        if (opening && p > d && p[-1] == ' ')
            return false;
        opening = !opening;
    }
    return true;
}

// The line holds a single or double quote.
bool hasQuote(const QString& line) {
    // One walk without an early way out, which the compiler turns into vector compares.
    const auto* p = reinterpret_cast<const char16_t*>(line.constData());
    unsigned seen = 0;
    for (qsizetype i = 0, n = line.size(); i < n; ++i)
        seen |= unsigned(p[i] == u'\'') | unsigned(p[i] == u'"');
    return seen != 0;
}

// The quote cleaning of a line with quotes; a line whose passes drop nothing stays shared.
QString cleanQuoted(const QString& line) {
    if (cleaningKeepsAll(line.utf16(), line.size()))
        return line;
    return cleanPass(cleanPass(line, false), true);
}

} // namespace

QString TGIS_LayerVGI::cleanQuoteBlanks(const QString& line) {
    // Without a quote both passes copy every character: the line stands as it is.
    return hasQuote(line) ? cleanQuoted(line) : line;
}

QString TGIS_LayerVGI::vgiReadLine() {
    QString line;
    vgiReadLine(line);
    return line;
}

bool TGIS_LayerVGI::vgiReadLine(QString& line) {
    try {
        vgiFile->readLineInto(line);
    } catch (...) {
        // A line that cannot be read (undecodable, too long) is a line of its own: the error
        // names it, not the line before.
        ++vgiLineNo;
        throw;
    }
    const bool quotes = hasQuote(line);
    if (quotes)
        line = cleanQuoted(line);
    countLine();
    return quotes;
}

void TGIS_LayerVGI::raiseLineBusy() {
    RaiseBusyShake(this, vgiFile->Position(), vgiFileSize);
}

QByteArrayView TGIS_LayerVGI::vgiReadPlainLine(bool* singleQuote) {
    const QByteArrayView raw = vgiFile->peekAsciiLine();
    // A line with double quotes, or one whose quote cleaning drops a blank, takes the general road.
    if (raw.isNull() || std::memchr(raw.data(), '"', size_t(raw.size())))
        return {};
    const bool single = std::memchr(raw.data(), '\'', size_t(raw.size())) != nullptr;
    if (single && !singleQuotedBytesKeepAll(raw.data(), raw.size()))
        return {};
    vgiFile->skipPeekedLine();
    countLine();
    if (singleQuote)
        *singleQuote = single;
    return raw;
}

namespace {

// The first pass reads past the line: no "&A", "&O" or "&K" record. Trimming takes bytes up to the
// blank and the quote cleaning drops blanks only, so the first byte above the blank starts the
// line, and a letter right after an "&" stays its second.
inline bool outsideStructure(QByteArrayView raw) {
    qsizetype b = 0;
    while (b < raw.size() && uint8_t(raw[b]) <= ' ')
        ++b;
    if (b < raw.size() && raw[b] == '&') {
        if (b + 1 >= raw.size())
            return false;
        const char c = raw[b + 1];
        if (uint8_t(c) <= ' ' || c == '\'' || c == '"')
            return false;
        const char upper = c >= 'a' && c <= 'z' ? char(c - 32) : c;
        if (upper == 'A' || upper == 'O' || upper == 'K')
            return false;
    }
    return true;
}

} // namespace

void TGIS_LayerVGI::vgiSkipLinesOutsideStructure() {
    vgiFile->skipAsciiLinesWhile([](QByteArrayView raw) { return outsideStructure(raw); },
                                 [this] { countLine(); });
}

QString TGIS_LayerVGI::vgiVyberCislo(const QString& Data) {
    qsizetype n = 0;
    while (n < Data.size() && isDigit(Data[n]))
        ++n;
    return n == 0 ? QStringLiteral("0") : Data.left(n);
}

QString TGIS_LayerVGI::vgiVyberCisloDesatinne(const QString& Data) {
    return vgi::_VyberCisloDesatinne(Data);
}

QString TGIS_LayerVGI::vgiVyberText(const QString& Data, int Zac, int Poc) {
    if (Zac > Data.size())
        return {};
    return Data.mid(std::max(Zac, 1) - 1, std::max(Poc, 1));
}

namespace {

// vgiVyberCislo(str) as a T; ec 0 when it fits, else 1 and false (the caller raises the error).
template <typename T> bool valIntChecked(QStringView str, int32_t& ec, T& value) {
    ec = vgi::layer::leadingDigitsToInt(str, value) ? 0 : 1;
    return ec == 0;
}

} // namespace

int32_t TGIS_LayerVGI::vgiValInt(const QString& str) {
    return vgiValInt(QStringView(str));
}

int32_t TGIS_LayerVGI::vgiValInt(QStringView str) {
    int32_t value = 0;
    if (!valIntChecked(str, EC, value))
        throw EGIS_Exception(msgBadInt, getPath(), vgiLineNo);
    return value;
}

int64_t TGIS_LayerVGI::vgiValInt64(const QString& str) {
    return vgiValInt64(QStringView(str));
}

int64_t TGIS_LayerVGI::vgiValInt64(QStringView str) {
    int64_t value = 0;
    if (!valIntChecked(str, EC, value))
        throw EGIS_Exception(msgBadInt64, getPath(), vgiLineNo);
    return value;
}

void TGIS_LayerVGI::doColumns(const QString&) {
    try {
        for (int i = 0; i < Fields(); ++i) {
            TGIS_FieldInfo& f = FieldInfo(i);
            if (f.NewName.startsWith(QLatin1Char('$')))
                f.Hidden = true;
        }
    } catch (const std::exception&) {
        throw EGIS_Exception(GIS_RS_ERR_TXTFILESTRUCT, getPath(), vgiLineNo);
    }
}

bool TGIS_LayerVGI::isDigit(QChar c) {
    return vgi::CharIsDigit(c);
}

bool TGIS_LayerVGI::isSeparator(QChar c) {
    return QStringLiteral(",-./:_").contains(c);
}

bool TGIS_LayerVGI::isSpace(QChar c) {
    return c == QLatin1Char(' ');
}

QString TGIS_LayerVGI::txtVyberCisloPrve(const QString& Data) {
    return vgi::_txtVyberCisloPrve(Data);
}

QString TGIS_LayerVGI::txtVyberCisloOdzadu(const QString& Data, int Ind) {
    qsizetype end = Data.size() - Ind; // 1-based position of the run's last digit
    qsizetype begin = end;
    while (begin >= 1 && begin <= Data.size() && isDigit(Data[begin - 1]))
        --begin;
    return begin == end ? QStringLiteral("0") : Data.mid(begin, end - begin);
}

QString TGIS_LayerVGI::txtVyberTextAZ(const QString& Data) {
    qsizetype n = 0;
    while (n < Data.size() && !isSpace(Data[n]) && !isDigit(Data[n]) && !isSeparator(Data[n]))
        ++n;
    return vgi::trimControl(Data.left(n));
}

QString TGIS_LayerVGI::txtOdstranMedzery(const QString& Data) {
    QString out;
    out.reserve(Data.size());
    bool blank = false;
    for (QChar c : Data) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    return vgi::trimControl(out);
}
