/*
 * Reads parcel-number texts into a code, number, part and piece, and writes them back in the text
 * forms used by the VGI, DXF and display outputs. entUrciCisloParcely splits a text into the parts
 * K, C, P and D. A text without blanks takes a view-based fast path; other texts are split by
 * building strings. finishCisloParcely then turns the parts into the entity's numbers and the text
 * of the chosen form. gisCisloParcely and gisCisloParcelyDXF choose the form by comparing the
 * object's layer with the registry's special layers; the DXF form also advances the export
 * counters of the process state.
 */
#include "vgi/model/vgi_parcel.h"

#include "platform/core/format_settings.h"
#include "vgi/model/vgi_chars.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_module.h"
#include "vgi/model/vgi_text.h"

#include <charconv>
#include <cstdlib>
#include <initializer_list>

namespace vgi {

namespace {

// Shared "0" text. splitWithoutBlanks points empty parts at it, so it must outlive those views,
// which a namespace-scope constant does.
const QString kZero = QStringLiteral("0");

// The low 32 bits of a 64-bit field, as the int32 working values take them.
int32_t low32(int64_t v) {
    // Keeps the low 32 bits and wraps rather than saturating: 4294967297 becomes 1, and 2147483648
    // becomes -2147483648.
    return static_cast<int32_t>(v);
}

bool hasDigit(const QString& s) {
    for (QChar c : s) {
        if (isDigit(c))
            return true;
    }
    return false;
}

// Decimal text of k x 100000 for a code read as a 64-bit integer, exact for every code.
QString codeTimes100000(QStringView K) {
    // Appends five zeros to the decimal text instead of multiplying, so no product can overflow:
    // "12" gives "1200000". A code of 0, or text with no leading digits, gives "0" rather than
    // "000000".
    const int64_t k = zeqStrToInt64(K);
    return k == 0 ? kZero : QString::number(k) + QLatin1String("00000");
}

// zeqStrToInt of a part: nine leading digits or fewer cannot overflow and are read here; a longer
// run of digits goes to zeqStrToInt.
int32_t partToInt(QStringView v) {
    // Nine digits reach at most 999999999, which fits in int32. At the tenth digit (n == 9) the
    // whole view goes to zeqStrToInt, which reads 0 for a value that does not fit. Reading stops
    // at the first non-digit: "12a" gives 12.
    int32_t value = 0;
    for (qsizetype n = 0; n < v.size(); ++n) {
        const char16_t c = v[n].unicode();
        if (c < '0' || c > '9')
            break;
        if (n == 9)
            return zeqStrToInt(v);
        value = value * 10 + int32_t(c - '0');
    }
    return value;
}

} // namespace

namespace {
void finishCisloParcely(int32_t typCisla, QStringView K, QStringView C, QStringView P, QStringView D,
                        TVastorObjektAtributy& Entity);

// A text without blanks: every part is a piece of the text as it stands, so the split is made on
// views, each part then without its leading zeros ("0" for none), with no string built per
// character. False, with nothing done, for a text with a blank (found on the way).
bool splitWithoutBlanks(const QString& text, int32_t typCisla, TVastorObjektAtributy& Entity) {
    // Each '-' sets K to the text since the last separator, and each '.', '/' or ',' fills the
    // next of C, P and D. For example, "12-345/2" gives K "12", C "345", P "2" and D empty. A
    // fourth separator stops the scan.
    const QStringView t(text);
    QStringView parts[4]; // K, C, P, D
    int n = 0;
    qsizetype start = 0;
    bool ended = false;
    qsizetype i = 0;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch == QLatin1Char(' ')) {
            return false;
        } else if (ch == QLatin1Char('-')) {
            parts[0] = t.sliced(start, i - start);
            start = i + 1;
        } else if (ch == QLatin1Char('.') || ch == QLatin1Char('/') || ch == QLatin1Char(',')) {
            if (n == 3) {
                ended = true;
                break;
            }
            parts[1 + n] = t.sliced(start, i - start);
            start = i + 1;
            ++n;
        }
    }
    // The ignored tail is still checked for blanks, so any text holding a blank goes to the slower
    // path of entUrciCisloParcely.
    if (ended && t.sliced(i).contains(QLatin1Char(' ')))
        return false;
    // After three separators the text following the third is dropped, since parts has no fifth
    // slot; with fewer, the tail fills the next part.
    if (!ended && n < 3)
        parts[1 + n] = t.sliced(start);
    // Views are trimmed, not copied: "007" becomes "7", while "000" and an empty part become
    // kZero.
    for (QStringView& v : parts) {
        while (!v.isEmpty() && v.front() == QLatin1Char('0'))
            v = v.sliced(1);
        if (v.isEmpty())
            v = kZero;
    }
    finishCisloParcely(typCisla, parts[0], parts[1], parts[2], parts[3], Entity);
    return true;
}
} // namespace

