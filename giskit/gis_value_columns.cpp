#include "giskit/gis_value_columns.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Bytes a signed integer needs: 1, 2, 4 or 8.
uint8_t widthOf(int64_t v) {
    if (v >= INT8_MIN && v <= INT8_MAX)
        return 1;
    if (v >= INT16_MIN && v <= INT16_MAX)
        return 2;
    if (v >= INT32_MIN && v <= INT32_MAX)
        return 4;
    return 8;
}

// v as the integer it is exactly, when it is one (not -0.0, which would read back as 0.0).
bool wholeNumber(double v, int64_t& out) {
    if (!(v >= -9.2e18 && v <= 9.2e18) || v != std::trunc(v) || (v == 0 && std::signbit(v)))
        return false;
    out = int64_t(v);
    return true;
}

} // namespace

int64_t GisValueColumns::Column::integer(size_t row) const {
    const size_t at = row * width;
    if (at + width > ints.size())
        return 0;
    const uint8_t* p = ints.data() + at;
    switch (width) {
    case 1:
        return int8_t(p[0]);
    case 2: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 4: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case 8: {
        int64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
    return 0;
}

void GisValueColumns::Column::putInteger(size_t row, int64_t v) {
    if (const uint8_t need = widthOf(v); need > width) {
        // Widen every row stored so far; this happens at most three times per column.
        const size_t rows = width ? ints.size() / width : 0;
        std::vector<uint8_t> wider(rows * need);
        for (size_t r = 0; r < rows; ++r) {
            const int64_t x = integer(r);
            std::memcpy(wider.data() + r * need, &x, need); // little-endian: the low bytes
        }
        ints = std::move(wider);
        width = need;
    }
    if (ints.size() < (row + 1) * width)
        ints.resize((row + 1) * width);
    std::memcpy(ints.data() + row * width, &v, width);
}

GisValueColumns::Column& GisValueColumns::columnFor(size_t row, size_t field) {
    if (field >= columns_.size())
        columns_.resize(field + 1);
    Column& c = columns_[field];
    if (c.codes.size() <= row)
        c.codes.resize(row + 1, Null);
    return c;
}

void GisValueColumns::store(size_t row, size_t field, Code code, int64_t v) {
    Column& c = columnFor(row, field);
    if (code == Integer || code == WholeFloat || code == Float || code == String || code == Date)
        c.putInteger(row, v);
    c.codes[row] = code;
}

template <class T> size_t GisValueColumns::entryFor(Column& c, size_t row, Code code, std::vector<T>& list) {
    if (c.code(row) == code)
        return size_t(c.integer(row));
    list.emplace_back();
    return list.size() - 1;
}

void GisValueColumns::setFloat(size_t row, size_t field, double v) {
    int64_t whole = 0;
    if (wholeNumber(v, whole)) {
        store(row, field, WholeFloat, whole);
        return;
    }
    Column& c = columnFor(row, field);
    const size_t i = entryFor(c, row, Float, c.reals);
    c.reals[i] = v;
    store(row, field, Float, int64_t(i));
}

void GisValueColumns::setString(size_t row, size_t field, const QString& v) {
    Column& c = columnFor(row, field);
    const size_t i = entryFor(c, row, String, c.texts);
    c.texts[i] = v;
    store(row, field, String, int64_t(i));
}

void GisValueColumns::set(size_t row, size_t field, const TGIS_Variant& v) {
    switch (v.kind()) {
    case Kind::Unassigned:
        store(row, field, Unassigned, 0);
        return;
    case Kind::Null:
        setNull(row, field);
        return;
    case Kind::Boolean:
        setBool(row, field, v.toBool());
        return;
    case Kind::Integer:
        setInt64(row, field, v.toInt64());
        return;
    case Kind::Float:
        setFloat(row, field, v.toFloat());
        return;
    case Kind::String:
        setString(row, field, v.toString());
        return;
    case Kind::Date: {
        Column& c = columnFor(row, field);
        const size_t i = entryFor(c, row, Date, c.dates);
        c.dates[i] = v.toDateTime();
        store(row, field, Date, int64_t(i));
        return;
    }
    }
}

TGIS_Variant::Kind GisValueColumns::kindAt(size_t row, size_t field) const {
    const Column* c = column(field);
    switch (c ? c->code(row) : Null) {
    case Null:
        return Kind::Null;
    case Unassigned:
        return Kind::Unassigned;
    case False:
    case True:
        return Kind::Boolean;
    case Integer:
        return Kind::Integer;
    case WholeFloat:
    case Float:
        return Kind::Float;
    case String:
        return Kind::String;
    case Date:
        return Kind::Date;
    }
    return Kind::Null;
}

TGIS_Variant GisValueColumns::get(size_t row, size_t field) const {
    const Column* c = column(field);
    switch (c ? c->code(row) : Null) {
    case Null:
        return TGIS_Variant::Null();
    case Unassigned:
        return {};
    case False:
        return TGIS_Variant(false);
    case True:
        return TGIS_Variant(true);
    case Integer:
        return TGIS_Variant(c->integer(row));
    case WholeFloat:
        return TGIS_Variant(double(c->integer(row)));
    case Float:
        return TGIS_Variant(c->reals[size_t(c->integer(row))]);
    case String:
        return TGIS_Variant(c->texts[size_t(c->integer(row))]);
    case Date:
        return TGIS_Variant(c->dates[size_t(c->integer(row))]);
    }
    return TGIS_Variant::Null();
}

void GisValueColumns::copyRow(size_t row, const GisValueColumns& from, size_t fromRow) {
    const size_t n = std::max(columns_.size(), from.columns_.size());
    for (size_t f = 0; f < n; ++f) {
        const Column* c = from.column(f);
        const Code code = c ? c->code(fromRow) : Null;
        if (code == Null && (f >= columns_.size() || columns_[f].code(row) == Null))
            continue; // nothing to write over
        set(row, f, from.get(fromRow, f));
    }
}

bool GisValueColumns::readInt64(size_t row, size_t field, int64_t& out) const {
    const Column* c = column(field);
    switch (c ? c->code(row) : Null) {
    case Null:
    case False:
        out = 0;
        return true;
    case True:
        out = 1;
        return true;
    case Integer:
        out = c->integer(row);
        return true;
    default:
        return false;
    }
}

bool GisValueColumns::readInt32(size_t row, size_t field, int32_t& out) const {
    int64_t v = 0;
    if (!readInt64(row, field, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(v);
    return true;
}

bool GisValueColumns::readFloat(size_t row, size_t field, double& out) const {
    const Column* c = column(field);
    switch (c ? c->code(row) : Null) {
    case Null:
    case False:
        out = 0.0;
        return true;
    case True:
        out = 1.0;
        return true;
    case Integer:
    case WholeFloat:
        out = double(c->integer(row));
        return true;
    case Float:
        out = c->reals[size_t(c->integer(row))];
        return true;
    default:
        return false;
    }
}

bool GisValueColumns::readString(size_t row, size_t field, QString& out) const {
    const Column* c = column(field);
    switch (c ? c->code(row) : Null) {
    case Null:
        out.clear();
        return true;
    case String:
        out = c->texts[size_t(c->integer(row))];
        return true;
    default:
        return false;
    }
}

bool GisValueColumns::readStringEmpty(size_t row, size_t field, bool& empty) const {
    const Column* c = column(field);
    switch (c ? c->code(row) : Null) {
    case Null:
        empty = true;
        return true;
    case String:
        empty = c->texts[size_t(c->integer(row))].isEmpty();
        return true;
    default:
        return false;
    }
}
