/*
 * Helpers that act on a Dataset's current state: committing cached edits, counting rows while
 * keeping the cursor in place, and filling empty fields of the current row with default text.
 * Defaults are chosen first by field name and then by field type. A std::exception raised while
 * filling is reported through the message dialog and the shared CommonChyba flag, not passed on.
 */
#include "utility/zeq_utility_database.h"

#include "utility/zeq_utility_common.h"
#include "utility/zeq_utility_message.h"

#include <QDateTime>

namespace zeq {

void zeqCommitUpdates(Dataset& Data) {
    const DatasetState s = Data.state();
    if (Data.cachedUpdates() && (s == DatasetState::Edit || s == DatasetState::Insert))
        Data.commitUpdates();
}

int zeqRecordCount(Dataset& Data) {
    if (!Data.isOpen())
        return -1;
    const Bookmark b = Data.bookmark();
    Data.last();
    const int count = Data.recordCount();
    // An invalid bookmark is not restored, so in that case the cursor stays on the last row.
    if (b.isValid())
        Data.gotoBookmark(b);
    return count;
}

void zeqNastavNahradneFD(Dataset& Table, const QString& TableName) {
    const auto gsNastavNahradnuHodnotuStr = [&Table](int Stlpec, const QString& Hodnota) {
        Field f = Table.field(Stlpec);
        // Only a field whose text reads empty is replaced, so a field already holding a value,
        // even "0", keeps it.
        if (f.asString().isEmpty())
            f.setAsString(Hodnota);
    };
    const auto now = [] {
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    try {
        for (int i = 0; i < Table.fieldCount(); ++i) {
            const FieldDef& def = Table.fieldDef(i);
            const QString name = def.name.toUpper();
            // The name is upper-cased, so these tests ignore case, and their order decides: a
            // VYBER prefix wins over the later substrings, so a field named VYBERDATUMZAPISU gets
            // "0", not the time.
            if (name.startsWith(QLatin1String("VYBER"))) {
                gsNastavNahradnuHodnotuStr(i, QStringLiteral("0"));
            } else if (name.contains(QLatin1String("DATUMZAPISU")) ||
                       name.contains(QLatin1String("DATUMSPRACOVANIA")) ||
                       name.contains(QLatin1String("DATUMPOSLEDNEJZMENY"))) {
                gsNastavNahradnuHodnotuStr(i, now());
            } else if (name.contains(QLatin1String("CISLOPRACOVNIKA"))) {
                gsNastavNahradnuHodnotuStr(i, QStringLiteral("999"));
            } else if (name != QLatin1String("ID")) {
                switch (def.kind) {
                case FieldKind::SmallInt:
                case FieldKind::Integer:
                case FieldKind::Boolean:
                case FieldKind::Float:
                    gsNastavNahradnuHodnotuStr(i, QStringLiteral("0"));
                    break;
                case FieldKind::Date:
                    gsNastavNahradnuHodnotuStr(i,
                                               QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
                    break;
                case FieldKind::DateTime:
                    gsNastavNahradnuHodnotuStr(i, now());
                    break;
                case FieldKind::Time:
                    gsNastavNahradnuHodnotuStr(i, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
                    break;
                default: // texts, memos, 64-bit integers, bytes
                    break;
                }
            }
        }
    } catch (const std::exception&) {
        zeqMessageDlg(QStringLiteral("chyba pri nastavení náhradných hodnôt ") + TableName,
                      MsgDlgType::Information, mbOK, 0);
        // Set after the dialog returns because zeqMessageDlg clears CommonChyba when it starts;
        // set earlier, the flag would be lost.
        utilityCommon().CommonChyba = true;
    }
}

} // namespace zeq