void entUrciCisloParcely(const QString& text, int32_t typCisla, TVastorObjektAtributy& Entity) {
    resetObjektNoData(Entity, 0);
    QString K, C, P, D;

    // Form 3 reads letters as parts. Digits collect in C, a '-' moves them to K, and the first
    // other character starts P (that character itself is dropped). In P and then D, a letter from
    // A to Y, in either case, is stored as the character 16 below its own code unit, so 'B'
    // becomes '2'. Any other character moves on to D, and the next one ends the reading. For
    // example, "15-234 B" gives K "15", C "234", P "2" and D empty.
    if (typCisla == 3) {
        K = kZero;
        if (!hasDigit(text)) {
            C = P = D = kZero;
        } else {
            int s = 0;
            for (QChar ch : text) {
                if (s == 0) {
                    if (isDigit(ch)) {
                        C += ch;
                    } else if (ch == QLatin1Char('-')) {
                        K = C;
                        C.clear();
                    } else {
                        s = 1;
                    }
                } else if (s == 1 || s == 2) {
                    QString& part = s == 1 ? P : D;
                    const char16_t u = ch.unicode();
                    const char16_t upper = (u >= 'a' && u <= 'z') ? char16_t(u - 32) : u;
                    if (isDigit(ch))
                        part += ch;
                    else if (upper >= 'A' && upper <= 'Y')
                        part += QChar(char16_t(u - 16));
                    else
                        ++s;
                }
            }
        }
    } else if (splitWithoutBlanks(text, typCisla, Entity)) {
        return;
    } else {
        // Slow path for texts with blanks: blanks are skipped, and the split otherwise follows
        // splitWithoutBlanks, but into new strings.
        int n = 0;
        QString B;
        bool ended = false;
        for (QChar ch : text) {
            if (ch == QLatin1Char(' '))
                continue;
            if (ch == QLatin1Char('-')) {
                K = B;
                B.clear();
            } else if (ch == QLatin1Char('.') || ch == QLatin1Char('/') || ch == QLatin1Char(',')) {
                if (n == 3) {
                    ended = true;
                    break;
                }
                (n == 0 ? C : n == 1 ? P : D) = B;
                B.clear();
                ++n;
            } else {
                B += ch;
            }
        }
        if (!ended && n < 3)
            (n == 0 ? C : n == 1 ? P : D) = B;
    }

    for (QString* part : {&K, &C, &P, &D}) {
        if (part->isEmpty())
            *part = kZero;
        *part = _OdstranNevyznamneNuly(*part);
    }
    finishCisloParcely(typCisla, K, C, P, D, Entity);
}

