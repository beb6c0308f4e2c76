#pragma once
// A dataset over one SQL statement of a Connection: the rows are fetched whole into memory, and a
// current row moves over them. Editing works on a copy of the current row (state Edit) or on a new
// row (state Insert); post() writes it at once with bound values (auto-commit, no cached updates)
// into the update table, by its key. Before-post hooks may change fields; calculated fields are
// filled by a handler for every row. Local order, filter predicates, one or more named parameters
// (":test"), master-detail (also across two connections), locate and bookmarks work on the rows in
// memory.
//
// Field values follow the platform's conventions: reading NULL as an integer gives 0, as text "";
// date and date-time fields hold day numbers (platform/core/day_number.h); field names match
// without regard to case.
#include "platform/dataset/connection.h"
#include "platform/dataset/database_error.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zeq {

enum class FieldKind {
    Unknown,
    Boolean,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    String,
    Memo,
    Date,
    DateTime,
    Time, // a time of day, held as the fraction of day 0
    Bytes
};
enum class DatasetState { Inactive, Browse, Edit, Insert, CalcFields };

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Unknown;
    int size = 0;
    QString displayLabel; // empty: the name is the label
    bool visible = true;  // shown by grids bound to the dataset
    bool readOnly = false;
    bool calculated = false;
    bool checkBox = false;        // grids show the value as a check box (checked for non-zero)
    Qt::Alignment alignment = {}; // empty: numbers right, the rest left
    QString label() const { return displayLabel.isEmpty() ? name : displayLabel; }
    bool isNumeric() const;
};

class Dataset;

// A field of a dataset's current row (the edit buffer while editing).
class Field {
public:
    Field(Dataset* dataset, int index) : ds_(dataset), index_(index) {}
    int index() const { return index_; }
    const FieldDef& def() const;
    const QString& fieldName() const { return def().name; }
    QString displayLabel() const { return def().label(); }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    double asDateTime() const; // day number; 0 for NULL
    QDate asDate() const;      // invalid for NULL
    QDateTime asQDateTime() const;
    // The text grids show: numbers with the program's decimal separator, dates "d.M.yyyy",
    // date-times "d.M.yyyy H:mm:ss".
    QString displayText() const;

    // Only in the states Edit and Insert (calculated fields: in their handler). Throws DatabaseError.
    void setValue(const QVariant& v);
    void setAsString(const QString& v) { setValue(v); }
    void setAsInteger(int v) { setValue(v); }
    void setAsLargeInt(qint64 v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDateTime(double dayNumber) { setValue(dayNumber); }
    void clear() { setValue(QVariant()); }

private:
    Dataset* ds_;
    int index_;
};

// Read-only access to one row, for filter predicates.
class RecordView {
public:
    RecordView(const Dataset& ds, int rowIndex) : ds_(ds), row_(rowIndex) {}
    QVariant value(const QString& field) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }
    QString asString(const QString& field) const;
    qint64 asInteger(const QString& field) const;

private:
    const Dataset& ds_;
    int row_;
};

// A position that survives moves (and, through the key values, a refresh).
struct Bookmark {
    quint64 rowId = 0;
    QVariantList key;
    bool isValid() const { return rowId != 0; }
};

class Dataset : public QObject {
    Q_OBJECT
public:
    using Hook = std::function<void(Dataset&)>;
    using Predicate = std::function<bool(const RecordView&)>;

    explicit Dataset(QString name, Connection* connection = nullptr, QObject* parent = nullptr);
    ~Dataset() override;

    const QString& name() const { return name_; }
    void setConnection(Connection* c) {
        connection_ = c;
        lastInsert_ = {}; // its quoting was that of the old connection
    }
    Connection* connection() const { return connection_; }

    // SQL as lines; the statement is the lines joined with "\n".
    void setSql(const QStringList& lines);
    void clearSql() { setSql({}); }
    void addSql(const QString& line);
    const QStringList& sql() const { return sql_; }
    QString sqlText() const { return sql_.join(QLatin1Char('\n')); }

