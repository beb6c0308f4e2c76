// links: zeq_vgi_layer
// The VGI layer's line cleaning and field pickers on any text: they must not crash, and what they
// give back must keep the forms the reader relies on.
#include "vgi/layer/gis_layer_vgi.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

bool onlyDigits(const QString& s) {
    for (QChar c : s)
        if (!TGIS_LayerVGI::isDigit(c))
            return false;
    return !s.isEmpty();
}

QString withoutBlanks(QString s) {
    s.remove(QLatin1Char(' '));
    return s;
}

void lines(const QString& text, int zac, int poc) {
    using L = TGIS_LayerVGI;
    // The cleaning only drops blanks.
    const QString clean = L::cleanQuoteBlanks(text);
    check(clean.size() <= text.size());
    check(withoutBlanks(clean) == withoutBlanks(text));

    check(onlyDigits(L::vgiVyberCislo(text)));
    check(!L::vgiVyberCisloDesatinne(text).isEmpty());
    const QString part = L::vgiVyberText(text, zac, poc);
    check(part.size() <= std::max(poc, 1));
    check(zac > text.size() ? part.isEmpty() : !part.isEmpty() || text.isEmpty());
    for (int ind : {0, 1, zac})
        check(onlyDigits(L::txtVyberCisloOdzadu(text, ind)));
    const QString word = L::txtVyberTextAZ(text);
    for (QChar c : word)
        check(!L::isDigit(c) && !L::isSeparator(c) && !L::isSpace(c));
    const QString squeezed = L::txtOdstranMedzery(text);
    check(!squeezed.contains(QLatin1String("  ")) && !squeezed.contains(QLatin1Char('\t')));

    TGIS_LayerVGI layer;
    for (bool wide : {false, true}) {
        try {
            check((wide ? layer.vgiValInt64(text) : layer.vgiValInt(text)) >= 0);
        } catch (const EGIS_Exception&) {
            check(L::vgiVyberCislo(text).size() >= 10);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    // Two bytes give the picker's position and count (from -8 on), the rest is UTF-8 text.
    const int zac = int(data[0]) - 8;
    const int poc = int(data[1]) - 8;
    lines(QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)), zac, poc);
    return 0;
}