namespace {

// The pieces one after another in one new string.
QString joined(std::initializer_list<QStringView> pieces) {
    // Sums the lengths first so the result is allocated only once.
    qsizetype n = 0;
    for (QStringView v : pieces)
        n += v.size();
    QString s;
    s.reserve(n);
    for (QStringView v : pieces)
        s.append(v);
    return s;
}

// The number's text of the given form and the entity's numbers from its parts K, C, P and D (each
// without leading zeros, "0" for none).
void finishCisloParcely(int32_t typCisla, QStringView K, QStringView C, QStringView P, QStringView D,
                        TVastorObjektAtributy& Entity) {
    const QStringView slash(u"/");
    const QStringView dash(u"-");
    const QStringView dot(u".");
    // For a digit part without leading zeros this is true exactly when K is not "0", because such
    // a text starts with a digit from 1 to 9 and sorts after "0".
    const bool kAboveZero = K.compare(QStringView(kZero), Qt::CaseSensitive) > 0;
    const int32_t cast = partToInt(P);
    const bool pPositive = cast >= 1;
    // Part 0 is left out: C "345" with P "2" gives "345/2", and with P "0" gives "345".
    const auto plainForm = [&]() { return pPositive ? joined({C, slash, P}) : C.toString(); };
    const auto codeForm = [&](QStringView code) {
        return pPositive ? joined({code, dash, C, slash, P}) : joined({code, dash, C});
    };
    QString V;
    // Take K "12", C "345" and P "2". Form 0 gives "345/2-1200000", always including the part when
    // there is a code. Form 1 gives "12-345/2", or "0-345/2" without a code. Forms 2 and 3 give
    // "12-345/2", or "345/2" without a code. Form 45 joins C, P and D with dots. Any other form
    // leaves the text empty.
    switch (typCisla) {
    case 0:
        V = kAboveZero ? joined({C, slash, P, dash, codeTimes100000(K)}) : plainForm();
        break;
    case 1:
        V = codeForm(kAboveZero ? K : QStringView(kZero));
        break;
    case 2:
    case 3:
        V = kAboveZero ? codeForm(K) : plainForm();
        break;
    case 4:
        // Form 4 shifts each part one place to the right and loses D. K "5", C "12", P "3" become
        // C "5", P "12", D "3" and K "0", giving the text "5-12/3".
        D = P;
        P = C;
        C = K;
        K = kZero;
        V = joined({C, dash, P, slash, D});
        break;
    case 45:
        V = joined({C, dot, P, dot, D});
        break;
    default:
        break;
    }

    resetObjektNoData(Entity, 0);
    Entity.Kod = partToInt(K);
    Entity.Cislo = partToInt(C);
    Entity.Cast = typCisla == 4 ? partToInt(P) : cast; // the fourth form moved the parts
    Entity.Diel = partToInt(D);
    Entity.Text = V;
}

} // namespace

void zeqCisloParcelyUrci(const QString& Data, int32_t& Kod, int64_t& Cislo, int64_t& Cast, int64_t& Diel) {
    Kod = 0;
    Cislo = 0;
    Cast = 0;
    Diel = 0;
    const auto before = [](const QString& s, char sep) {
        return GisFileVgi::_TextVyber(s, QLatin1Char(sep), _TVTextPred, false);
    };
    const auto after = [](const QString& s, char sep) {
        return GisFileVgi::_TextVyber(s, QLatin1Char(sep), _TVTextZa, false);
    };
    QString A, X;
    // A '-' separates the code A from the rest; without one, the whole text is read as number,
    // part and piece.
    if (Data.contains(QLatin1Char('-'))) {
        A = before(Data, '-');
        X = after(Data, '-');
    } else {
        X = Data;
    }
    QString N, P, Q;
    // With a '.', N and P come from X2 when X2 holds another '.' or '/', and X1 is then unused;
    // otherwise N is X1 and P is X2. The piece Q is read only in the branch with a '/' and no '.'.
    if (X.contains(QLatin1Char('.'))) {
        const QString X1 = before(X, '.');
        const QString X2 = after(X, '.');
        if (X2.contains(QLatin1Char('.'))) {
            N = before(X2, '.');
            P = after(X2, '.');
        } else if (X2.contains(QLatin1Char('/'))) {
            N = before(X2, '/');
            P = after(X2, '/');
        } else {
            N = X1;
            P = X2;
        }
    } else if (!X.contains(QLatin1Char('/'))) {
        N = X;
    } else {
        N = before(X, '/');
        P = after(X, '/');
        for (char sep : {'.', '/'}) {
            if (P.contains(QLatin1Char(sep))) {
                Q = after(P, sep);
                P = before(P, sep);
                break;
            }
        }
    }
    // Each output stays 0 when its text is empty. zeqStrToInt also gives 0 for text without
    // leading digits or for a value beyond int32.
    if (!A.isEmpty())
        Kod = zeqStrToInt(A);
    if (!N.isEmpty())
        Cislo = zeqStrToInt(N);
    if (!P.isEmpty())
        Cast = zeqStrToInt(P);
    if (!Q.isEmpty())
        Diel = zeqStrToInt(Q);
}