    // Named parameters of the SQL (":name"); values are bound when the statement runs.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    QStringList paramNames() const;

    // The table that post() and remove() write, its key fields and the auto-increment field whose
    // value the database assigns on insert. Without a key the primary key of the table is used.
    void setUpdateTable(const QString& table, const QStringList& keyFields = {},
                        const QString& autoIncField = {});
    const QString& updateTable() const { return updateTable_; }
    QStringList keyFields() const { return keyFields_; }

    // Field options, by name; kept over close and open.
    void setFieldKind(const QString& field, FieldKind kind, int size = 0);
    void addCalcField(const QString& field, FieldKind kind, int size = 0);
    void setDisplayLabel(const QString& field, const QString& label);
    void setFieldVisible(const QString& field, bool visible);
    void setFieldReadOnly(const QString& field, bool readOnly);
    void setFieldAlignment(const QString& field, Qt::Alignment alignment);
    void setFieldCheckBox(const QString& field, bool checkBox);

    // Local order by these fields (ascending, NULL first); empty: the statement's order.
    void setIndexFieldNames(const QStringList& fields);
    const QStringList& indexFieldNames() const { return indexFields_; }

    void setReadOnly(bool v);
    bool isReadOnly() const { return readOnly_; }

    // The detail follows the master's current row: it holds the rows whose detailField equals the
    // master's masterField, read anew (with the value bound) whenever that value changes.
    void setMaster(Dataset* master, const QString& masterField, const QString& detailField);
    void clearMaster();
    Dataset* master() const { return master_.data(); }

    void setBeforePost(Hook h) { beforePost_ = std::move(h); }
    void setOnCalcFields(Hook h) { onCalcFields_ = std::move(h); }

    // The filter of setFilter applies while filtered() is on; row filters (the grids' filter rows)
    // apply always. A row is shown when every predicate accepts it.
    void setFilter(Predicate p);
    void setFiltered(bool on);
    bool isFiltered() const { return filtered_; }
    void setRowFilter(const QString& key, Predicate p); // an empty predicate removes it

    void open();
    void close();
    bool isOpen() const { return state_ != DatasetState::Inactive; }
    bool active() const { return isOpen(); }
    // Reads the rows again and keeps the current row (by key, else by position).
    void refresh();
    // Runs the SQL as a statement that returns no rows (DELETE, UPDATE, ...); returns the rows affected.
    int execSql();

    DatasetState state() const { return state_; }

    // Navigation over the shown rows. A move while editing posts first.
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    int recNo() const { return current_ + 1; } // 1-based; 0 without rows
    void setRecNo(int recNo);
    int recordCount() const { return int(view_.size()); }
    bool isEmpty() const { return view_.empty(); }
    int currentRow() const { return current_; } // 0-based; -1 without rows

    // Moves to the first shown row whose field equals value (numbers as numbers, texts exactly).
    bool locate(const QString& field, const QVariant& value);

    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& b) const;
    bool gotoBookmark(const Bookmark& b);

    void edit();   // does nothing without a current row
    void append(); // a new row at the end, state Insert
    void post();
    void cancel();
    void remove();
    // Posts when editing (before moves, closing and refreshing).
    void checkBrowseMode();

    // The layer works without cached updates: there is never anything to apply or commit.
    bool cachedUpdates() const { return false; }
    bool updatesPending() const { return false; }
    void applyUpdates(int /*maxErrors*/ = -1) {}
    void commitUpdates() {}

    int fieldCount() const { return int(fields_.size()); }
    const FieldDef& fieldDef(int index) const { return fields_.at(size_t(index)); }
    std::optional<int> fieldIndex(const QString& name) const;
    QStringList fieldNames() const;
    Field field(const QString& name) const; // throws DatabaseError when there is no such field
    Field field(int index) const;
    Field fieldByName(const QString& name) const { return field(name); }
    std::optional<Field> findField(const QString& name) const;

    // Value of a shown row without moving (the edit buffer for the current row while editing).
    QVariant valueAt(int row, int fieldIndex) const;
    // Sets a field of a shown row: moves there, edits and sets (for grids).
    void setValueAt(int row, int fieldIndex, const QVariant& value);

