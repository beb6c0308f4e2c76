/*
 * Text helpers for VGI fields, built on a few primitives: _txtVyber splits at the first separator,
 * _TextTrim and trimControl trim the ends, and zeroWhenEmpty turns an empty result into "0". Most
 * pickers scan left to right and stop at the first character they do not accept.
 * _txtCisloParcelyUrci chains splitting, trimming and zero stripping to break a parcel number into
 * its parts. zeqStrToFloat converts the picked number with std::from_chars, which does not depend
 * on the locale.
 */
#include "vgi/model/vgi_text.h"

#include "vgi/model/vgi_chars.h"

#include <charconv>

namespace vgi {

namespace {

// Both "." and "," count as a decimal separator in every picker below.
bool isSeparator(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char(',');
}

// A namespace-scope QString built during static initialisation; it is the shared "0" result.
const QString kZero = QStringLiteral("0");

QString zeroWhenEmpty(const QString& s) {
    return s.isEmpty() ? kZero : s;
}

} // namespace

// Example with "12-345" and "-": _TVTextPred gives "12" and _TVTextZa gives "345". With "abc", no
// separator and ImplicitnePred false, _TVTextPred gives "abc" and _TVTextZa gives an empty string.
// A trailing separator, as in "12-", gives an empty _TVTextZa result.
QString _txtVyber(const QString& Data, QChar Oddelovac, _TextVyberData Parameter, bool ImplicitnePred) {
    if (Data.isEmpty() || (Parameter != _TVTextPred && Parameter != _TVTextZa))
        return {};
    const qsizetype pos = Data.indexOf(Oddelovac);
    if (pos < 0) {
        const bool wholeBefore = !ImplicitnePred;
        if (Parameter == _TVTextPred)
            return wholeBefore ? Data : QString();
        return wholeBefore ? QString() : Data;
    }
    // mid(pos + 1) skips the separator itself; only the first occurrence splits, so "a-b-c" gives
    // "a" and "b-c".
    return Parameter == _TVTextPred ? Data.left(pos) : Data.mid(pos + 1);
}

QString _TextVyber(const QString& Data, QChar Oddelovac, _TextVyberData Parameter, bool ImplicitnePred) {
    return _txtVyber(Data, Oddelovac, Parameter, ImplicitnePred);
}

QString GisFileVgi::_TextVyber(const QString& Data, QChar Oddelovac, _TextVyberData Parameter,
                               bool ImplicitnePred) {
    return zeroWhenEmpty(vgi::_TextVyber(Data, Oddelovac, Parameter, ImplicitnePred));
}

// Only the space character is removed; tabs and other control characters stay.
QString _TextTrim(const QString& Data) {
    qsizetype b = 0;
    qsizetype e = Data.size();
    while (b < e && Data[b] == QLatin1Char(' '))
        ++b;
    while (e > b && Data[e - 1] == QLatin1Char(' '))
        --e;
    return Data.mid(b, e - b);
}

// Every code up to 32 counts as blank, so tab, CR, LF and NUL are trimmed along with spaces.
QString trimControl(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= ' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

// Only leading "0"s are removed, and a leading blank stops the scan: "007" gives "7", "000" gives
// "0", and " 07" comes back unchanged.
QString _OdstranNevyznamneNuly(const QString& Data) {
    qsizetype n = 0;
    while (n < Data.size() && Data[n] == QLatin1Char('0'))
        ++n;
    return zeroWhenEmpty(Data.mid(n));
}

// Unlike _OdstranNevyznamneNuly, the final trim also drops blanks and control characters at both
// ends. Example: "0012 " becomes "  12 " and then "12"; "000" becomes "0".
QString _txtUpravOdstranNevyznamneNuly(const QString& Data) {
    QString s = Data;
    for (qsizetype i = 0; i < s.size() && s[i] == QLatin1Char('0'); ++i)
        s[i] = QLatin1Char(' ');
    return zeroWhenEmpty(trimControl(s));
}

// "12,5x" gives "12,5" and "1.2.3" gives "1.2"; "-5" gives "0", because a minus sign stops the
// scan.
QString _VyberCisloDesatinne(const QString& Data) {
    QString r;
    bool separator = false;
    for (QChar c : Data) {
        if (CharIsDigit(c)) {
            r += c;
        } else if (isSeparator(c) && !separator) {
            separator = true;
            r += c;
        } else {
            break;
        }
    }
    return zeroWhenEmpty(r);
}

// Example "12-345/6": Kod "12", R "345/6", the first split is at "/", so Cislo "345" and Cast "6".
// Cislo has no ".", so Diel becomes "0". Example "345.2": Kod "0", Cislo "345", Cast "2", Diel
// "0".
void _txtCisloParcelyUrci(const QString& Txt, QString& Kod, QString& Cislo, QString& Cast, QString& Diel,
                          QString& /*CastTxt*/) {
    const auto before = [](const QString& s, char sep) {
        return _txtVyber(s, QLatin1Char(sep), _TVTextPred, false);
    };
    const auto after = [](const QString& s, char sep) {
        return _txtVyber(s, QLatin1Char(sep), _TVTextZa, false);
    };
    const auto strip = [](const QString& s) { return _txtUpravOdstranNevyznamneNuly(s); };
    const auto trimStrip = [](const QString& s) { return _txtUpravOdstranNevyznamneNuly(_TextTrim(s)); };
    // Splits Cast once more at "." or else "/" into part and piece.
    const auto splitPart = [&]() {
        for (char sep : {'.', '/'}) {
            if (Cast.contains(QLatin1Char(sep))) {
                const QString rest = Cast;
                Cast = strip(before(rest, sep));
                Diel = strip(after(rest, sep));
                return;
            }
        }
    };

    QString R;
    if (Txt.contains(QLatin1Char('-'))) {
        Kod = before(Txt, '-');
        R = after(Txt, '-');
    } else {
        Kod = kZero;
        R = Txt;
    }

    // Without a separator, before returns the whole text and after returns an empty one, because
    // ImplicitnePred is false.
    if (R.contains(QLatin1Char('.')) || R.contains(QLatin1Char('/'))) {
        // The first separator found decides the first split, the other one a split of the number.
        const char first = R.contains(QLatin1Char('.')) ? '.' : '/';
        const char second = first == '.' ? '/' : '.';
        Cislo = trimStrip(before(R, first));
        Cast = after(R, first);
        if (!Cislo.contains(QLatin1Char(second))) {
            Cast = trimStrip(Cast);
            Diel = kZero;
        } else {
            const QString number = Cislo;
            Cislo = before(number, second);
            Cast = strip(after(number, second));
            Diel = strip(Diel);
        }
        splitPart();
    } else {
        // Cislo keeps R as it is, with no trimming or zero stripping, and Diel keeps the caller's
        // value.
        Cislo = R;
        Cast = kZero;
    }
    Kod = strip(Kod);
}

QString _DelChars(const QString& S, QChar Chr) {
    QString r = S;
    r.remove(Chr);
    return r;
}

// Example "{\fArial;Text}" gives "Text". When there is no ";", indexOf returns -1, so mid(0)
// returns the whole text, "{" included.
QString _parse_text(const QString& lineName) {
    if (!lineName.contains(QLatin1Char('{')))
        return lineName;
    QString s = lineName;
    s.replace(QLatin1String("\\P"), QLatin1String("\r"));
    s.remove(QLatin1Char('}'));
    const qsizetype semicolon = s.indexOf(QLatin1Char(';'));
    return s.mid(semicolon + 1);
}

// Characters that are neither digits nor separators are skipped rather than ending the scan:
// "a1b2,5" gives "12.5". A minus sign inside the text is ignored; only a leading one sets the
// sign.
QString vgiVyberCisloFloat(const QString& Data) {
    QString r;
    bool separator = false;
    for (QChar c : Data) {
        if (CharIsDigit(c)) {
            r += c;
        } else if (isSeparator(c)) {
            if (separator)
                break;
            separator = true;
            r += QLatin1Char('.');
        }
    }
    // " -3" gives "-3". "-x" yields a lone "-", which the next test turns into "0".
    if (trimControl(Data).startsWith(QLatin1Char('-')))
        r.prepend(QLatin1Char('-'));
    if (r.isEmpty() || r == QLatin1String("-"))
        return kZero;
    return r;
}

// A minus sign is taken only before anything else has been collected, and blanks are skipped, so
// "- 1 2" gives "-12" and "12a" gives "12". A lone "-" is returned as is, not as "0".
QString zeqVyberCisloPrveFloat(const QString& Data) {
    QString r;
    bool separator = false;
    for (QChar c : Data) {
        if (c == QLatin1Char('-') && r.isEmpty()) {
            r += c;
        } else if (isSeparator(c) && !separator) {
            separator = true;
            r += QLatin1Char('.');
        } else if (CharIsDigit(c)) {
            r += c;
        } else if (c == QLatin1Char(' ')) {
            continue;
        } else {
            break;
        }
    }
    return zeroWhenEmpty(r);
}

// from_chars must consume the whole text: "12,5 m" is picked as "12.5" and gives 12.5, while a
// picked "-" or "." fails to convert and gives 0.
double zeqStrToFloat(const QString& S) {
    if (S.isEmpty())
        return 0;
    // The picked number holds only ASCII digits, "-" and ".", so Latin-1 bytes are exact.
    const QByteArray number = zeqVyberCisloPrveFloat(S).toLatin1();
    double v = 0;
    const auto [end, error] = std::from_chars(number.constData(), number.constData() + number.size(), v);
    if (error != std::errc() || end != number.constData() + number.size())
        return 0;
    return v;
}

// "1 2a" gives "12"; a leading letter gives "0".
QString _txtVyberCisloPrve(const QString& Data) {
    QString r;
    for (QChar c : Data) {
        if (CharIsDigit(c))
            r += c;
        else if (c != QLatin1Char(' '))
            break;
    }
    return zeroWhenEmpty(r);
}

// " 12 ab" gives "ab"; "123" has no such character and gives "0".
QString _txtVyberTextZaCislom(const QString& Data) {
    for (qsizetype i = 0; i < Data.size(); ++i) {
        if (!CharIsDigit(Data[i]) && Data[i] != QLatin1Char(' '))
            return Data.mid(i);
    }
    return kZero;
}

// "ab 12" gives "ab"; "12ab" gives an empty string, because the first character is already a
// digit.
QString zeqVyberTextPrvyNeciselny(const QString& Data) {
    qsizetype n = 0;
    while (n < Data.size() && Data[n] != QLatin1Char(' ') && !CharIsDigit(Data[n]))
        ++n;
    return trimControl(Data.left(n));
}

} // namespace vgi
