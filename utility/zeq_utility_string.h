#pragma once
// Text routines shared by the suite, and the text settings of the string module.
#include <QString>

namespace zeq {

// Copies the printable characters (codes 32 and above; lower codes are skipped and not counted) of
// Data from the 1-based position Zac (1 when Zac is less) until Poc characters are copied. The count
// is tested after each copied character, so a count of 0 or less still yields one character.
QString txtVyberCast(const QString& Data, int Zac, int Poc);

// The string module's settings: given their start values by moduleStart, cleared by moduleEnd.
struct ZeqUtilityStringState {
    quint8 StrankaIndex = 0;
    quint8 StrankaVstupnyText = 0;
    QString StrankaNazov;
    QString CommonOddelovac;
    quint8 CommonChybaString = 0;
    QString CommonFloat;
};

namespace zeq_utility_string {
ZeqUtilityStringState& state();
void moduleStart();
void moduleEnd();
} // namespace zeq_utility_string

} // namespace zeq
