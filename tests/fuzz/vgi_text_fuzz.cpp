// links: zeq_vgi_model
// Parcel-number and text parsers of the VGI model on any text: they must not crash, and what they
// give back must keep the forms the writers and exports rely on.
#include "vgi/model/vgi_chars.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_module.h"
#include "vgi/model/vgi_parcel.h"
#include "vgi/model/vgi_text.h"

#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Traps on a failed check, so that libFuzzer reports the input as a crash.
void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// An empty string passes, so a picker that finds no digits meets the check.
bool onlyDigits(const QString& s) {
    for (QChar c : s) {
        if (!vgi::CharIsDigit(c))
            return false;
    }
    return true;
}

// A number picker's result: "-" at most in front, digits, at most one "." (or "," where kept).
bool numberShape(const QString& s, QChar separator) {
    // Examples: "-12.5" passes with '.', and so does "-" alone, because the leading minus is
    // skipped and the string is not empty. "1.2.3" fails at the second '.'. With ',' as the
    // separator, "1,2.3" fails, since '.' and ',' count as the same one separator.
    bool seen = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('-') && i == 0)
            continue;
        if (c == separator || (separator == QLatin1Char(',') && c == QLatin1Char('.'))) {
            if (seen)
                return false;
            seen = true;
            continue;
        }
        if (!vgi::CharIsDigit(c))
            return false;
    }
    return !s.isEmpty();
}

void parcelParsers(const QString& text) {
    using namespace vgi;
    // The types run from 0 to 5, plus 45 and -1. For 5 and -1 the parser must leave the entity's
    // text empty.
    for (int32_t typ : {0, 1, 2, 3, 4, 5, 45, -1}) {
        TVastorObjektAtributy e;
        entUrciCisloParcely(text, typ, e);
        check(e.Kod >= 0 && e.Cislo >= 0 && e.Cast >= 0 && e.Diel >= 0);
        if (typ == 5 || typ == -1)
            check(e.Text.isEmpty());
        (void)gisLayerName(e, 1, 0);
        (void)gisLayerName(e, 2, 1);
    }

    // Starting at -1 lets the check below show that the parser wrote every output.
    int32_t kod = -1;
    int64_t cislo = -1, cast = -1, diel = -1;
    zeqCisloParcelyUrci(text, kod, cislo, cast, diel);
    check(kod >= 0 && cislo >= 0 && cast >= 0 && diel >= 0);
    const QString written = gisCisloParcely(kod, int32_t(cislo), int32_t(cast), int32_t(diel));
    // The writer must give empty text exactly when the parcel number is below 1.
    check(written.isEmpty() == (cislo < 1));

    int64_t ci = -1, ca = -1, di = -1;
    entCisloParcelyLDUrci(text, ci, ca, di);
    check(ci >= 0 && ca >= 0 && di >= 0);

    // The integer part and the fraction part must hold only digits, and the middle part at most
    // one character.
    QString jci, jca, jdi;
    entJPRLrozdel(text, jci, jca, jdi);
    check(onlyDigits(jci) && onlyDigits(jdi) && jca.size() <= 1);
    const int32_t drp = entUrciJPRLdrpKod(text);
    check(drp >= 0 && drp <= 999);

    // Preset values: castTxt must come back untouched, and d starts as "9" so that an untouched d
    // also passes the check that it is not empty.
    QString k, c, p, d = QStringLiteral("9"), castTxt = QStringLiteral("keep");
    _txtCisloParcelyUrci(text, k, c, p, d, castTxt);
    check(castTxt == QLatin1String("keep") && !k.isEmpty() && !p.isEmpty() && !d.isEmpty());
}