void entCisloParcelyLDUrci(const QString& data, int64_t& ci, int64_t& ca, int64_t& di) {
    ci = 0;
    ca = 0;
    di = 0;
    QString T1, T2, T3, X;
    const auto before = [](const QString& s, char sep) {
        return _TextVyber(s, QLatin1Char(sep), _TVTextPred, false);
    };
    const auto after = [](const QString& s, char sep) {
        return _TextVyber(s, QLatin1Char(sep), _TVTextZa, false);
    };
    // A '-' takes precedence over '_' when both occur. The text after it is read below as a letter
    // and a number, with the part "0" when that text is empty.
    if (data.contains(QLatin1Char('-')) || data.contains(QLatin1Char('_'))) {
        const char sep = data.contains(QLatin1Char('-')) ? '-' : '_';
        T1 = before(data, sep);
        T2 = kZero;
        X = after(data, sep);
    } else if (data.contains(QLatin1Char('.')) || data.contains(QLatin1Char('/'))) {
        const char sep = data.contains(QLatin1Char('.')) ? '.' : '/';
        T1 = before(data, sep);
        const QString Y = trimControl(after(data, sep));
        T2 = before(Y, sep);
        T3 = after(Y, sep);
    } else if (!data.isEmpty()) {
        if (isDigit(data[0]))
            T1 = _txtVyberCisloPrve(data);
        X = _txtVyberTextZaCislom(data);
    }
    // The first character of the upper-cased tail becomes the part by taking the character 16
    // below it. So 'B' gives '2', which reverses the 'b' that txtCisloParcelyVgiLD writes for part
    // 2 (96 + 2). That character is then blanked, so the next number read is the piece.
    X = asciiUpper(trimControl(X));
    if (!X.isEmpty()) {
        T2 = QString(QChar(char16_t(X[0].unicode() - 16)));
        X[0] = QLatin1Char(' ');
        T3 = _txtVyberCisloPrve(X);
    }
    // Each text is cut to its first number before zeqStrToInt; an empty text leaves its output at
    // 0.
    if (!T1.isEmpty())
        ci = zeqStrToInt(_txtVyberCisloPrve(T1));
    if (!T2.isEmpty())
        ca = zeqStrToInt(_txtVyberCisloPrve(T2));
    if (!T3.isEmpty())
        di = zeqStrToInt(_txtVyberCisloPrve(T3));
}

void entJPRLrozdel(const QString& ldStr, QString& ci, QString& ca, QString& di) {
    ci.clear();
    ca.clear();
    di.clear();
    // Lower-cased and trimmed first; a text that does not start with a digit leaves all three
    // outputs empty.
    const QString s = trimControl(asciiLower(ldStr));
    if (s.isEmpty() || !isDigit(s[0]))
        return;
    qsizetype i = 0;
    while (i < s.size() && isDigit(s[i]))
        ci += s[i++];
    // Blanks are skipped, every later digit is added to the piece, and the first other character
    // becomes the part; '_' always sets the part to "_". For example, "12 B 3" gives "12", "b" and
    // "3".
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char(' '))
            continue;
        if (c == QLatin1Char('_'))
            ca = QStringLiteral("_");
        else if (isDigit(c))
            di += c;
        else if (ca.isEmpty())
            ca = c;
    }
}

