#include "platform/dataset/dataset.h"

#include "platform/core/day_number.h"
#include "platform/core/format_settings.h"
#include "platform/dataset/declared_type.h"
#include "platform/dataset/single_table.h"
#include "platform/dataset/sql_params.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace zeq {
namespace {

QString lower(const QString& s) {
    return s.toLower();
}

bool isIntegerKind(FieldKind k) {
    return k == FieldKind::SmallInt || k == FieldKind::Integer || k == FieldKind::LargeInt;
}

bool isNumericVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The value of a numeric variant as a double, as QVariant::toDouble() gives it, read straight
// from the variant's storage instead of through the general conversion (locate compares many).
double numberOf(const QVariant& v) {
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

// The value of a numeric variant as QVariant::toLongLong() gives it; the integers the layer keeps
// are read straight from the variant's storage.
qint64 integerOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return *static_cast<const qlonglong*>(v.constData());
    case QMetaType::Int:
        return *static_cast<const int*>(v.constData());
    default:
        return v.toLongLong();
    }
}

// Integers from text: an optional sign and digits (blanks around allowed).
std::optional<qint64> parseInteger(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<double> parseFloat(const QString& text) {
    QString t = text.trimmed();
    t.replace(formatSettings().decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString formatFloat(double v) {
    QString t = QString::number(v, 'g', 15);
    if (formatSettings().decimalSeparator != QLatin1Char('.'))
        t.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
    return t;
}

FieldKind kindFromSqlField(const QSqlField& f, bool mysql) {
    switch (f.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldKind::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt:
        return FieldKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldKind::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldKind::Float;
    case QMetaType::QDate:
        return FieldKind::Date;
    case QMetaType::QDateTime:
        return FieldKind::DateTime;
    case QMetaType::QTime:
        return FieldKind::Time;
    case QMetaType::Bool:
        return FieldKind::Boolean;
    case QMetaType::QByteArray:
        return FieldKind::Bytes;
    case QMetaType::QString:
        // MySQL reports TEXT columns with the BLOB type codes (249 … 252).
        if (mysql && f.typeID() >= 249 && f.typeID() <= 252)
            return FieldKind::Memo;
        return mysql ? FieldKind::String : FieldKind::Unknown;
    default:
        return FieldKind::Unknown;
    }
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (isNumericVariant(a) && isNumericVariant(b))
        return numberOf(a) == numberOf(b);
    return a == b;
}

// Whether v holds a 64-bit integer that is not null (then in value), read from the variant's own
// fields: a view is sorted by such values after every post.
bool plainInteger(const QVariant& v, qint64& value) {
    const QVariant::Private& d = v.data_ptr();
    if (d.is_null || d.typeId() != QMetaType::LongLong)
        return false;
    value = *static_cast<const qlonglong*>(v.constData());
    return true;
}

int compareValues(const QVariant& a, const QVariant& b) {
    if (qint64 x, y; plainInteger(a, x) && plainInteger(b, y))
        return x < y ? -1 : (x > y ? 1 : 0);
    // Integer fields hold 64-bit integers: two of them are compared straight from their storage.
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
        const bool an = a.isNull(), bn = b.isNull();
        if (an || bn)
            return an == bn ? 0 : (an ? -1 : 1);
        const qint64 x = *static_cast<const qlonglong*>(a.constData());
        const qint64 y = *static_cast<const qlonglong*>(b.constData());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (isNumericVariant(a) && isNumericVariant(b)) {
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
            const qint64 x = integerOf(a), y = integerOf(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = numberOf(a), y = numberOf(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}

// A table name of letters, digits and underscores, not starting with a digit.
bool isPlainName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

DatabaseError notFound(const QString& ds, const QString& field) {
    return DatabaseError(QStringLiteral("%1: field '%2' not found").arg(ds, field));
}

} // namespace

bool FieldDef::isNumeric() const {
    return isIntegerKind(kind) || kind == FieldKind::Float;
}

// ---- Field -------------------------------------------------------------------------------------

const FieldDef& Field::def() const {
    return ds_->fields_.at(size_t(index_));
}

QVariant Field::value() const {
    // A stored field of the edit buffer is read as it stands: the calculated fields are made when
    // one of them is read.
    if (ds_->editingBuffer() && !ds_->fields_.at(size_t(index_)).calculated)
        return ds_->buffer_.value(index_);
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
    if (k == FieldKind::Date)
        return dayNumberToIsoDate(v.toDouble());
    if (k == FieldKind::DateTime)
        return dayNumberToIsoText(v.toDouble());
    if (k == FieldKind::Time)
        return dayNumberToIsoTime(v.toDouble());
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
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return std::llround(v.toDouble());
    if (isNumericVariant(v))
        return v.toLongLong();
    if (auto i = parseInteger(v.toString()))
        return *i;
    throw DatabaseError(
        QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(v.toString(), fieldName()));
}

int Field::asInteger() const {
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
    if (auto d = parseDayNumber(v))
        return *d;
    throw DatabaseError(
        QStringLiteral("'%1' is not a valid date and time for field '%2'").arg(v.toString(), fieldName()));
}

QDate Field::asDate() const {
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
        return timeFromDayNumber(asDateTime()).value_or(QTime()).toString(QStringLiteral("H:mm:ss"));
    default:
        return asString();
    }
}

void Field::setValue(const QVariant& v) {
    Dataset& ds = *ds_;
    const FieldDef& d = def();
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
    ds.buffer_[index_] = ds.normalize(d, v);
    ds.modified_ = true;
    // The calculated fields of the buffer are made again when something reads the buffer, not on
    // every set: a row filled field by field runs the handler once.
    ds.bufferCalcStale_ = !ds.calcFields_.empty();
    emit ds.recordChanged(index_);
}

// ---- RecordView --------------------------------------------------------------------------------

QVariant RecordView::value(const QString& field) const {
    const auto i = ds_.fieldIndex(field);
    if (!i)
        throw notFound(ds_.name_, field);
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
    return parseInteger(v.toString()).value_or(0);
}

// ---- Dataset: set-up -----------------------------------------------------------------------------

Dataset::Dataset(QString name, Connection* connection, QObject* parent)
    : QObject(parent), name_(std::move(name)), connection_(connection) {
    setObjectName(name_);
}

Dataset::~Dataset() {
    clearMaster();
}

void Dataset::setSql(const QStringList& lines) {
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
    params_[lower(name)] = value;
}

QVariant Dataset::param(const QString& name) const {
    const auto it = params_.find(lower(name));
    return it == params_.end() ? QVariant() : it->second;
}

QStringList Dataset::paramNames() const {
    return parameterNames(sqlText());
}

void Dataset::setUpdateTable(const QString& table, const QStringList& keyFields,
                             const QString& autoIncField) {
    updateTable_ = table;
    keyFields_ = keyFields;
    autoIncField_ = autoIncField;
}

Dataset::FieldOptions& Dataset::options(const QString& field) {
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
    calcFields_.push_back({field, kind, size});
}

void Dataset::setDisplayLabel(const QString& field, const QString& label) {
    options(field).label = label;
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
    indexColumns_.reset();
    if (!isOpen())
        return;
    checkBrowseMode();
    const Bookmark b = bookmark();
    rebuildView(b.isValid() ? std::optional<quint64>(b.rowId) : std::nullopt);
    notifyRowsReset();
}

void Dataset::setReadOnly(bool v) {
    if (v && (state_ == DatasetState::Edit || state_ == DatasetState::Insert))
        cancel();
    readOnly_ = v;
}

void Dataset::setMaster(Dataset* master, const QString& masterField, const QString& detailField) {
    clearMaster();
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
    if (!master)
        return;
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
    if (filtered_ && isOpen()) {
        checkBrowseMode();
        const Bookmark b = bookmark();
        rebuildView(b.isValid() ? std::optional<quint64>(b.rowId) : std::nullopt);
        notifyRowsReset();
    }
}

void Dataset::setFiltered(bool on) {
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
    if (!isOpen())
        return;
    checkBrowseMode();
    const Bookmark b = bookmark();
    rebuildView(b.isValid() ? std::optional<quint64>(b.rowId) : std::nullopt);
    notifyRowsReset();
}

// ---- Dataset: reading ----------------------------------------------------------------------------

Connection& Dataset::requireConnection() const {
    if (!connection_)
        throw DatabaseError(QStringLiteral("%1: no connection").arg(name_));
    return *connection_;
}

QString Dataset::effectiveUpdateTable() const {
    if (!updateTable_.isEmpty())
        return updateTable_;
    return singleSelectTable(sqlText());
}

QStringList Dataset::effectiveKeyFields() const {
    if (!keyFields_.isEmpty())
        return keyFields_;
    const QString table = effectiveUpdateTable();
    if (table.isEmpty() || !connection_)
        return {};
    // The primary key is part of the schema: kept with the declared types while the schema
    // version this fetch read stays.
    Connection::TableSchema* kept = nullptr;
    if (connection_->isSqlite() && schemaVersion_ >= 0) {
        const auto it = connection_->tableSchemas().find(table);
        if (it != connection_->tableSchemas().end() && it->second.version == schemaVersion_)
            kept = &it->second;
    }
    if (kept && kept->primaryKey)
        return *kept->primaryKey;
    const QSqlIndex pk = connection_->database().primaryIndex(table);
    QStringList keys;
    for (int i = 0; i < pk.count(); ++i)
        keys << pk.fieldName(i);
    if (kept)
        kept->primaryKey = keys;
    return keys;
}

std::map<QString, QString> Dataset::sqliteDeclaredTypes(const QString& table) const {
    std::map<QString, QString> out;
    schemaVersion_ = -1;
    if (table.isEmpty())
        return out;
    // The statements are kept on the connection; SQLite prepares a kept statement again by itself
    // when the schema changed. The types read last for the table (by any dataset of the
    // connection) are used again while the file's schema version stays the same.
    const auto run = [this](const QString& sql, const std::function<void(QSqlQuery&)>& row) {
        QSqlQuery* prepared = nullptr;
        try {
            prepared = &connection_->prepared(sql);
        } catch (const DatabaseError&) {
            return false;
        }
        QSqlQuery& q = *prepared;
        const bool ok = q.exec();
        if (ok)
            while (q.next())
                row(q);
        q.finish();
        return ok;
    };
    qint64 version = -1;
    if (!run(QStringLiteral("PRAGMA schema_version"),
             [&](QSqlQuery& q) { version = q.value(0).toLongLong(); }))
        version = -1;
    connection_->schemaVersionSeen(version);
    auto& kept = connection_->tableSchemas();
    schemaVersion_ = version;
    if (version >= 0)
        if (const auto it = kept.find(table); it != kept.end() && it->second.version == version)
            return it->second.declaredTypes;
    // The same rows tell the primary key: the columns marked in it, in the table's order, as the
    // driver's own primary index lists them. Taken from here only for a plain table name, which
    // the driver looks up just as this statement does.
    QStringList primaryKey;
    const bool ok = run(QStringLiteral("PRAGMA table_info(%1)").arg(connection_->quoteIdentifier(table)),
                        [&](QSqlQuery& q) {
                            out[lower(q.value(1).toString())] = q.value(2).toString();
                            if (q.value(5).toInt() != 0)
                                primaryKey << q.value(1).toString();
                        });
    std::optional<QStringList> key;
    if (ok && isPlainName(table))
        key = primaryKey;
    if (version >= 0)
        kept[table] = {version, out, key};
    else
        kept.erase(table);
    return out;
}

void Dataset::buildFields(const QSqlRecord& record, const std::map<QString, QString>& declTypes) {
    // A statement read again mostly returns the same columns: the fields made from them last time
    // (and the lookups and insert text made for those) stay.
    const bool mysqlNow = connection_->isMysql();
    if (fieldsBuiltFrom_ && fieldsBuiltFrom_->mysql == mysqlNow && fieldsBuiltFrom_->record == record &&
        fieldsBuiltFrom_->declTypes == declTypes)
        return;
    fieldsBuiltFrom_ = FieldsSource{record, declTypes, mysqlNow, {}, -1};
    fields_.clear();
    indexColumns_.reset();
    fieldIndex_.clear();
    fieldLookups_.clear();
    literalLookups_.fill({});
    lastInsert_ = {};
    const bool mysql = connection_->isMysql();
    fields_.reserve(size_t(record.count()) + calcFields_.size());
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        FieldDef d;
        d.name = f.name();
        const QString lowerName = lower(d.name);
        const auto it = declTypes.find(lowerName);
        int size = 0;
        d.kind = it != declTypes.end() ? kindFromDeclaredType(it->second, size) : kindFromSqlField(f, mysql);
        d.size = size > 0 ? size : (f.length() > 0 ? f.length() : 0);
        applyOptions(d, lowerName);
        fieldIndex_.emplace(lowerName, int(fields_.size()));
        fields_.push_back(std::move(d));
    }
    for (const auto& c : calcFields_) {
        FieldDef d;
        d.name = c.name;
        d.kind = c.kind;
        d.size = c.size;
        d.calculated = true;
        const QString lowerName = lower(d.name);
        applyOptions(d, lowerName);
        fieldIndex_.emplace(lowerName, int(fields_.size()));
        fields_.push_back(std::move(d));
    }
}

QVariant Dataset::normalize(const FieldDef& d, const QVariant& v) const {
    // Texts for text fields and 64-bit integers for integer fields (what the program sets and the
    // driver reads most) stay as they are, told from the variant's own fields.
    const QVariant::Private& p = v.data_ptr();
    if (!p.is_null) {
        const int stored = p.typeId();
        if ((stored == QMetaType::QString && (d.kind == FieldKind::String || d.kind == FieldKind::Memo)) ||
            (stored == QMetaType::LongLong && isIntegerKind(d.kind)))
            return v;
    }
    if (!v.isValid() || v.isNull())
        return QVariant();
    const auto fail = [&]() {
        return DatabaseError(
            QStringLiteral("%1: '%2' is not a valid value for field '%3'").arg(name_, v.toString(), d.name));
    };
    const int type = v.typeId();
    switch (d.kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::LargeInt:
        // The integers the program sets and the driver reads, without the general conversion.
        if (type == QMetaType::LongLong)
            return v;
        if (type == QMetaType::Int)
            return QVariant(qint64(*static_cast<const int*>(v.constData())));
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return QVariant(qint64(std::llround(v.toDouble())));
        if (isNumericVariant(v))
            return QVariant(v.toLongLong());
        if (auto i = parseInteger(v.toString()))
            return QVariant(*i);
        if (v.toString().trimmed().isEmpty())
            return QVariant();
        throw fail();
    case FieldKind::Float:
        if (isNumericVariant(v))
            return QVariant(v.toDouble());
        if (auto f = parseFloat(v.toString()))
            return QVariant(*f);
        if (v.toString().trimmed().isEmpty())
            return QVariant();
        throw fail();
    case FieldKind::Boolean:
        if (isNumericVariant(v))
            return QVariant(v.toDouble() != 0.0);
        return QVariant(v.toString().trimmed().toLower() == QLatin1String("true") ||
                        v.toString().trimmed() == QLatin1String("1"));
    case FieldKind::String:
    case FieldKind::Memo:
        if (type == QMetaType::QString)
            return v;
        return QVariant(v.toString());
    case FieldKind::Date:
    case FieldKind::DateTime: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        const auto day = parseDayNumber(v);
        if (!day)
            throw fail();
        return QVariant(d.kind == FieldKind::Date ? std::trunc(*day) : *day);
    }
    case FieldKind::Time: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        const auto day = parseDayNumber(v);
        const auto time = day ? timeFromDayNumber(*day) : std::nullopt;
        if (!time)
            throw fail();
        return QVariant(dayNumberFromTime(*time));
    }
    case FieldKind::Bytes:
        return QVariant(v.toByteArray());
    case FieldKind::Unknown:
        break;
    }
    return v;
}

QVariant Dataset::bindValue(const FieldDef& d, const QVariant& v) const {
    const bool sqlite = connection_->isSqlite();
    if (v.isNull()) {
        switch (d.kind) {
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::LargeInt:
        case FieldKind::Boolean:
            return QVariant(QMetaType::fromType<qint64>());
        case FieldKind::Float:
            return QVariant(QMetaType::fromType<double>());
        case FieldKind::Date:
            return sqlite ? QVariant(QMetaType::fromType<QString>()) : QVariant(QMetaType::fromType<QDate>());
        case FieldKind::DateTime:
            return sqlite ? QVariant(QMetaType::fromType<QString>())
                          : QVariant(QMetaType::fromType<QDateTime>());
        case FieldKind::Time:
            return sqlite ? QVariant(QMetaType::fromType<QString>()) : QVariant(QMetaType::fromType<QTime>());
        case FieldKind::Bytes:
            return QVariant(QMetaType::fromType<QByteArray>());
        default:
            return QVariant(QMetaType::fromType<QString>());
        }
    }
    switch (d.kind) {
    case FieldKind::Date:
        if (sqlite)
            return dayNumberToIsoDate(v.toDouble());
        return dateFromDayNumber(v.toDouble()).value_or(QDate());
    case FieldKind::DateTime:
        // A negative day number (a test's length, its start minus its end) keeps its sign only as a
        // number: its text would be that of the positive value with the same time of day.
        if (sqlite && v.toDouble() < 0)
            return QVariant(v.toDouble());
        if (sqlite)
            return isoDateTimeText(v.toDouble());
        return dateTimeFromDayNumber(v.toDouble()).value_or(QDateTime());
    case FieldKind::Time:
        if (sqlite)
            return dayNumberToIsoTime(v.toDouble());
        return timeFromDayNumber(v.toDouble()).value_or(QTime());
    case FieldKind::Boolean:
        return QVariant(qint64(v.toBool() ? 1 : 0));
    default:
        return v;
    }
}

QString Dataset::isoDateTimeText(double dayNumber) const {
    // The text goes through local time, so it is made again when the time zone changed.
    const char* zone = std::getenv("TZ");
    IsoTextMemo& m = isoText_;
    if (m.valid && std::bit_cast<quint64>(m.dayNumber) == std::bit_cast<quint64>(dayNumber) &&
        m.zoneSet == (zone != nullptr) && (!zone || m.zone == zone))
        return m.text;
    QString text = dayNumberToIsoText(dayNumber);
    m = {dayNumber, zone != nullptr, zone ? std::string(zone) : std::string(), text, true};
    return text;
}

void Dataset::calcRow(QVector<QVariant>& values) {
    if (calcFields_.empty())
        return;
    for (int i = 0; i < fieldCount(); ++i)
        if (fields_[size_t(i)].calculated && i < values.size())
            values[i] = QVariant();
    if (!onCalcFields_)
        return;
    QVector<QVariant>* savedTarget = calcTarget_;
    const DatasetState savedState = state_;
    calcTarget_ = &values;
    state_ = DatasetState::CalcFields;
    struct Restore {
        Dataset* ds;
        QVector<QVariant>* target;
        DatasetState state;
        ~Restore() {
            ds->calcTarget_ = target;
            ds->state_ = state;
        }
    } restore{this, savedTarget, savedState};
    onCalcFields_(*this);
}

QVariant Dataset::masterValue() const {
    if (!master_ || !master_->isOpen() || master_->isEmpty() || master_->state() == DatasetState::Insert)
        return QVariant();
    const auto i = master_->fieldIndex(masterField_);
    if (!i)
        throw notFound(master_->name(), masterField_);
    return master_->field(*i).value();
}

Dataset::Statement Dataset::fetchStatement(Connection& c) {
    // The text is made again only when the lines, the detail field or the quoting change.
    FetchText& m = fetchText_;
    const bool detail = master_ != nullptr;
    if (!m.made || m.lines != sql_ || m.detail != detail || m.detailField != detailField_ ||
        m.mysql != c.isMysql()) {
        m.lines = sql_;
        m.detail = detail;
        m.detailField = detailField_;
        m.mysql = c.isMysql();
        PositionalSql ps = toPositional(sqlText());
        m.names = std::move(ps.names);
        m.sql = detail ? QStringLiteral("SELECT * FROM (%1) zeq_detail WHERE %2 = ?")
                             .arg(ps.sql, c.quoteIdentifier(detailField_))
                       : std::move(ps.sql);
        m.made = true;
    }
    Statement st;
    st.sql = m.sql;
    for (const QString& n : m.names)
        st.values << param(n);
    if (detail)
        st.values << masterValue();
    return st;
}

void Dataset::fetch(bool keepPosition) {
    Connection& c = requireConnection();
    const QString text = sqlText();
    if (text.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("%1: command text must not be empty").arg(name_));

    std::optional<Bookmark> keep;
    int keepRecNo = current_;
    if (keepPosition && current_ >= 0)
        keep = bookmark();

    Statement st = fetchStatement(c);
    // Kept only once the rows are read: a detail that could not follow its master tries again.
    const QVariant masterKey = master_ ? st.values.constLast() : QVariant();
    const QString& sql = st.sql;
    const QVariantList& values = st.values;
    // A detail without a master key value compares its field with NULL, which no row matches: the
    // fields made for the same statement stay, and nothing is read (nor is the server asked, which
    // may be gone when the master closes).
    const bool nullDetail = master_ && masterKey.isNull() && fieldsBuiltFrom_ && fieldsBuiltFrom_->sql == sql;
    if (!(nullDetail && !c.isSqlite()))
        c.ensureOpen();

    // SQLite reports no declared column types through Qt: they come from the table's schema.
    std::map<QString, QString> declTypes;
    if (c.isSqlite())
        declTypes = sqliteDeclaredTypes(effectiveUpdateTable());
    // On SQLite the same holds under the same schema only.
    const bool noRows =
        nullDetail &&
        (!c.isSqlite() || (schemaVersion_ >= 0 && fieldsBuiltFrom_->schemaVersion == schemaVersion_));

    std::vector<Row> rows;
    if (!noRows) {
        // On SQLite the statement is kept on the connection, parsed once for the next read of the same
        // text; it is finished however the read ends, so that it holds no lock.
        std::optional<QSqlQuery> own;
        QSqlQuery* statement = nullptr;
        const auto execute = [&] {
            if (c.isSqlite()) {
                statement = &c.prepared(sql);
            } else {
                own.emplace(c.database());
                own->setForwardOnly(true);
                statement = &*own;
            }
            QSqlQuery& q = *statement;
            if (!c.isSqlite() && !q.prepare(sql)) {
                DatabaseError err = c.failure(q.lastError());
                own.reset();
                throw err;
            }
            for (int i = 0; i < values.size(); ++i)
                Connection::bind(q, i, values[i]);
            if (!q.exec()) {
                DatabaseError err = c.failure(q.lastError());
                q.finish();
                own.reset();
                throw err;
            }
        };
        if (c.isSqlite())
            execute();
        else
            c.reconnecting(execute);
        QSqlQuery& q = *statement;
        struct Finish {
            QSqlQuery* q;
            ~Finish() {
                if (q)
                    q->finish();
            }
        } finish{&q};
        if (!q.isSelect()) {
            q.finish();
            throw DatabaseError(QStringLiteral("%1: the command returns no rows").arg(name_));
        }
        const QSqlRecord record = q.record();
        buildFields(record, declTypes);
        fieldsBuiltFrom_->sql = sql;
        fieldsBuiltFrom_->schemaVersion = schemaVersion_;
        const int stored = record.count();
        while (q.next()) {
            Row r;
            r.values.resize(fieldCount());
            for (int i = 0; i < stored; ++i)
                r.values[i] = normalize(fields_[size_t(i)], q.value(i));
            r.id = nextRowId_++;
            rows.push_back(std::move(r));
        }
        if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
            throw DatabaseError(c.scrub(q.lastError().text()));
        q.finish();
        // The kept statement may be dropped by later statements on the connection (calculated-field
        // handlers may run some): it is not touched again.
        finish.q = nullptr;
    }
    if (master_)
        lastMasterValue_ = masterKey;
    resolvedKeys_ = effectiveKeyFields();
    rows_ = std::move(rows);
    insertRow_ = -1;
    for (auto& r : rows_)
        calcRow(r.values);

    current_ = -1;
    rebuildView(std::nullopt);
    if (keepPosition && keepRecNo >= 0)
        current_ = -1; // found again below, by key or else by position
    if (keep && !keep->key.isEmpty()) {
        for (size_t i = 0; i < view_.size(); ++i)
            if (keyValues(rows_[size_t(view_[i])].values) == keep->key) {
                current_ = int(i);
                break;
            }
    } else if (keepPosition && keepRecNo >= 0 && !view_.empty()) {
        current_ = std::min(keepRecNo, int(view_.size()) - 1);
    }
    if (current_ < 0 && !view_.empty())
        current_ = keepPosition && keepRecNo >= 0 ? std::min(keepRecNo, int(view_.size()) - 1) : 0;
    bof_ = current_ <= 0;
    eof_ = view_.empty();
}

QVariantList Dataset::keyValues(const QVector<QVariant>& values) const {
    QVariantList out;
    for (const QString& k : resolvedKeys_) {
        const auto i = fieldIndex(k);
        if (!i)
            return {};
        out << values.value(*i);
    }
    return out;
}

bool Dataset::accepts(int rowIndex) const {
    if (rowIndex == insertRow_)
        return true;
    const RecordView rv(*this, rowIndex);
    if (filtered_ && filter_ && !filter_(rv))
        return false;
    for (const auto& [key, p] : rowFilters_)
        if (!p(rv))
            return false;
    return true;
}

int Dataset::compareRows(const Row& a, const Row& b, const std::vector<int>& columns) const {
    static const QVariant none;
    for (const int i : columns) {
        const QVariant& x = i < a.values.size() ? a.values.at(i) : none;
        const QVariant& y = i < b.values.size() ? b.values.at(i) : none;
        if (const int c = compareValues(x, y); c != 0)
            return c;
    }
    return 0;
}

void Dataset::rebuildView(std::optional<quint64> keepRowId) {
    view_.clear();
    for (int i = 0; i < int(rows_.size()); ++i)
        if (accepts(i))
            view_.push_back(i);
    if (!indexFields_.isEmpty()) {
        QString missing;
        const std::vector<int>* found = indexColumns(&missing);
        if (!found)
            throw notFound(name_, missing);
        const std::vector<int>& columns = *found;
        const auto less = [this, &columns](int a, int b) {
            // The provisional row of an append stays at the end until it is posted.
            if (a == insertRow_ || b == insertRow_)
                return b == insertRow_ && a != insertRow_;
            return compareRows(rows_[size_t(a)], rows_[size_t(b)], columns) < 0;
        };
        // Rows kept in their order (a posted row appended after its predecessors) need no sort; a
        // stable sort would leave them as they are.
        if (!std::is_sorted(view_.begin(), view_.end(), less))
            std::stable_sort(view_.begin(), view_.end(), less);
    }
    ++viewVersion_;
    int found = -1;
    if (keepRowId)
        for (size_t i = 0; i < view_.size(); ++i)
            if (rows_[size_t(view_[i])].id == *keepRowId)
                found = int(i);
    if (found >= 0)
        current_ = found;
    else if (view_.empty())
        current_ = -1;
    else
        current_ = std::clamp(current_, 0, int(view_.size()) - 1);
    bof_ = current_ <= 0;
    eof_ = view_.empty();
}

bool Dataset::appendedRowStaysLast(int rowIndex) const {
    // The shown rows are those the view was last made of, filtered and in order, and the appended
    // row after them. Without filters every row is shown, and a view whose last row sorts after
    // the one before it is in order: a rebuild would leave it as it is.
    if (view_.empty() || view_.back() != rowIndex || current_ != int(view_.size()) - 1 ||
        view_.size() != rows_.size() || !rowFilters_.empty() || (filtered_ && filter_))
        return false;
    if (indexFields_.isEmpty() || view_.size() == 1)
        return true;
    const std::vector<int>* columns = indexColumns();
    return columns &&
           compareRows(rows_[size_t(rowIndex)], rows_[size_t(view_[view_.size() - 2])], *columns) >= 0;
}

const std::vector<int>* Dataset::indexColumns(QString* missing) const {
    if (indexColumns_)
        return &*indexColumns_;
    std::vector<int> columns;
    for (const QString& f : indexFields_) {
        const auto i = fieldIndex(f);
        if (!i) {
            if (missing)
                *missing = f;
            return nullptr;
        }
        columns.push_back(*i);
    }
    indexColumns_ = std::move(columns);
    return &*indexColumns_;
}

void Dataset::open() {
    if (isOpen())
        return;
    fetch(false);
    modified_ = false;
    setState(DatasetState::Browse);
    notify([this] {
        emit activeChanged(true);
        emit rowsReset();
        emit currentRowChanged(current_);
    });
}

void Dataset::close() {
    if (!isOpen())
        return;
    rows_.clear();
    view_.clear();
    ++viewVersion_;
    buffer_.clear();
    bufferCalcStale_ = false;
    insertRow_ = -1;
    current_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    lastMasterValue_ = QVariant();
    setState(DatasetState::Inactive);
    notify([this] {
        emit activeChanged(false);
        emit rowsReset();
        emit currentRowChanged(-1);
    });
}

void Dataset::refresh() {
    requireBrowse("refresh");
    checkBrowseMode();
    fetch(true);
    notifyRowsReset();
}

int Dataset::execSql() {
    Connection& c = requireConnection();
    const PositionalSql ps = toPositional(sqlText());
    if (ps.sql.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("%1: command text must not be empty").arg(name_));
    QVariantList values;
    for (const QString& n : ps.names)
        values << param(n);
    return c.exec(ps.sql, values);
}

void Dataset::masterMoved(bool force) {
    if (!isOpen() || !master_)
        return;
    const QVariant mv = masterValue();
    if (!force && sameValue(mv, lastMasterValue_) && mv.isNull() == lastMasterValue_.isNull())
        return;
    checkBrowseMode();
    fetch(false);
    notifyRowsReset();
}

// ---- Dataset: navigation -------------------------------------------------------------------------

void Dataset::requireBrowse(const char* what) const {
    if (!isOpen())
        throw DatabaseError(QStringLiteral("%1: cannot %2 a closed dataset").arg(name_, QLatin1String(what)));
}

void Dataset::setState(DatasetState s) {
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

void Dataset::setCurrent(int row, bool emitAlways) {
    if (row == current_ && !emitAlways)
        return;
    current_ = row;
    notify([this, row] { emit currentRowChanged(row); });
}

void Dataset::notifyRowsReset() {
    notify([this] {
        emit rowsReset();
        emit currentRowChanged(current_);
    });
}

void Dataset::followMaster(bool force) {
    Dataset* m = master_.data();
    if (!m || m->notifying_ == 0) {
        masterMoved(force);
        return;
    }
    // The master's other receivers (the grids on it) still hear of its change; the failure is
    // passed on once they have.
    try {
        masterMoved(force);
    } catch (...) {
        if (!m->deferredFailure_)
            m->deferredFailure_ = std::current_exception();
    }
}

void Dataset::first() {
    requireBrowse("move in");
    checkBrowseMode();
    setCurrent(view_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = view_.empty();
}

void Dataset::last() {
    requireBrowse("move in");
    checkBrowseMode();
    setCurrent(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
}

void Dataset::next() {
    requireBrowse("move in");
    checkBrowseMode();
    if (current_ + 1 < int(view_.size())) {
        setCurrent(current_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
        bof_ = view_.empty();
    }
}

void Dataset::prior() {
    requireBrowse("move in");
    checkBrowseMode();
    if (current_ > 0) {
        setCurrent(current_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
        eof_ = view_.empty();
    }
}

void Dataset::moveBy(int distance) {
    requireBrowse("move in");
    checkBrowseMode();
    if (view_.empty())
        return;
    const int target = std::clamp(current_ + distance, 0, int(view_.size()) - 1);
    bof_ = current_ + distance < 0;
    eof_ = current_ + distance >= int(view_.size());
    setCurrent(target);
}

void Dataset::setRecNo(int recNo) {
    requireBrowse("move in");
    checkBrowseMode();
    if (view_.empty())
        return;
    setCurrent(std::clamp(recNo - 1, 0, int(view_.size()) - 1));
    bof_ = eof_ = false;
}

bool Dataset::locate(const QString& fieldName, const QVariant& value) {
    requireBrowse("search in");
    checkBrowseMode();
    const auto fi = fieldIndex(fieldName);
    if (!fi)
        throw notFound(name_, fieldName);
    const FieldDef& d = fields_[size_t(*fi)];
    QVariant wanted;
    try {
        wanted = normalize(d, value);
    } catch (const DatabaseError&) {
        return false; // a value the field cannot hold matches no row
    }
    if (const auto row = locateByIndex(*fi, wanted)) {
        if (*row < 0)
            return false;
        setCurrent(*row);
        bof_ = eof_ = false;
        return true;
    }
    // The wanted value's forms are made once, not per row.
    const bool wantedNull = wanted.isNull();
    const bool wantedNumeric = !wantedNull && isNumericVariant(wanted);
    const double wantedNumber = wantedNumeric ? numberOf(wanted) : 0.0;
    const QString wantedText = wantedNull ? QString() : wanted.toString();
    const QVariant none;
    for (size_t i = 0; i < view_.size(); ++i) {
        const QVector<QVariant>& values = rows_[size_t(view_[i])].values;
        const QVariant& v = *fi < values.size() ? values.at(*fi) : none;
        // Integer fields hold 64-bit integers: a row of that type is compared straight from its
        // storage (a null one still matches nothing).
        if (wantedNumeric && v.typeId() == QMetaType::LongLong) {
            if (double(*static_cast<const qlonglong*>(v.constData())) == wantedNumber && !v.isNull()) {
                setCurrent(int(i));
                bof_ = eof_ = false;
                return true;
            }
            continue;
        }
        bool equal;
        if (v.isNull() || wantedNull)
            equal = v.isNull() && wantedNull;
        else if (wantedNumeric && isNumericVariant(v))
            equal = numberOf(v) == wantedNumber;
        else
            equal = v.toString() == wantedText;
        if (equal) {
            setCurrent(int(i));
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

std::optional<int> Dataset::locateByIndex(int field, const QVariant& wanted) {
    if (!isIntegerKind(fields_[size_t(field)].kind) || fields_[size_t(field)].calculated)
        return std::nullopt;
    LocateIndex& index = locateIndex_;
    if (index.field != field || index.viewVersion != viewVersion_) {
        index.field = field;
        index.viewVersion = viewVersion_;
        index.usable = true;
        index.rows.clear();
        index.firstNull = -1;
        index.rows.reserve(view_.size());
        for (size_t i = 0; i < view_.size() && index.usable; ++i) {
            const QVector<QVariant>& values = rows_[size_t(view_[i])].values;
            if (qint64 number; field < values.size() && plainInteger(values.at(field), number)) {
                // Compared as locate compares numbers: as doubles.
                index.rows.emplace_back(double(number), int(i));
            } else if (field >= values.size() || values.at(field).isNull()) {
                if (index.firstNull < 0)
                    index.firstNull = int(i);
            } else {
                index.usable = false;
            }
        }
        // Rows read in the order of their key (a bank by its numbers) are in order already.
        if (!index.usable)
            index.rows.clear();
        else if (!std::is_sorted(index.rows.begin(), index.rows.end()))
            std::sort(index.rows.begin(), index.rows.end());
    }
    if (!index.usable)
        return std::nullopt;
    // A wanted value the field holds is a 64-bit integer or null.
    if (wanted.isNull())
        return index.firstNull;
    if (!isNumericVariant(wanted))
        return std::nullopt;
    // Equal values lie together, the first shown row first.
    const double number = numberOf(wanted);
    const auto it = std::lower_bound(index.rows.begin(), index.rows.end(),
                                     std::pair<double, int>(number, std::numeric_limits<int>::min()));
    return it == index.rows.end() || it->first != number ? -1 : it->second;
}

Bookmark Dataset::bookmark() const {
    if (current_ < 0 || current_ >= int(view_.size()))
        return {};
    const Row& r = rows_[size_t(view_[size_t(current_)])];
    return {r.id, keyValues(r.values)};
}

bool Dataset::bookmarkValid(const Bookmark& b) const {
    if (!b.isValid())
        return false;
    for (int i : view_)
        if (rows_[size_t(i)].id == b.rowId)
            return true;
    return false;
}

bool Dataset::gotoBookmark(const Bookmark& b) {
    requireBrowse("move in");
    checkBrowseMode();
    if (!b.isValid())
        return false;
    for (size_t i = 0; i < view_.size(); ++i)
        if (rows_[size_t(view_[i])].id == b.rowId) {
            setCurrent(int(i));
            bof_ = eof_ = false;
            return true;
        }
    if (!b.key.isEmpty())
        for (size_t i = 0; i < view_.size(); ++i)
            if (keyValues(rows_[size_t(view_[i])].values) == b.key) {
                setCurrent(int(i));
                bof_ = eof_ = false;
                return true;
            }
    return false;
}

// ---- Dataset: editing ----------------------------------------------------------------------------

void Dataset::requireWritable() const {
    requireBrowse("modify");
    if (readOnly_)
        throw DatabaseError(QStringLiteral("%1: cannot modify a read-only dataset").arg(name_));
}

void Dataset::edit() {
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return;
    requireWritable();
    // Without a current row there is nothing to edit; it never turns into an append.
    if (current_ < 0)
        return;
    buffer_ = rows_[size_t(view_[size_t(current_)])].values;
    bufferCalcStale_ = false;
    modified_ = false;
    setState(DatasetState::Edit);
}

void Dataset::append() {
    requireWritable();
    checkBrowseMode();
    Row r;
    r.values.resize(fieldCount());
    r.id = nextRowId_++;
    rows_.push_back(std::move(r));
    insertRow_ = int(rows_.size()) - 1;
    view_.push_back(insertRow_);
    ++viewVersion_;
    // A buffer of its own, not one shared with the provisional row that the first set copies.
    buffer_ = QVector<QVariant>(fieldCount());
    // The new row's calculated fields are made when one of them is read, or when it is posted.
    bufferCalcStale_ = !calcFields_.empty();
    modified_ = false;
    current_ = int(view_.size()) - 1;
    bof_ = eof_ = false;
    setState(DatasetState::Insert);
    notifyRowsReset();
}

void Dataset::cancel() {
    if (state_ == DatasetState::Edit) {
        buffer_.clear();
        bufferCalcStale_ = false;
        modified_ = false;
        setState(DatasetState::Browse);
        notify([this] {
            emit recordChanged(-1);
            if (current_ >= 0)
                emit rowChanged(current_);
        });
    } else if (state_ == DatasetState::Insert) {
        const int removed = insertRow_;
        insertRow_ = -1;
        rows_.erase(rows_.begin() + removed);
        buffer_.clear();
        bufferCalcStale_ = false;
        modified_ = false;
        const int keep = current_;
        current_ = keep;
        rebuildView(std::nullopt);
        if (!view_.empty())
            current_ = std::clamp(keep - 1, 0, int(view_.size()) - 1);
        setState(DatasetState::Browse);
        notifyRowsReset();
    }
}

void Dataset::checkBrowseMode() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    if (modified_)
        post();
    else
        cancel();
}

void Dataset::post() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw DatabaseError(QStringLiteral("%1: dataset not in edit or insert mode").arg(name_));
    if (beforePost_)
        beforePost_(*this);
    const bool inserting = state_ == DatasetState::Insert;
    bool leftToDatabase = false;
    if (inserting)
        leftToDatabase = writeInsert();
    else
        writeUpdate();
    const int rowIndex = view_[size_t(current_)];
    Row& row = rows_[size_t(rowIndex)];
    row.values = std::move(buffer_);
    if (inserting) {
        // Only a row with fields the database filled in has values to read back.
        if (leftToDatabase)
            refreshRowFromTable(row);
        insertRow_ = -1;
    }
    calcRow(row.values);
    buffer_.clear();
    bufferCalcStale_ = false;
    modified_ = false;
    const quint64 id = row.id;
    const int before = current_;
    // A posted insert always tells that the rows changed; only an update compares the views.
    std::vector<int> oldView;
    if (!inserting)
        oldView = view_;
    if (inserting && appendedRowStaysLast(rowIndex)) {
        // What rebuildView(id) makes of it, without filtering and comparing every row again.
        ++viewVersion_;
        current_ = int(view_.size()) - 1;
        bof_ = current_ <= 0;
        eof_ = false;
    } else {
        rebuildView(id);
    }
    setState(DatasetState::Browse);
    if (view_ != oldView || inserting) {
        notifyRowsReset();
    } else {
        notify([this, before] {
            emit recordChanged(-1);
            emit rowChanged(current_);
            if (before != current_)
                emit currentRowChanged(current_);
        });
    }
}

void Dataset::writeUpdate() {
    const QString table = effectiveUpdateTable();
    if (table.isEmpty())
        throw DatabaseError(QStringLiteral("%1: no table to update").arg(name_));
    if (resolvedKeys_.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the table %2 has no key to update by").arg(name_, table));
    Connection& c = requireConnection();
    const QVector<QVariant>& old = rows_[size_t(view_[size_t(current_)])].values;
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef& d = fields_[size_t(i)];
        if (d.calculated || sameValue(old.value(i), buffer_.value(i)))
            continue;
        sets << c.quoteIdentifier(d.name) + QStringLiteral(" = ") +
                    Connection::placeholder(int(values.size()));
        values << bindValue(d, buffer_.value(i));
    }
    if (sets.isEmpty())
        return;
    QStringList where;
    for (const QString& k : resolvedKeys_) {
        const auto i = fieldIndex(k);
        if (!i)
            throw notFound(name_, k);
        where << c.quoteIdentifier(fields_[size_t(*i)].name) + QStringLiteral(" = ") +
                     Connection::placeholder(int(values.size()));
        values << bindValue(fields_[size_t(*i)], old.value(*i));
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(c.quoteIdentifier(table), sets.join(QStringLiteral(", ")),
                                 where.join(QStringLiteral(" AND ")));
    const int n = c.execNamed(sql, values);
    if (n != 1)
        throw DatabaseError(QStringLiteral("%1: the row to update was not found in %2 (changed or deleted by "
                                           "another user); %3 rows matched")
                                .arg(name_, table)
                                .arg(n));
}

bool Dataset::writeInsert() {
    const QString table = effectiveUpdateTable();
    if (table.isEmpty())
        throw DatabaseError(QStringLiteral("%1: no table to insert into").arg(name_));
    Connection& c = requireConnection();
    std::vector<int> columns;
    QVariantList values;
    int autoInc = -1;
    if (!autoIncField_.isEmpty())
        autoInc = fieldIndex(autoIncField_).value_or(-1);
    bool omitted = false;
    static const QVariant none;
    columns.reserve(size_t(fieldCount()));
    values.reserve(fieldCount());
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef& d = fields_[size_t(i)];
        if (d.calculated)
            continue;
        const QVariant& v = i < buffer_.size() ? buffer_.at(i) : none;
        if (v.isNull()) {
            omitted = omitted || i != autoInc;
            continue;
        }
        columns.push_back(i);
        values << bindValue(d, v);
    }
    // Rows of one dataset mostly fill the same columns: their statement text is made once.
    if (lastInsert_.table != table || lastInsert_.columns != columns || lastInsert_.sql.isEmpty()) {
        QStringList cols, marks;
        for (const int i : columns) {
            cols << c.quoteIdentifier(fields_[size_t(i)].name);
            marks << Connection::placeholder(int(marks.size()));
        }
        if (cols.isEmpty())
            lastInsert_.sql =
                c.isMysql() ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(c.quoteIdentifier(table))
                            : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(c.quoteIdentifier(table));
        else
            lastInsert_.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(c.quoteIdentifier(table), cols.join(QStringLiteral(", ")),
                                       marks.join(QStringLiteral(", ")));
        lastInsert_.table = table;
        lastInsert_.columns = std::move(columns);
    }
    QVariant id;
    c.execNamed(lastInsert_.sql, values, &id);
    if (autoInc >= 0 && buffer_.value(autoInc).isNull()) {
        if (id.isValid() && !id.isNull())
            buffer_[autoInc] = normalize(fields_[size_t(autoInc)], id);
        else
            omitted = true;
    }
    return omitted;
}

void Dataset::refreshRowFromTable(Row& row) {
    // Reads the inserted row back, so that values the database assigned (defaults) show.
    const QString table = effectiveUpdateTable();
    const QVariantList key = keyValues(row.values);
    if (table.isEmpty() || key.isEmpty())
        return;
    for (const QVariant& k : key)
        if (k.isNull())
            return;
    Connection& c = requireConnection();
    QStringList where;
    QVariantList values;
    for (const QString& k : resolvedKeys_) {
        const int i = *fieldIndex(k);
        where << c.quoteIdentifier(fields_[size_t(i)].name) + QStringLiteral(" = ") +
                     Connection::placeholder(int(values.size()));
        values << bindValue(fields_[size_t(i)], row.values.value(i));
    }
    QSqlQuery* prepared = nullptr;
    try {
        prepared = &c.prepared(QStringLiteral("SELECT * FROM %1 WHERE %2")
                                   .arg(c.quoteIdentifier(table), where.join(QStringLiteral(" AND "))));
    } catch (const DatabaseError&) {
        return;
    }
    QSqlQuery& q = *prepared;
    for (int i = 0; i < values.size(); ++i)
        Connection::bindNamed(q, i, values[i]);
    if (q.exec() && q.next()) {
        const QSqlRecord rec = q.record();
        for (int j = 0; j < rec.count(); ++j)
            if (const auto i = fieldIndex(rec.fieldName(j)); i && !fields_[size_t(*i)].calculated) {
                try {
                    row.values[*i] = normalize(fields_[size_t(*i)], q.value(j));
                } catch (const DatabaseError&) {
                }
            }
    }
    q.finish();
}

void Dataset::remove() {
    requireWritable();
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DatasetState::Edit)
        cancel();
    if (current_ < 0)
        throw DatabaseError(
            QStringLiteral("%1: cannot perform this operation on an empty dataset").arg(name_));
    const QString table = effectiveUpdateTable();
    if (table.isEmpty() || resolvedKeys_.isEmpty())
        throw DatabaseError(QStringLiteral("%1: no table and key to delete by").arg(name_));
    Connection& c = requireConnection();
    const int rowIndex = view_[size_t(current_)];
    const QVector<QVariant>& values = rows_[size_t(rowIndex)].values;
    QStringList where;
    QVariantList bind;
    for (const QString& k : resolvedKeys_) {
        const int i = *fieldIndex(k);
        where << c.quoteIdentifier(fields_[size_t(i)].name) + QStringLiteral(" = ") +
                     Connection::placeholder(int(bind.size()));
        bind << bindValue(fields_[size_t(i)], values.value(i));
    }
    const int n = c.execNamed(QStringLiteral("DELETE FROM %1 WHERE %2")
                                  .arg(c.quoteIdentifier(table), where.join(QStringLiteral(" AND "))),
                              bind);
    if (n != 1)
        throw DatabaseError(QStringLiteral("%1: the row to delete was not found in %2").arg(name_, table));
    rows_.erase(rows_.begin() + rowIndex);
    const int keep = current_;
    rebuildView(std::nullopt);
    current_ = view_.empty() ? -1 : std::clamp(keep, 0, int(view_.size()) - 1);
    notifyRowsReset();
}

// ---- Dataset: fields -----------------------------------------------------------------------------

std::optional<int> Dataset::fieldIndex(const QString& name) const {
    // A literal's text is not on the heap and stays where it is: its address finds its slot, and
    // comparing a text with itself is quick.
    LiteralLookup* slot = nullptr;
    if (!name.data_ptr().isMutable()) {
        const auto address = reinterpret_cast<quintptr>(name.constData());
        slot = &literalLookups_[((address >> 1) * 0x9E3779B97F4A7C15ull) >> 58];
        if (slot->text == name.constData() && slot->size == name.size() && slot->name == name)
            return slot->index < 0 ? std::nullopt : std::optional<int>(slot->index);
    }
    // Callers ask for the same few spellings again and again: each is folded once.
    int index;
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
    return Field(const_cast<Dataset*>(this), *i);
}

Field Dataset::field(int index) const {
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
    if (bufferCalcStale_) {
        bufferCalcStale_ = false;
        const_cast<Dataset*>(this)->calcRow(const_cast<QVector<QVariant>&>(buffer_));
    }
    return buffer_;
}

bool Dataset::editingBuffer() const {
    return !calcTarget_ && (state_ == DatasetState::Edit || state_ == DatasetState::Insert);
}

const QVector<QVariant>& Dataset::currentValues() const {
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
    if (row == current_ && (state_ == DatasetState::Edit || state_ == DatasetState::Insert))
        return fields_[size_t(fieldIndex)].calculated ? bufferValues().value(fieldIndex)
                                                      : buffer_.value(fieldIndex);
    return rows_[size_t(view_[size_t(row)])].values.value(fieldIndex);
}

void Dataset::setValueAt(int row, int fieldIndex, const QVariant& value) {
    if (row != current_)
        setRecNo(row + 1);
    edit();
    field(fieldIndex).setValue(value);
}

} // namespace zeq