void textPickers(const QString& text) {
    using namespace vgi;
    check(zeqStrToInt(text) >= 0);
    check(zeqStrToInt64(text, 0) >= 0);
    // With default -7 the result is either -7 itself or the same as with default 0. So the default
    // matters only where the text gives no number.
    check(zeqStrToInt64(text, -7) == -7 || zeqStrToInt64(text, -7) == zeqStrToInt64(text, 0));
    check(std::isfinite(zeqStrToFloat(text)));

    check(onlyDigits(_txtVyberCisloPrve(text)));
    check(numberShape(_VyberCisloDesatinne(text), QLatin1Char(',')));
    check(numberShape(zeqVyberCisloPrveFloat(text), QLatin1Char('.')) ||
          zeqVyberCisloPrveFloat(text) == QLatin1String("-"));
    const QString f = vgiVyberCisloFloat(text);
    check(numberShape(f, QLatin1Char('.')));

    // Where the separator occurs, the text before it, the separator and the text after it must
    // join back into the whole text.
    for (const QChar sep : {QLatin1Char(';'), QLatin1Char('-'), QLatin1Char('/')}) {
        const QString before = _TextVyber(text, sep, _TVTextPred, false);
        const QString after = _txtVyber(text, sep, _TVTextZa, false);
        if (text.contains(sep))
            check(before + sep + after == text);
        else
            check(before == text && after.isEmpty());
        // With the last argument true, the result is never empty, even for empty text.
        check(!GisFileVgi::_TextVyber(text, sep, _TVTextZa, true).isEmpty());
    }

    const QString trimmed = _TextTrim(text);
    check(!trimmed.startsWith(QLatin1Char(' ')) && !trimmed.endsWith(QLatin1Char(' ')));
    check(!_OdstranNevyznamneNuly(text).isEmpty());
    check(!_txtUpravOdstranNevyznamneNuly(text).isEmpty());
    check(!_txtVyberTextZaCislom(text).isEmpty());
    (void)zeqVyberTextPrvyNeciselny(text);
    check(!_DelChars(text, QLatin1Char('"')).contains(QLatin1Char('"')));
    (void)_parse_text(text);

    // Starting at -1 shows that the call always sets the value to one of 0, 2, 5 or 6.
    int32_t parcelValue = -1;
    (void)UrciCisloHladiny(text, parcelValue);
    check(parcelValue == 0 || parcelValue == 2 || parcelValue == 5 || parcelValue == 6);
    (void)UrciCisloHladiny(text, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process. Index 0 of VKMDataDef stays unused; entries 1 to 3 are named, and the
    // getLayer indices point at them so that gisLayerName can find these layers.
    static const bool started = [] {
        vgi::moduleStart();
        auto& reg = vgi::gisFileVgiLayers();
        reg.VKMDataDef.resize(4);
        reg.VKMDataDef[1].Nazov = QStringLiteral("KLADPAR");
        reg.VKMDataDef[1].OperatZEQ = QStringLiteral("KN");
        reg.VKMDataDef[2].Nazov = QStringLiteral("DRP");
        reg.VKMDataDef[3].Nazov = QStringLiteral("BPEJ");
        reg.VKMDataDef_Size = 3;
        reg.getLayerKLADPAR = 1;
        reg.getLayerDRP = 2;
        reg.getLayerBPEJ = 3;
        return true;
    }();
    (void)started;
    // Empty input is skipped, because the first byte is needed as the mode.
    if (size == 0)
        return 0;
    // The first byte chooses how the rest becomes text: UTF-8 as read from a file, or raw UTF-16
    // code units (lone surrogates included) as they may stand in a QString.
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    QString text;
    if (data[0] & 1) {
        // An odd count drops the last byte. For example, n = 5 gives two code units from the first
        // four bytes.
        text.resize(n / 2);
        // The bytes are copied in the machine's byte order, with no conversion.
        std::memcpy(text.data(), rest, size_t(n / 2) * sizeof(char16_t));
    } else {
        text = QString::fromUtf8(rest, n);
    }
    // Exports name objects as they come; keep the counters from running on without end.
    vgi::gisInitFileVgi();
    parcelParsers(text);
    textPickers(text);
    return 0;
}