int32_t entUrciJPRLdrpKod(const QString& drp) {
    struct Code {
        const char16_t* word;
        int32_t code;
    };
    // The first entry maps an empty word to 0. asciiUpper leaves accented letters unchanged, so an
    // accented word matches only when written in capitals; the unaccented spellings are listed as
    // well. An unknown word gives 0.
    static const Code codes[] = {
        {u"", 0},     {u"LŠ", 1},   {u"LS", 1},   {u"SS", 2},    {u"RP", 3},    {u"C", 4},     {u"SK", 5},
        {u"H", 6},    {u"N", 8},    {u"IP", 10},  {u"BHÚL", 11}, {u"BHUL", 11}, {u"ČP", 12},   {u"CP", 12},
        {u"PH", 61},  {u"CH", 62},  {u"E", 71},   {u"P", 72},    {u"LC", 104},  {u"VP", 121},  {u"B", 122},
        {u"ŽK", 995}, {u"ZK", 995}, {u"ST", 996}, {u"ZP", 997},  {u"BP", 998},  {u"ERR", 999},
    };
    const QString word = asciiUpper(zeqVyberTextPrvyNeciselny(drp));
    for (const Code& c : codes) {
        if (word == QString::fromUtf16(c.word))
            return c.code;
    }
    return 0;
}

// (0, 345, 2, 0) gives "345/2", and (0, 345, 0, 1) gives "345/0/1", so the piece stays in third
// place. (12, 345, 2, 1) gives "12-345/2/1". A number below 1 gives an empty text whatever the
// other values are.
QString gisCisloParcely(int32_t ck, int32_t ci, int32_t ca, int32_t di) {
    if (ci < 1)
        return {};
    QString t = QString::number(ci);
    if (ca > 0)
        t += QLatin1Char('/') + QString::number(ca);
    else if (di > 0)
        t += QLatin1String("/0");
    if (di > 0)
        t += QLatin1Char('/') + QString::number(di);
    if (ck > 0)
        t = QString::number(ck) + QLatin1Char('-') + t;
    return t;
}

QString gisCisloParcely(const TVastorObjektAtributy& objekt) {
    const auto& L = gisFileVgiLayers();
    const int32_t h = objekt.Hladina;
    const int32_t ci = low32(objekt.Cislo);
    const int32_t ca = low32(objekt.Cast);
    const int32_t di = low32(objekt.Diel);
    // The layers are tested in this order and the first match wins, which decides the result when
    // registry numbers are equal, such as all 0 before the host fills them. The price layers show
    // Cislo in units of 1/10000 with two decimals and the host's decimal separator: 123456 gives
    // 12.35, written "12,35" when the separator is a comma.
    if (h == L.getLayerCENOVAMAPA || h == L.getLayerZNALECKYPOSUDOK || h == L.getLayerMAPAHODNOTY) {
        QString t = QString::number(double(objekt.Cislo) / 10000, 'f', 2);
        t.replace(QLatin1Char('.'), zeq::formatSettings().decimalSeparator);
        return t;
    }
    if (h == L.getLayerVZFU || h == L.getLayerPSVZO)
        return gisCisloParcely(0, ci, ca, di);
    // Pads the text on the left with zeros to seven characters: "345" gives "0000345", and a
    // longer text stays as it is.
    if (h == L.getLayerBPEJ)
        return objekt.Text.rightJustified(7, QLatin1Char('0'));
    if (h == L.getLayerRKN || h == L.getLayerKLADPROJP || h == L.getLayerKLADPROJC ||
        h == L.getLayerKLADPROJE || h == L.getLayerKLADPROJS)
        return gisCisloParcely(objekt.Kod, ci, ca, di);
    // The piece is dropped and the text is put in parentheses, as in "(12-345/2)"; an empty number
    // stays empty.
    if (h == L.getLayerRUO || h == L.getLayerPROJEKCNECELKY) {
        const QString t = gisCisloParcely(objekt.Kod, ci, ca, 0);
        return t.isEmpty() ? t : QLatin1Char('(') + t + QLatin1Char(')');
    }
    return objekt.Text;
}

