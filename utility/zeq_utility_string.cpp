/*
 * Keeps the string module's settings in one function-local state, filled by moduleStart and reset
 * by moduleEnd, beside the printable-character copy routine.
 */
#include "utility/zeq_utility_string.h"

namespace zeq {

QString txtVyberCast(const QString& Data, int Zac, int Poc) {
    QString result;
    int copied = 0;
    for (qsizetype i = (Zac > 1 ? Zac : 1) - 1; i < Data.size(); ++i) {
        if (Data[i].unicode() < 32)
            continue;
        result += Data[i];
        if (++copied >= Poc)
            break;
    }
    return result;
}

namespace zeq_utility_string {

ZeqUtilityStringState& state() {
    static ZeqUtilityStringState s;
    return s;
}

void moduleStart() {
    ZeqUtilityStringState& s = state();
    s.StrankaIndex = 1;
    s.StrankaVstupnyText = 1;
    s.StrankaNazov.clear();
    s.CommonOddelovac = QStringLiteral(";");
    s.CommonChybaString = 0;
    s.CommonFloat = QStringLiteral(".");
}

void moduleEnd() {
    // Assigning a default-constructed state zeroes the counters and empties the strings, so the
    // values moduleStart gives are gone until it runs again.
    state() = ZeqUtilityStringState{};
}

} // namespace zeq_utility_string
} // namespace zeq
