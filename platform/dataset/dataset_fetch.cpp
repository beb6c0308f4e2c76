#include "platform/dataset/dataset.h"

#include "platform/core/day_number.h"
#include "platform/dataset/dataset_internal.h"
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
#include <string>

namespace zeq {

using namespace dataset_detail;

namespace {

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

} // namespace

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
    const bool same = sameValue(mv, lastMasterValue_) && mv.isNull() == lastMasterValue_.isNull();
    if (!force && same)
        return;
    checkBrowseMode();
    // A master read again on the same row leaves its detail on the row it stood on.
    fetch(same);
    notifyRowsReset();
}

} // namespace zeq