QString gisCisloParcelyDXF(const TVastorObjektAtributy& objekt, int32_t _vnorenie) {
    const auto& L = gisFileVgiLayers();
    auto& st = gisFileVgi();
    const int32_t h = objekt.Hladina;
    int64_t c = low32(objekt.Cislo);
    int64_t p = low32(objekt.Cast);
    int64_t d = low32(objekt.Diel);
    int64_t kod = objekt.Kod;
    // Uses layerRow(h), not layerRowOf, so a number outside the table gives the default row's
    // empty OperatZEQ.
    const QString O = layerRow(h).OperatZEQ;
    // Each call takes the next value of the process-wide MaxCisloDielu. The names therefore depend
    // on the order of calls, and initFileVgi restarts the numbering.
    const auto nextPiece = [&]() {
        ++st.MaxCisloDielu;
        return int64_t(st.MaxCisloDielu);
    };

    // In the DRP layer, a number whose last two digits are 2 to 7, 9 to 11, 13 or 14 advances the
    // sequence counter. It then takes that counter, or a fresh piece number, as its piece. A
    // number of 100 or more still without a piece takes the current counter without advancing it.
    // A negative number gives a negative remainder and never matches.
    if (h == L.getLayerDRP) {
        const int64_t r = c % 100;
        if ((r >= 2 && r <= 7) || (r >= 9 && r <= 11) || r == 13 || r == 14) {
            ++st.LayerCommonPoradoveCislo;
            if (st.LayerCommonExportCislovanie)
                d = st.LayerCommonPoradoveCislo;
            else if (st.MaxCisloDieluExport)
                d = nextPiece();
        }
        if (c >= 100 && d == 0 && st.LayerCommonExportCislovanie)
            d = st.LayerCommonPoradoveCislo;
    } else if (h == L.getLayerMAPAHODNOTY) {
        if (objekt.Cislo == 0) {
            c = objekt.Index;
            p = 0;
        }
        d = 0;
    } else if (h == L.getLayerPROJEKCNECELKY) {
        kod = 0;
    } else {
        // A cadastre above 1 replaces the leading digits: Kataster 12 with Cislo 345 gives
        // 1200345. The piece is then a fresh number when none is set; the sequence counter
        // overrides it when numbering is on; and it gets a fresh number again if the counter left
        // 0.
        if (objekt.Kataster > 1)
            c = int64_t(objekt.Kataster) * 100000 + objekt.Cislo % 100000;
        if (st.MaxCisloDieluExport && d == 0)
            d = nextPiece();
        if (st.LayerCommonExportCislovanie)
            d = st.LayerCommonPoradoveCislo;
        if (st.MaxCisloDieluExport && d == 0)
            d = nextPiece();
    }

    // The code and piece form one key: code 12 with piece 3 gives 120000003, and without a code
    // the key is the piece alone. A negative piece is first replaced by a fresh number.
    int64_t k = 0;
    if (d < 0) {
        d = nextPiece();
        k = kod * 10000000 + std::llabs(d);
    } else {
        k = kod > 0 ? kod * 10000000 + std::llabs(d) : d;
    }

    QString S = QString::number(std::llabs(c));
    // Pads the number to seven digits: 345 becomes "0000345".
    if (h == L.getLayerBPEJ)
        S = S.rightJustified(7, QLatin1Char('0'));

    // Nested objects get "V-" after OperatZEQ, except in the line layers, and every number is
    // written without its sign. With number 345, part 2 and key 120000003, OperatZEQ is followed
    // by "-345-2-120000003". Without a part, "-345-0-" and the key follow. With neither a part nor
    // a key, only "-345" follows.
    const bool nested = c < 0 || p < 0 || objekt.Vnorenie || _vnorenie > 0;
    const bool lineLayer = h == L.getLayerZAPPARKNLINIE || h == L.getLayerZAPPARKPLINIE ||
                           h == L.getLayerZAPPARKPPLOCHY || h == L.getLayerZAPPARKCLINIE ||
                           h == L.getLayerZAPPARKELINIE || h == L.getLayerLINIE || h == L.getLayerVYSKY;
    QString name = O + (nested && !lineLayer ? QLatin1String("V-") : QLatin1String("-")) + S;
    if (std::llabs(p) > 0) {
        name += QLatin1Char('-') + QString::number(std::llabs(p));
        if (std::llabs(k) > 0)
            name += QLatin1Char('-') + QString::number(std::llabs(k));
    } else if (std::llabs(k) > 0) {
        name += QLatin1String("-0-") + QString::number(std::llabs(k));
    }
    return name;
}

