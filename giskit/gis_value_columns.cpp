/*
 * Stores table cells by column. Each cell has a code, and codes that carry a value keep an integer
 * packed at the column's current byte width. That integer is the value itself, an index into the
 * column's reals or dates, or a byte offset into its text bytes. While all rows share one code, a
 * column keeps just that code and a row count. Overwritten texts stay behind as dead bytes that
 * storeText compacts later. set maps variants onto these stores, and get rebuilds variants from
 * cells.
 */
#include "giskit/gis_value_columns.h"

#include "giskit/gis_text_bytes.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// An empty text that is not a null one, as a text of no characters is stored.
QString emptyText() {
    return QStringLiteral("");
}

// v as the integer it is exactly, when it is one (not -0.0, which would read back as 0.0).
bool wholeNumber(double v, int64_t& out) {
    // A NaN fails the range test. The value 3.0 gives 3 and is stored inline; 2.5 and -0.0 are
    // refused and go to the reals list.
    if (!(v >= -9.2e18 && v <= 9.2e18) || v != std::trunc(v) || (v == 0 && std::signbit(v)))
        return false;
    out = int64_t(v);
    return true;
}

// Appends v to bytes as gistext::at reads it.
void appendText(std::vector<uint8_t, GisBigAllocator<uint8_t>>& bytes, const QString& v) {
    // The text is appended at the current end of the buffer; that offset becomes the cell's
    // integer.
    const gistext::Form f = gistext::formOf(v);
    const size_t at = bytes.size();
    bytes.resize(at + f.bytes);
    gistext::put(bytes.data() + at, v, f);
}

} // namespace

void GisValueColumns::Column::putIntegerElsewhere(size_t row, int64_t v) {
    // Every stored row is rewritten at the new width, in a new array of rows * need bytes.
    if (const uint8_t need = widthOf(v); need > width) {
        // Widen every row stored so far; this happens at most three times per column.
        const size_t rows = width ? ints.size() / width : 0;
        Array<uint8_t> wider(rows * need);
        for (size_t r = 0; r < rows; ++r) {
            const int64_t x = integer(r);
            std::memcpy(wider.data() + r * need, &x, need); // little-endian: the low bytes
        }
        ints = std::move(wider);
        width = need;
    }
    assert(widthOf(v) <= width);
    const size_t at = row * width;
    // Rows past the stored end are zero-filled by the resize.
    if (ints.size() < at + width)
        ints.resize(at + width);
    std::memcpy(ints.data() + at, &v, width);
}

void GisValueColumns::Column::setCodeElsewhere(size_t row, Code code) {
    // A first code is adopted as the shared one. Repeating it at or just past the run extends the
    // run, and a Null past its end needs nothing. Otherwise the run is expanded: with 5 True rows,
    // writing False at row 2 gives five True codes, then row 2 becomes False.
    if (uniform()) {
        if (sameRows == 0)
            same = code;
        if (code == same && row <= sameRows) {
            sameRows = std::max(sameRows, row + 1);
            return;
        }
        if (code == Null && row >= sameRows)
            return;                   // reads as null already
        codes.assign(sameRows, same); // rows of more than one code from now on
    }
    if (codes.size() == row)
        codes.push_back(code); // the next row, as a read fills a column
    else {
        // Skipped rows between the old end and this row read as Null.
        if (codes.size() < row)
            codes.resize(row + 1, Null);
        codes[row] = code;
    }
}

void GisValueColumns::store(size_t row, size_t field, Code code, int64_t v) {
    Column& c = columnFor(field);
    // The old text's bytes are counted as dead before the cell is overwritten; the new text was
    // already appended by storeText.
    if (!c.textBytes.empty() && c.code(row) == String) // a column without texts has no String rows
        c.deadTextBytes += gistext::at(c.textBytes.data() + c.integer(row)).bytes;
    assert(code < CodeCount && (carries(code) || v == 0));
    if (carries(code))
        c.putInteger(row, v);
    c.setCode(row, code);
}

template <class List, class T>
void GisValueColumns::storeEntry(size_t row, size_t field, Code code, List Column::*list, const T& v) {
    Column& c = columnFor(field);
    List& entries = c.*list;
    // Over a value of the same kind in place, else a new entry.
    size_t i = entries.size();
    // Writing the same kind over a cell reuses its slot, so repeated writes to one row do not grow
    // the list.
    if (c.code(row) == code)
        i = size_t(c.integer(row));
    else
        entries.emplace_back();
    assert(i < entries.size());
    entries[i] = v;
    store(row, field, code, int64_t(i));
}

void GisValueColumns::setFloat(size_t row, size_t field, double v) {
    int64_t whole = 0;
    // Whole values go inline, with no reals entry; get turns WholeFloat back into a double.
    if (wholeNumber(v, whole)) {
        store(row, field, WholeFloat, whole);
        return;
    }
    storeEntry(row, field, Float, &Column::reals, v);
}

