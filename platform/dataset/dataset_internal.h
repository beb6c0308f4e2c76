#pragma once
// Helpers the parts of Dataset share (dataset.cpp, dataset_fetch.cpp, dataset_navigate.cpp,
// dataset_edit.cpp); not for use outside this folder. Inline, as locate and the view's sorting call
// them for every row.
#include "platform/core/format_settings.h"
#include "platform/core/variant_number.h"
#include "platform/dataset/dataset.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace zeq::dataset_detail {

inline QString lower(const QString& s) {
    return s.toLower();
}

inline bool isIntegerKind(FieldKind k) {
    return k == FieldKind::SmallInt || k == FieldKind::Integer || k == FieldKind::LargeInt;
}

// A bool is a number here: it compares, locates and converts as 0 or 1.
inline bool isNumericVariant(const QVariant& v) {
    return isNumberVariant(v, BoolIsNumber::Yes);
}

// The value of a numeric variant as a double, as QVariant::toDouble() gives it, read straight
// from the variant's storage instead of through the general conversion (locate compares many).
inline double numberOf(const QVariant& v) {
    const void* d = v.constData();
    switch (v.typeId()) {
    case QMetaType::Int:
        return double(*static_cast<const int*>(d));
    case QMetaType::UInt:
        return double(*static_cast<const uint*>(d));
    case QMetaType::LongLong:
        return double(*static_cast<const qlonglong*>(d));
    case QMetaType::ULongLong:
        return double(*static_cast<const qulonglong*>(d));
    case QMetaType::Short:
        return double(*static_cast<const short*>(d));
    case QMetaType::UShort:
        return double(*static_cast<const ushort*>(d));
    case QMetaType::Double:
        return *static_cast<const double*>(d);
    case QMetaType::Float:
        return double(*static_cast<const float*>(d));
    case QMetaType::Bool:
        return *static_cast<const bool*>(d) ? 1.0 : 0.0;
    default:
        return v.toDouble();
    }
}

// Integers from text: an optional sign and digits (blanks around allowed).
inline std::optional<qint64> parseInteger(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

inline std::optional<double> parseFloat(const QString& text) {
    QString t = text.trimmed();
    t.replace(formatSettings().decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

inline bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (isNumericVariant(a) && isNumericVariant(b))
        return numberOf(a) == numberOf(b);
    return a == b;
}

// Whether v holds a 64-bit integer that is not null (then in value), read from the variant's own
// fields: a view is sorted by such values after every post.
inline bool plainInteger(const QVariant& v, qint64& value) {
    const QVariant::Private& d = v.data_ptr();
    if (d.is_null || d.typeId() != QMetaType::LongLong)
        return false;
    value = *static_cast<const qlonglong*>(v.constData());
    return true;
}

inline DatabaseError notFound(const QString& ds, const QString& field) {
    return DatabaseError(QStringLiteral("%1: field '%2' not found").arg(ds, field));
}

} // namespace zeq::dataset_detail
