/*
 * Converts numbers to and from the kit's dot-separated text and builds temporary, backup and
 * absolute file paths as well as simple message texts.
 */
#include "giskit/gis_utils.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_types.h"
#include "platform/core/format_settings.h"

#include <QDir>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <string>

// Trims the text and turns every comma into a dot: " +1,5e3 " becomes "1.5e3" and reads as 1500.
// The text "1,2,3" becomes "1.2.3", which from_chars stops reading early, so it throws. Empty or
// non-ASCII text throws too.
double DotStrToFloat(const QString& text) {
    QString t = text.trimmed();
    std::string s;
    s.reserve(size_t(t.size()));
    for (QChar c : t) {
        if (c == QLatin1Char(','))
            c = QLatin1Char('.');
        if (c.unicode() > 127)
            throw EGIS_Exception(GIS_RS_ERR_BADFLOAT, text);
        s.push_back(char(c.unicode()));
    }
    // from_chars takes no leading "+"; a "+" directly before a digit or "." is dropped.
    size_t start = 0;
    if (!s.empty() && s[0] == '+')
        start = 1;
    double value = 0;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    if (first == last || *first == '+')
        throw EGIS_Exception(GIS_RS_ERR_BADFLOAT, text);
    // "inf", "nan" and hexadecimal forms are not numbers of the kit.
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            throw EGIS_Exception(GIS_RS_ERR_BADFLOAT, text);
    }
    // The general format accepts both plain and exponent forms; the whole text must be consumed.
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || ptr != last)
        throw EGIS_Exception(GIS_RS_ERR_BADFLOAT, text);
    return value;
}

QString DotFloatToStr(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Both 0 and -0 compare equal to 0.0 and give "0".
    if (value == 0.0)
        return QStringLiteral("0");
    // 15 significant digits in scientific form give the digits and the decimal exponent.
    char buf[64];
    // For 0.1 + 0.2 this gives "3.00000000000000e-01". Trailing zeros leave the digits "3" with
    // exp10=-1, so exponent=0 and the output is "0.3".
    auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific, 14);
    std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    if (negative)
        sci.erase(0, 1);
    const size_t ePos = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
    const int exp10 = std::stoi(sci.substr(ePos + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Exponent as the original platform counts it: value = 0.d1d2... * 10^exponent.
    const int exponent = exp10 + 1;
    std::string out;
    // Exponent form is used outside the range -3 to 15: 1e20 gives exponent 21, written "1E20",
    // and 1e-7 gives -6, written "1E-7". Since 0.0001 has exponent -3, it stays "0.0001".
    if (exponent > 15 || exponent < -3) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out.append(".").append(digits, 1);
        out.append("E").append(std::to_string(exp10));
    } else if (exponent <= 0) {
        out.append("0.").append(size_t(-exponent), '0').append(digits);
    } else if (size_t(exponent) >= digits.size()) {
        out = digits + std::string(size_t(exponent) - digits.size(), '0');
    } else {
        out.append(digits, 0, size_t(exponent)).append(".").append(digits, size_t(exponent));
    }
    if (negative)
        out.insert(0, 1, '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString GetTemporaryName(const QString& path) {
    return path + QStringLiteral("~tmp");
}

QString GetBackupName(const QString& path) {
    // Only a dot after the last slash or backslash counts, so "dir.x/file" gives "dir.x/file.~".
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return path + QStringLiteral(".~");
    return path.left(dot + 1) + QLatin1Char('~') + path.mid(dot + 1);
}

QString GetPathAbsolute(const QString& base, const QString& path) {
    // An empty path gives an empty result; an absolute path is only cleaned.
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).isAbsolute())
        return QDir::cleanPath(path);
    const QString dir = base.isEmpty() ? QDir::currentPath() : base;
    return QDir::cleanPath(QDir(dir).absoluteFilePath(path));
}

int GisSystemCodePage() {
    return zeq::formatSettings().systemCodePage;
}

QString GisFormatText(const QString& tmpl, const QString& text) {
    // Only the first "%s" is replaced; a template without one comes back unchanged.
    QString r = tmpl;
    const qsizetype i = r.indexOf(QLatin1String("%s"));
    if (i >= 0)
        r.replace(i, 2, text);
    return r;
}