// Form 1 is the DXF name, which advances the export counters; form 2 is the display text. Any
// other form gives the stored text, or an empty text in the DRP layer.
QString gisLayerName(const TVastorObjektAtributy& objekt, int32_t typ, int32_t _vnorenie) {
    if (typ == 1)
        return gisCisloParcelyDXF(objekt, _vnorenie);
    if (typ == 2)
        return gisCisloParcely(objekt);
    if (objekt.Hladina == gisFileVgiLayers().getLayerDRP)
        return {};
    return objekt.Text;
}

} // namespace vgi

namespace vgi {

namespace {

// The parcel number texts are built as Latin-1 bytes in a small buffer and made a QString once.
struct ParcelText {
    // The longest text built (code, '-', number, '.', part, separator, piece, each at most 11
    // characters for int32 values) stays well within 80 bytes, so to_chars always has room.
    char buf[80];
    char* end = buf;

    // Writes at end and moves end past the digits written.
    void number(int64_t v) { end = std::to_chars(end, buf + sizeof buf, v).ptr; }
    // The code and the number ("kod-cislo", or the number alone for code 0).
    void withCode(int32_t Kod, int32_t Cislo) {
        if (Kod != 0) {
            number(Kod);
            *end++ = '-';
        }
        number(Cislo);
    }
    // At least three digits, the sign in front of the zeros.
    void partDigits(int32_t Cast) {
        // Pads using the absolute value: 5 gives "005", 42 gives "042", -5 gives "-005", 0 gives
        // "000" and 1234 gives "1234".
        const int64_t a = std::llabs(int64_t(Cast));
        if (Cast < 0)
            *end++ = '-';
        for (int64_t limit = 100; limit > 1 && a < limit; limit /= 10)
            *end++ = '0';
        number(a);
    }
    QString text() const { return QString::fromLatin1(buf, qsizetype(end - buf)); }
};

} // namespace

// (12, 345, 2) gives "12-345.002", and (0, 345, 2) gives "345.002".
QString txtCisloParcelyVgi(int32_t Kod, int32_t Cislo, int32_t Cast) {
    ParcelText t;
    t.withCode(Kod, Cislo);
    *t.end++ = '.';
    t.partDigits(Cast);
    return t.text();
}

// All zeros give an empty text. When the piece is at least 1 and the part not below 0, the piece
// follows after '/' if there is a code and after '.' if not: (12, 345, 2, 1) gives "12-345.002/1",
// and (0, 345, 0, 1) gives "345.000.1". A positive part without a piece uses the three-part form.
// Anything else, such as part 0 with no piece or a negative part, gives only the code and number.
QString txtCisloParcelyVgi(int32_t Kod, int32_t Cislo, int32_t Cast, int32_t Diel) {
    if (Kod == 0 && Cislo == 0 && Cast == 0 && Diel == 0)
        return {};
    if (Cast >= 0 && Diel >= 1) {
        ParcelText t;
        t.withCode(Kod, Cislo);
        *t.end++ = '.';
        t.partDigits(Cast);
        *t.end++ = Kod != 0 ? '/' : '.';
        t.number(Diel);
        return t.text();
    }
    if (Cast >= 1 && Diel == 0)
        return txtCisloParcelyVgi(Kod, Cislo, Cast);
    ParcelText t;
    t.withCode(Kod, Cislo);
    return t.text();
}

// The part is written as the letter 96 + ca, so 1 gives 'a' and 2 gives 'b': (12, 2, 3) gives
// "12b3". A part of 25 or more is written as '_' only when there is a piece, and a negative part
// writes nothing.
QString txtCisloParcelyVgiLD(int32_t ci, int32_t ca, int32_t di) {
    QString r = QString::number(ci);
    if (ca >= 0 && ca <= 24)
        r += QChar(char16_t(96 + ca));
    else if (ca >= 25 && di >= 1)
        r += QLatin1Char('_');
    if (di >= 1)
        r += QString::number(di);
    return r;
}

} // namespace vgi
