/*
 * Reads, converts and writes field values, and sets up a Dataset's SQL, parameters, field options,
 * master and filters. Field reads from the edit buffer, from the row a calculation handler is
 * filling, or from the current shown row, and converts by the field's kind; setValue writes only
 * into the buffer or into that handler row. Option setters record by lower-case name and also
 * patch an existing FieldDef. Order and filter setters on an open dataset post any edit, rebuild
 * the view around the current row's id and emit rowsReset. fieldIndex tries a per-literal slot,
 * then a per-spelling hash, then the case-insensitive map.
 */
#include "platform/dataset/dataset.h"

#include "platform/core/day_number.h"
#include "platform/core/format_settings.h"
#include "platform/dataset/dataset_internal.h"
#include "platform/dataset/sql_params.h"

#include <cmath>
#include <optional>

namespace zeq {

using namespace dataset_detail;

namespace {

// Fifteen significant digits keep binary noise out: 0.1 gives "0.1", not "0.10000000000000001".
// With ',' as the separator, 2.5 gives "2,5".
QString formatFloat(double v) {
    QString t = QString::number(v, 'g', 15);
    if (formatSettings().decimalSeparator != QLatin1Char('.'))
        t.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
    return t;
}

} // namespace

bool FieldDef::isNumeric() const {
    return isIntegerKind(kind) || kind == FieldKind::Float;
}

// ---- Field -------------------------------------------------------------------------------------

const FieldDef& Field::def() const {
    // at() checks the index against fields_, which a later fetch can rebuild after this Field was
    // made.
    return ds_->fields_.at(size_t(index_));
}

QVariant Field::value() const {
    // A stored field of the edit buffer is read as it stands: the calculated fields are made when
    // one of them is read.
    if (ds_->editingBuffer() && !ds_->fields_.at(size_t(index_)).calculated)
        return ds_->buffer_.value(index_);
    // A row shorter than fields_ yields null for the missing columns instead of reading past its
    // end.
    const auto& values = ds_->currentValues();
    return index_ < values.size() ? values[index_] : QVariant();
}

bool Field::isNull() const {
    return value().isNull();
}

QString Field::asString() const {
    const QVariant v = value();
    if (v.isNull())
        return {};
    const FieldKind k = def().kind;
    // Date kinds come first because their day numbers are doubles and would otherwise be printed
    // as numbers.
    if (k == FieldKind::Date)
        return dayNumberToIsoDate(v.toDouble());
    if (k == FieldKind::DateTime)
        return dayNumberToIsoText(v.toDouble());
    if (k == FieldKind::Time)
        return dayNumberToIsoTime(v.toDouble());
    // A double held in a field of another kind is also printed with the program's separator.
    if (k == FieldKind::Float || v.typeId() == QMetaType::Double)
        return formatFloat(v.toDouble());
    if (k == FieldKind::Boolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

qint64 Field::asLargeInt() const {
    const QVariant v = value();
    if (v.isNull())
        return 0;
    // Doubles round to nearest, halves away from zero: 2.5 gives 3, -2.5 gives -3.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return std::llround(v.toDouble());
    if (isNumericVariant(v))
        return v.toLongLong();
    // Text that parseInteger rejects throws, naming the value and field, instead of giving 0.
    if (auto i = parseInteger(v.toString()))
        return *i;
    throw DatabaseError(
        QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(v.toString(), fieldName()));
}

int Field::asInteger() const {
    // Narrowed from asLargeInt, so rounding, parsing and errors are the same.
    return static_cast<int>(asLargeInt());
}

double Field::asFloat() const {
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (isNumericVariant(v))
        return v.toDouble();
    if (auto d = parseFloat(v.toString()))
        return *d;
    throw DatabaseError(QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                            .arg(v.toString(), fieldName()));
}

// Never throws: after trimming and lower-casing only "true" and "1" are true, so " TRUE " is true
// and "yes" is false.
bool Field::asBoolean() const {
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (isNumericVariant(v))
        return v.toDouble() != 0.0;
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1");
}

double Field::asDateTime() const {
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    // Whatever parseDayNumber cannot read throws rather than becoming day 0.
    if (auto d = parseDayNumber(v))
        return *d;
    throw DatabaseError(
        QStringLiteral("'%1' is not a valid date and time for field '%2'").arg(v.toString(), fieldName()));
}

QDate Field::asDate() const {
    // NULL is checked first so it gives an invalid date rather than the date of day 0; a day
    // number that cannot be converted also gives an invalid date.
    if (isNull())
        return {};
    return dateFromDayNumber(asDateTime()).value_or(QDate());
}

QDateTime Field::asQDateTime() const {
    if (isNull())
        return {};
    return dateTimeFromDayNumber(asDateTime()).value_or(QDateTime());
}

QString Field::displayText() const {
    if (isNull())
        return {};
    switch (def().kind) {
    case FieldKind::Date:
        return asDate().toString(QStringLiteral("d.M.yyyy"));
    case FieldKind::DateTime:
        return asQDateTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    case FieldKind::Time:
        // A time shows only the time of day of its day number, as "H:mm:ss".
        return timeFromDayNumber(asDateTime()).value_or(QTime()).toString(QStringLiteral("H:mm:ss"));
    default:
        return asString();
    }
}

void Field::setValue(const QVariant& v) {
    Dataset& ds = *ds_;
    const FieldDef& d = def();
    // A calculated field can be written only while its handler runs, that is in state CalcFields
    // with calcTarget_ pointing at the row being filled.
    if (d.calculated) {
        if (ds.state_ != DatasetState::CalcFields || !ds.calcTarget_)
            throw DatabaseError(QStringLiteral("%1: field '%2' cannot be modified").arg(ds.name_, d.name));
        (*ds.calcTarget_)[index_] = ds.normalize(d, v);
        return;
    }
    if (ds.state_ != DatasetState::Edit && ds.state_ != DatasetState::Insert)
        throw DatabaseError(QStringLiteral("%1: dataset not in edit or insert mode").arg(ds.name_));
    if (d.readOnly)
        throw DatabaseError(QStringLiteral("%1: field '%2' cannot be modified").arg(ds.name_, d.name));
    // Values are normalized for the field's kind before they are stored, so readers see one
    // representation.
    ds.buffer_[index_] = ds.normalize(d, v);
    ds.modified_ = true;
    // The calculated fields of the buffer are made again when something reads the buffer, not on
    // every set: a row filled field by field runs the handler once.
    ds.bufferCalcStale_ = !ds.calcFields_.empty();
    // The signal comes after the buffer and modified_ are updated, so receivers read the new
    // value.
    emit ds.recordChanged(index_);
}

// ---- RecordView --------------------------------------------------------------------------------

QVariant RecordView::value(const QString& field) const {
    // Looks the name up through the dataset's case-insensitive index, throwing when no field has
    // it.
    const auto i = ds_.fieldIndex(field);
    if (!i)
        throw notFound(ds_.name_, field);
    // row_ indexes rows_, not the shown view, and the edit buffer is ignored: predicates see
    // stored values.
    const auto& values = ds_.rows_.at(size_t(row_)).values;
    return *i < values.size() ? values[*i] : QVariant();
}

QString RecordView::asString(const QString& field) const {
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

qint64 RecordView::asInteger(const QString& field) const {
    const QVariant v = value(field);
    if (v.isNull())
        return 0;
    if (isNumericVariant(v))
        return v.toLongLong();
    // Unlike Field::asLargeInt, text that is no integer gives 0 instead of throwing, so a
    // predicate does not fail on bad data.
    return parseInteger(v.toString()).value_or(0);
}

// ---- Dataset: set-up -----------------------------------------------------------------------------

Dataset::Dataset(QString name, Connection* connection, QObject* parent)
    : QObject(parent), name_(std::move(name)), connection_(connection) {
    setObjectName(name_);
}

Dataset::~Dataset() {
    // Drops the connections to the master's signals and the master pointer.
    clearMaster();
}

void Dataset::setSql(const QStringList& lines) {
    // An open dataset closes first, so its rows never belong to a statement other than sql_.
    if (isOpen())
        close();
    sql_ = lines;
}

void Dataset::addSql(const QString& line) {
    if (isOpen())
        close();
    sql_ << line;
}

void Dataset::setParam(const QString& name, const QVariant& value) {
    // Stored under the lower-case name, so ":Test" and ":test" share one value; it is bound at the
    // next run.
    params_[lower(name)] = value;
}

QVariant Dataset::param(const QString& name) const {
    const auto it = params_.find(lower(name));
    return it == params_.end() ? QVariant() : it->second;
}

QStringList Dataset::paramNames() const {
    // The names come from the statement text, not from the values set with setParam.
    return parameterNames(sqlText());
}

void Dataset::setUpdateTable(const QString& table, const QStringList& keyFields,
                             const QString& autoIncField) {
    // Only stored; nothing open is re-read.
    updateTable_ = table;
    keyFields_ = keyFields;
    autoIncField_ = autoIncField;
}

Dataset::FieldOptions& Dataset::options(const QString& field) {
    // Forgetting what the fields were built from makes the next fetch build them anew with this
    // option; operator[] creates an empty entry on first use.
    fieldsBuiltFrom_.reset();
    return options_[lower(field)];
}

void Dataset::setFieldKind(const QString& field, FieldKind kind, int size) {
    auto& o = options(field);
    o.kind = kind;
    o.size = size;
}

void Dataset::addCalcField(const QString& field, FieldKind kind, int size) {
    fieldsBuiltFrom_.reset();
    // Calculated fields keep the order of these calls; a repeated name is not checked.
    calcFields_.push_back({field, kind, size});
}

void Dataset::setDisplayLabel(const QString& field, const QString& label) {
    options(field).label = label;
    // An open dataset gets the change on its live FieldDef at once, without a reopen.
    if (auto i = fieldIndex(field))
        fields_[size_t(*i)].displayLabel = label;
}

void Dataset::setFieldVisible(const QString& field, bool visible) {
    options(field).visible = visible;
    if (auto i = fieldIndex(field))
        fields_[size_t(*i)].visible = visible;
}

void Dataset::setFieldReadOnly(const QString& field, bool readOnly) {
    options(field).readOnly = readOnly;
    if (auto i = fieldIndex(field))
        fields_[size_t(*i)].readOnly = readOnly;
}

void Dataset::setFieldAlignment(const QString& field, Qt::Alignment alignment) {
    options(field).alignment = alignment;
    if (auto i = fieldIndex(field))
        fields_[size_t(*i)].alignment = alignment;
}

void Dataset::setFieldCheckBox(const QString& field, bool checkBox) {
    options(field).checkBox = checkBox;
    if (auto i = fieldIndex(field))
        fields_[size_t(*i)].checkBox = checkBox;
}

void Dataset::applyOptions(FieldDef& def, const QString& lowerName) const {
    const auto it = options_.find(lowerName);
    if (it == options_.end())
        return;
    const FieldOptions& o = it->second;
    // Size applies only with a kind and only when positive: setFieldKind(f, FieldKind::String)
    // keeps the size from the driver.
    if (o.kind) {
        def.kind = *o.kind;
        if (o.size > 0)
            def.size = o.size;
    }
    if (o.label)
        def.displayLabel = *o.label;
    if (o.visible)
        def.visible = *o.visible;
    if (o.readOnly)
        def.readOnly = *o.readOnly;
    if (o.checkBox)
        def.checkBox = *o.checkBox;
    if (o.alignment)
        def.alignment = *o.alignment;
}

void Dataset::setIndexFieldNames(const QStringList& fields) {
    indexFields_ = fields;
    // Cached columns are dropped because they were looked up by the old names.
    indexColumns_.reset();
    if (!isOpen())
        return;
    checkBrowseMode();
    const Bookmark b = bookmark();
    // Without a current row the bookmark is invalid and no row id is kept.
    rebuildView(b.isValid() ? std::optional<quint64>(b.rowId) : std::nullopt);
    notifyRowsReset();
}

void Dataset::setReadOnly(bool v) {
    // Turning read-only on discards a pending edit or insert instead of posting it.
    if (v && (state_ == DatasetState::Edit || state_ == DatasetState::Insert))
        cancel();
    readOnly_ = v;
}

void Dataset::setMaster(Dataset* master, const QString& masterField, const QString& detailField) {
    // Clearing first keeps repeated calls from stacking signal connections on a master.
    clearMaster();
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
    if (!master)
        return;
    // Moves and single-row changes of the master pass false; resets of its rows and opening or
    // closing pass true.
    masterConnections_.push_back(
        connect(master, &Dataset::currentRowChanged, this, [this](int) { followMaster(false); }));
    masterConnections_.push_back(
        connect(master, &Dataset::rowChanged, this, [this](int) { followMaster(false); }));
    masterConnections_.push_back(connect(master, &Dataset::rowsReset, this, [this] { followMaster(true); }));
    masterConnections_.push_back(
        connect(master, &Dataset::activeChanged, this, [this](bool) { followMaster(true); }));
}

void Dataset::clearMaster() {
    for (const auto& c : masterConnections_)
        disconnect(c);
    masterConnections_.clear();
    master_ = nullptr;
}

void Dataset::setFilter(Predicate p) {
    filter_ = std::move(p);
    // The view is rebuilt only when the new filter takes effect now; otherwise it waits for
    // setFiltered.
    if (filtered_ && isOpen()) {
        checkBrowseMode();
        const Bookmark b = bookmark();
        rebuildView(b.isValid() ? std::optional<quint64>(b.rowId) : std::nullopt);
        notifyRowsReset();
    }
}

void Dataset::setFiltered(bool on) {
    // Setting the same value returns early, with no rebuild and no signal.
    if (filtered_ == on)
        return;
    filtered_ = on;
    if (!isOpen())
        return;
    checkBrowseMode();
    const Bookmark b = bookmark();
    rebuildView(b.isValid() ? std::optional<quint64>(b.rowId) : std::nullopt);
    notifyRowsReset();
}

void Dataset::setRowFilter(const QString& key, Predicate p) {
    if (p)
        rowFilters_[key] = std::move(p);
    else
        rowFilters_.erase(key);
    // Row filters apply even when not filtered, so the rebuild does not depend on filtered_.
    if (!isOpen())
        return;
    checkBrowseMode();
    const Bookmark b = bookmark();
    rebuildView(b.isValid() ? std::optional<quint64>(b.rowId) : std::nullopt);
    notifyRowsReset();
}

// ---- Dataset: fields -----------------------------------------------------------------------------

std::optional<int> Dataset::fieldIndex(const QString& name) const {
    // A literal's text is not on the heap and stays where it is: its address finds its slot, and
    // comparing a text with itself is quick.
    LiteralLookup* slot = nullptr;
    // Only text that is not heap-owned, as from a literal, stays at one address for the run, so
    // its address can identify it.
    if (!name.data_ptr().isMutable()) {
        const auto address = reinterpret_cast<quintptr>(name.constData());
        // The address times a 64-bit multiplier, shifted right by 58, leaves its top 6 bits, a
        // slot 0..63 for the 64 entries.
        slot = &literalLookups_[((address >> 1) * 0x9E3779B97F4A7C15ull) >> 58];
        // Pointer, size and text must all match, so a slot left by another literal fails and falls
        // through to the slower look-ups.
        if (slot->text == name.constData() && slot->size == name.size() && slot->name == name)
            return slot->index < 0 ? std::nullopt : std::optional<int>(slot->index);
    }
    // Callers ask for the same few spellings again and again: each is folded once.
    int index;
    // Keyed by the exact spelling: "Name" and "NAME" get entries of their own that map to one
    // index; a miss is stored as -1 too.
    if (const auto seen = fieldLookups_.constFind(name); seen != fieldLookups_.cend()) {
        index = *seen;
    } else {
        const auto it = fieldIndex_.find(name);
        index = it == fieldIndex_.end() ? -1 : it->second;
        fieldLookups_.insert(name, index);
    }
    if (slot)
        *slot = {name.constData(), name.size(), name, index};
    return index < 0 ? std::nullopt : std::optional<int>(index);
}

QStringList Dataset::fieldNames() const {
    QStringList out;
    for (const auto& f : fields_)
        out << f.name;
    return out;
}

Field Dataset::field(const QString& name) const {
    const auto i = fieldIndex(name);
    if (!i)
        throw notFound(name_, name);
    // Field may set values, so it takes a non-const dataset.
    return Field(const_cast<Dataset*>(this), *i);
}

Field Dataset::field(int index) const {
    // Unlike valueAt, an index out of range throws.
    if (index < 0 || index >= fieldCount())
        throw DatabaseError(QStringLiteral("%1: field index %2 out of range").arg(name_).arg(index));
    return Field(const_cast<Dataset*>(this), index);
}

std::optional<Field> Dataset::findField(const QString& name) const {
    const auto i = fieldIndex(name);
    if (!i)
        return std::nullopt;
    return Field(const_cast<Dataset*>(this), *i);
}

const QVector<QVariant>& Dataset::bufferValues() const {
    // The calculation runs on read only when a set happened since the last one, so filling many
    // fields runs the handler once.
    if (bufferCalcStale_) {
        bufferCalcStale_ = false;
        const_cast<Dataset*>(this)->calcRow(const_cast<QVector<QVariant>&>(buffer_));
    }
    return buffer_;
}

bool Dataset::editingBuffer() const {
    // While calcTarget_ is set the handler is filling a row and reads must go to that row, not the
    // buffer.
    return !calcTarget_ && (state_ == DatasetState::Edit || state_ == DatasetState::Insert);
}

const QVector<QVariant>& Dataset::currentValues() const {
    // Returned when there is no current row, so the reference stays valid and every index reads as
    // null.
    static const QVector<QVariant> none;
    if (calcTarget_)
        return *calcTarget_;
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return bufferValues();
    if (current_ >= 0 && current_ < int(view_.size()))
        return rows_[size_t(view_[size_t(current_)])].values;
    return none;
}

QVariant Dataset::valueAt(int row, int fieldIndex) const {
    if (row < 0 || row >= int(view_.size()) || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    // The current row while editing shows the buffer; only calculated fields go through
    // bufferValues and may run the handler.
    if (row == current_ && (state_ == DatasetState::Edit || state_ == DatasetState::Insert))
        return fields_[size_t(fieldIndex)].calculated ? bufferValues().value(fieldIndex)
                                                      : buffer_.value(fieldIndex);
    return rows_[size_t(view_[size_t(row)])].values.value(fieldIndex);
}

void Dataset::setValueAt(int row, int fieldIndex, const QVariant& value) {
    // setRecNo is 1-based, so shown row 3 becomes setRecNo(4); a move while editing posts the
    // pending edit first.
    if (row != current_)
        setRecNo(row + 1);
    edit();
    field(fieldIndex).setValue(value);
}

} // namespace zeq