signals:
    void stateChanged(zeq::DatasetState state);
    void currentRowChanged(int row);
    // A field of the current row (or of the edit buffer) changed.
    void recordChanged(int fieldIndex);
    // The shown rows were replaced, reordered, added or removed.
    void rowsReset();
    // The values of one shown row changed (after a post that kept the row's place).
    void rowChanged(int row);
    void activeChanged(bool active);

private:
    friend class Field;
    friend class RecordView;
    struct Row {
        QVector<QVariant> values;
        quint64 id = 0;
    };
    struct FieldOptions {
        std::optional<FieldKind> kind;
        int size = 0;
        std::optional<QString> label;
        std::optional<bool> visible, readOnly, checkBox;
        std::optional<Qt::Alignment> alignment;
    };
    struct CalcFieldDef {
        QString name;
        FieldKind kind;
        int size;
    };

    Connection& requireConnection() const;
    void fetch(bool keepPosition);
    void buildFields(const class QSqlRecord& record, const std::map<QString, QString>& declTypes);
    std::map<QString, QString> sqliteDeclaredTypes(const QString& table) const;
    QString effectiveUpdateTable() const;
    QStringList effectiveKeyFields() const;
    void applyOptions(FieldDef& def, const QString& lowerName) const;
    FieldOptions& options(const QString& field);
    void rebuildView(std::optional<quint64> keepRowId);
    // Whether a rebuilt view would keep the row just appended and posted (at rowIndex) last and
    // the other shown rows as they are.
    bool appendedRowStaysLast(int rowIndex) const;
    bool accepts(int rowIndex) const;
    void calcRow(QVector<QVariant>& values);
    void setCurrent(int row, bool emitAlways = false);
    void setState(DatasetState s);
    const QVector<QVariant>& currentValues() const;
    // The edit buffer with its calculated fields made for its present values.
    const QVector<QVariant>& bufferValues() const;
    QVariant normalize(const FieldDef& def, const QVariant& v) const;
    QVariant bindValue(const FieldDef& def, const QVariant& v) const;
    // The ISO text of a date-time for SQLite; the one made last is kept (the rows of a test share
    // their zero time).
    QString isoDateTimeText(double dayNumber) const;
    struct IsoTextMemo {
        double dayNumber = 0;
        bool zoneSet = false; // TZ was set, to zone
        std::string zone;
        QString text;
        bool valid = false;
    };
    mutable IsoTextMemo isoText_;
    QVariantList keyValues(const QVector<QVariant>& values) const;
    // Returns whether a field was left to the database (its default or key).
    bool writeInsert();
    void writeUpdate();
    void refreshRowFromTable(Row& row);
    void masterMoved(bool force);
    // masterMoved for a signal of the master.
    void followMaster(bool force);
    // Emits a change through emits. A detail that cannot follow (its rows cannot be read) does not
    // cut the emission short; its failure is thrown when the outermost emission is done.
    template <class F> void notify(F&& emits) {
        struct Depth {
            int& n;
            ~Depth() { --n; }
        } depth{++notifying_};
        emits();
        if (notifying_ == 1 && deferredFailure_)
            std::rethrow_exception(std::exchange(deferredFailure_, nullptr));
    }
    void notifyRowsReset();
    int notifying_ = 0;
    std::exception_ptr deferredFailure_;
    QVariant masterValue() const;
    // Compares by the values of the given columns, in order.
    int compareRows(const Row& a, const Row& b, const std::vector<int>& columns) const;
    void requireBrowse(const char* what) const;
    void requireWritable() const;

    QString name_;
    Connection* connection_ = nullptr;
    QStringList sql_;
    std::map<QString, QVariant> params_; // by lower-case name
    QString updateTable_;
    QStringList keyFields_;
    QString autoIncField_;
    std::map<QString, FieldOptions> options_; // by lower-case name
    std::vector<CalcFieldDef> calcFields_;
    QStringList indexFields_;
    bool readOnly_ = false;
    QPointer<Dataset> master_;
    QString masterField_, detailField_;
    QVariant lastMasterValue_;
    std::vector<QMetaObject::Connection> masterConnections_;
    Hook beforePost_, onCalcFields_;
    Predicate filter_;
    bool filtered_ = false;
    std::map<QString, Predicate> rowFilters_;

    DatasetState state_ = DatasetState::Inactive;
    std::vector<FieldDef> fields_;
    // What fields_ was made from; reset when field options change.
    struct FieldsSource {
        QSqlRecord record;
        std::map<QString, QString> declTypes;
        bool mysql = false;
        // The statement text they were last made or kept for, and the schema version then.
        QString sql;
        qint64 schemaVersion = -1;
    };
    std::optional<FieldsSource> fieldsBuiltFrom_;
    // Field names are found without regard to case and without making a lower-case copy per lookup.
    struct NameLess {
        bool operator()(const QString& a, const QString& b) const {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };
    std::map<QString, int, NameLess> fieldIndex_; // name → index
    mutable QHash<QString, int> fieldLookups_;    // names as asked for → index, -1 for none
    // Names written as literals in the code are found by the address of their text first.
    struct LiteralLookup {
        const QChar* text = nullptr;
        qsizetype size = 0;
        QString name;
        int index = -1;
    };
    mutable std::array<LiteralLookup, 64> literalLookups_;
    // The statement text of the last insert and what it was made for.
    struct InsertText {
        QString table;
        std::vector<int> columns;
        QString sql;
    } lastInsert_;
    // The schema version of the SQLite file read by the present fetch (-1: none read).
    mutable qint64 schemaVersion_ = -1;
    // The statement a fetch runs now: the command in positional form with its parameters' values,
    // read through the master's key value when the dataset is a detail.
    struct Statement {
        QString sql;
        QVariantList values;
    };
    Statement fetchStatement(Connection& c);
    // What fetchStatement made its text of, the parameter names and the text.
    struct FetchText {
        bool made = false;
        QStringList lines;
        bool detail = false;
        QString detailField;
        bool mysql = false;
        QStringList names;
        QString sql;
    } fetchText_;
    // The columns of the index fields, looked up once while the fields and the index fields stay;
    // nullptr when one of them is no field (its name then in missing).
    const std::vector<int>* indexColumns(QString* missing = nullptr) const;
    mutable std::optional<std::vector<int>> indexColumns_;
    // Fields are read from the edit buffer (editing or inserting, outside the calculation handler).
    bool editingBuffer() const;
    std::vector<Row> rows_;
    std::vector<int> view_; // shown rows, indexes into rows_
    // Counts the changes of the shown rows and their values (the view rebuilt, a row appended,
    // the dataset closed); what is made from them is made again after a change.
    quint64 viewVersion_ = 0;
    // The first shown row of each value of an integer field, made at the first locate on the field
    // after a change of the shown rows (a bank of hundreds of rows is searched for every question).
    struct LocateIndex {
        int field = -1;
        quint64 viewVersion = 0;
        bool usable = false;                      // every value is a 64-bit integer or null
        std::vector<std::pair<double, int>> rows; // (value as locate compares it, shown row), sorted
        int firstNull = -1;
    };
    LocateIndex locateIndex_;
    // The shown row locate finds through the index; nullopt when the field has no usable index.
    std::optional<int> locateByIndex(int field, const QVariant& wanted);
    int current_ = -1;
    bool bof_ = true, eof_ = true;
    quint64 nextRowId_ = 1;
    QVector<QVariant> buffer_; // the edit buffer
    // A field of the buffer was set after its calculated fields were last made.
    mutable bool bufferCalcStale_ = false;
    int insertRow_ = -1; // index into rows_ of the provisional row while inserting
    QVector<QVariant>* calcTarget_ = nullptr;
    bool modified_ = false;
    QStringList resolvedKeys_;
};

} // namespace zeq