void GisValueColumns::setString(size_t row, size_t field, const QString& v) {
    if (v.isEmpty()) {
        // Null and empty texts keep no bytes; only their code tells them apart.
        store(row, field, v.isNull() ? NullText : EmptyText, 0);
        return;
    }
    storeText(row, field, v);
}

void GisValueColumns::storeText(size_t row, size_t field, const QString& v) {
    Column& c = columnFor(field);
    const size_t at = c.textBytes.size();
    appendText(c.textBytes, v);
    store(row, field, String, int64_t(at));
    // Compaction runs only past 64 KiB of dead bytes and when more than half the buffer is dead.
    // For example, 100000 dead bytes in 150000 triggers it.
    if (c.deadTextBytes > 65536 && c.deadTextBytes * 2 > c.textBytes.size())
        compactTexts(c);
}

void GisValueColumns::compactTexts(Column& c) {
    Array<uint8_t> kept;
    kept.reserve(c.textBytes.size() - c.deadTextBytes);
    // Live texts are copied in row order, so each new offset is no larger than the old one.
    for (size_t r = 0; r < c.rows(); ++r) {
        if (c.code(r) != String)
            continue;
        const uint8_t* from = c.textBytes.data() + c.integer(r);
        const size_t at = kept.size();
        kept.insert(kept.end(), from, from + gistext::at(from).bytes);
        c.putInteger(r, int64_t(at)); // never wider than the offset it replaces
    }
    c.textBytes = std::move(kept);
    c.deadTextBytes = 0;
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
    case Kind::Date:
        storeEntry(row, field, Date, &Column::dates, v.toDateTime());
        return;
    }
}

TGIS_Variant::Kind GisValueColumns::kindAt(size_t row, size_t field) const {
    return rowOf(cell(row, field).code).kind;
}

// A code of the table without its case here does not compile.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
TGIS_Variant GisValueColumns::get(size_t row, size_t field) const {
    // WholeFloat comes back as a double, not an integer, so the Float kind survives storage.
    const Cell x = cell(row, field);
    switch (x.code) {
    case Null:
        return TGIS_Variant::Null();
    case Unassigned:
        return {};
    case False:
    case True:
        return TGIS_Variant(x.code == True);
    case Integer:
        return TGIS_Variant(x.v);
    case WholeFloat:
        return TGIS_Variant(double(x.v));
    case Float:
        return TGIS_Variant(x.c->reals[size_t(x.v)]);
    case String:
    case NullText:
    case EmptyText:
        return TGIS_Variant(text(x));
    case Date:
        return TGIS_Variant(x.c->dates[size_t(x.v)]);
    case CodeCount:
        break;
    }
    assert(false);
    return TGIS_Variant::Null();
}
#pragma GCC diagnostic pop

QString GisValueColumns::text(const Cell& x) {
    // NullText gives a null QString, and EmptyText gives an empty but non-null one.
    if (x.code != String)
        return x.code == EmptyText ? emptyText() : QString();
    QString s;
    readText(x, s);
    return s;
}

void GisValueColumns::readText(const Cell& x, QString& out) {
    gistext::read(gistext::at(x.c->textBytes.data() + x.v), out);
}

void GisValueColumns::copyRow(size_t row, const GisValueColumns& from, size_t fromRow) {
    // Covers the wider of the two column sets. A cell that is Null on both sides is left as it is.
    const size_t n = std::max(columns_.size(), from.columns_.size());
    for (size_t f = 0; f < n; ++f) {
        if (from.cell(fromRow, f).code == Null && cell(row, f).code == Null)
            continue; // nothing to write over
        set(row, f, from.get(fromRow, f));
    }
}

bool GisValueColumns::readFloat(size_t row, size_t field, double& out) const {
    const Cell x = cell(row, field);
    // Reals come from the list; whole codes read inline, with True as 1.0.
    if (rowOf(x.code).payload == Payload::Real)
        out = x.c->reals[size_t(x.v)];
    else if (whole(x.code))
        out = x.code == True ? 1.0 : double(x.v);
    else
        return false;
    return true;
}

bool GisValueColumns::readString(size_t row, size_t field, QString& out) const {
    const Cell x = cell(row, field);
    if (!textual(x.code))
        return false;
    // Null counts as a text here and reads as an empty string.
    if (x.code == Null)
        out.clear();
    else if (x.code == String)
        readText(x, out);
    else
        out = text(x);
    return true;
}

bool GisValueColumns::readStringEmpty(size_t row, size_t field, bool& empty) const {
    const Cell x = cell(row, field);
    if (!textual(x.code))
        return false;
    // No bytes are read: a stored String is never empty, because empty texts are kept only as
    // codes.
    empty = x.code != String; // a text of no characters is kept as its code
    return true;
}
